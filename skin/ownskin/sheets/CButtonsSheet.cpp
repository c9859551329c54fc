// "cbuttons.bmp": the transport buttons, previous, play, pause, stop, next and eject, in
// their normal look on row 0 and held on row 18 (the face pushed in, the glyph one pixel
// down and to the right).
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

// Glyphs around the centre (cx, cy) of the face.
void RightArrow(SkinCanvas& canvas, float x, float cy, float size, rgb_color color)
{
	canvas.Triangle(BPoint(x, cy - size), BPoint(x + size + 0.5f, cy + 0.5f),
	                BPoint(x, cy + size + 1), color);
}

void LeftArrow(SkinCanvas& canvas, float x, float cy, float size, rgb_color color)
{
	canvas.Triangle(BPoint(x + size + 1, cy - size), BPoint(x + 0.5f, cy + 0.5f),
	                BPoint(x + size + 1, cy + size + 1), color);
}

void Glyph(SkinCanvas& canvas, int index, float cx, float cy, rgb_color color)
{
	switch (index) {
	case 0: // previous: a bar and two arrows pointing left
		canvas.Fill(BRect(cx - 6, cy - 3, cx - 5, cy + 3), color);
		LeftArrow(canvas, cx - 4, cy, 3, color);
		LeftArrow(canvas, cx, cy, 3, color);
		break;
	case 1: // play
		RightArrow(canvas, cx - 2, cy, 4, color);
		break;
	case 2: // pause
		canvas.Fill(BRect(cx - 3, cy - 3, cx - 2, cy + 3), color);
		canvas.Fill(BRect(cx + 1, cy - 3, cx + 2, cy + 3), color);
		break;
	case 3: // stop
		canvas.Fill(BRect(cx - 3, cy - 3, cx + 3, cy + 3), color);
		break;
	case 4: // next: two arrows pointing right and a bar
		RightArrow(canvas, cx - 5, cy, 3, color);
		RightArrow(canvas, cx - 1, cy, 3, color);
		canvas.Fill(BRect(cx + 3, cy - 3, cx + 4, cy + 3), color);
		break;
	case 5: // eject: an arrow up over a bar
		canvas.Triangle(BPoint(cx - 4, cy + 1), BPoint(cx + 0.5f, cy - 4), BPoint(cx + 5, cy + 1),
		                color);
		canvas.Fill(BRect(cx - 4, cy + 3, cx + 4, cy + 4), color);
		break;
	}
}

void DrawCButtons(SkinCanvas& canvas)
{
	struct Button
	{
		float x, width;
	};
	const Button buttons[] = {{0, 23}, {23, 23}, {46, 23}, {69, 23}, {92, 22}, {114, 22}};
	for (int index = 0; index < 6; index++) {
		for (int held = 0; held < 2; held++) {
			const float top = held ? 18 : 0;
			BRect face(buttons[index].x, top, buttons[index].x + buttons[index].width - 1,
			           top + 17);
			canvas.ButtonFace(face, held);
			const float cx = face.left + (face.Width() + 1) / 2 + (held ? 0 : -1);
			const float cy = top + 8 + (held ? 1 : 0);
			rgb_color color = index == 1 ? kGreen : kGlyph;
			Glyph(canvas, index, cx + 1, cy + 1, kGlyphShadow);
			Glyph(canvas, index, cx, cy, held ? Mix(color, kAmber, 0.35f) : color);
		}
	}
}

const OwnSheet kCButtons("cbuttons.bmp", 136, 36, DrawCButtons);

} // namespace
