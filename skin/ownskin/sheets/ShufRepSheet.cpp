// "shufrep.bmp": the repeat (28 x 15) and shuffle (47 x 15) buttons on rows 0, 15, 30 and
// 45 (off, off held, on, on held), and the equaliser and playlist toggles, 23 x 12 each at
// x 0 and 23: off on row 61, on on row 73 (held copies at x 46 and 69). A lit toggle's
// lamp and label glow amber.
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

void LabelledButton(SkinCanvas& canvas, BRect face, const char* label, bool on, bool held)
{
	canvas.ButtonFace(face, held);
	BRect lamp(face.left + 3, face.top + (face.Height() - 2) / 2, face.left + 5,
	           face.top + (face.Height() - 2) / 2 + 2);
	canvas.Fill(lamp, on ? kAmber : kAmberDim);
	if (on)
		canvas.Fill(BRect(lamp.left, lamp.top, lamp.left, lamp.top), kReadoutCore);
	BFont font(be_bold_font);
	font.SetSize(7);
	const float width = SkinCanvas::TextWidth(label, font);
	const float x = lamp.right + 1 + (face.right - 1 - lamp.right - width) / 2 + (held ? 1 : 0);
	const float baseline = face.top + (face.Height() + 1) / 2 + 3 + (held ? 1 : 0);
	canvas.Text(label, BPoint(x + 1, baseline + 1), font, kGlyphShadow);
	canvas.Text(label, BPoint(x, baseline), font, on ? Mix(kGlyph, kAmber, 0.5f) : kGlyph);
}

void DrawShufRep(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kChassisBottom);
	for (int row = 0; row < 4; row++) {
		const float top = 15 * row;
		const bool on = row >= 2, held = row % 2 == 1;
		LabelledButton(canvas, BRect(0, top, 27, top + 14), "REP", on, held);
		LabelledButton(canvas, BRect(28, top, 74, top + 14), "SHUFFLE", on, held);
	}
	for (int on = 0; on < 2; on++) {
		const float top = on ? 73 : 61;
		for (int held = 0; held < 2; held++) {
			const float left = held ? 46 : 0;
			LabelledButton(canvas, BRect(left, top, left + 22, top + 11), "EQ", on, held);
			LabelledButton(canvas, BRect(left + 23, top, left + 45, top + 11), "PL", on, held);
		}
	}
}

const OwnSheet kShufRep("shufrep.bmp", 92, 85, DrawShufRep);

} // namespace
