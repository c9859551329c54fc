// "pledit.bmp": the station list's frame. The window is drawn whole, as it shows at normal
// size, and its pieces are cut out of it to their places in the sheet: the title strip's
// corners, title and filler, the side tiles (the right one holds the scroll slot), the two
// halves of the bottom bar with the add button, and the scroll thumb drawn on its own.
// The rows are drawn by the program over the sunk list well in the middle.
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"
#include "../TitlePieces.h"
#include "../WindowScene.h"

using namespace ownskin;

namespace {

// The frame's flat tone beside the list, between the chassis's top and bottom.
const rgb_color kSide = Mix(kChassisTop, kChassisBottom, 0.3f);
const rgb_color kSlot = Mix(kDisplay, kOutline, 0.5f);

// The title strip: the band over rows 0 … 13 with "STATIONS" in the middle of the title
// sprite (x 88 … 187) and the close button at 264, then the frame's top above the list.
void TitleStrip(SkinCanvas& canvas)
{
	TitleBand(canvas, BRect(0, 0, 274, 13));
	BFont font(be_bold_font);
	font.SetSize(8);
	const char* title = "STATIONS";
	const float width = SkinCanvas::TextWidth(title, font);
	const float left = 88 + (100 - width) / 2;
	TitleGrooves(canvas, 4, left - 6, 0);
	TitleGrooves(canvas, left + width + 5, 259, 0);
	TitleText(canvas, title, 88, 187, 9);
	CloseButton(canvas, 264, 3);
	canvas.Fill(BRect(0, 0, 0, 13), kEdgeLight);
	canvas.Fill(BRect(274, 1, 274, 13), kEdgeDark);
	canvas.VerticalGradient(BRect(0, 14, 274, 19), Mix(kChassisTop, kSide, 0.5f), kSide);
}

// The list's well from (10, 18) to (256, 79): a dark rim and a light lip, as the main
// player's displays are sunk; the scroll slot runs down the right side from 20 to 77.
void ListWell(SkinCanvas& canvas)
{
	canvas.Well(BRect(10, 18, 256, 79), kDisplay);
	canvas.Fill(BRect(259, 18, 268, 18), kEdgeDark);
	canvas.Fill(BRect(259, 19, 259, 78), kEdgeDark);
	canvas.Fill(BRect(260, 19, 268, 19), kOutline);
	canvas.Fill(BRect(260, 20, 267, 77), kSlot);
	canvas.Fill(BRect(268, 20, 268, 78), kEngraveLight);
	canvas.Fill(BRect(260, 78, 267, 78), kEngraveLight);
	// Tick marks beside the slot, every 29 rows so the tiles repeat them.
	for (float y : {27.0f, 34.0f, 41.0f, 56.0f, 63.0f, 70.0f})
		canvas.Fill(BRect(270, y, 271, y), kEngraveDark);
}

void AddButton(SkinCanvas& canvas)
{
	const BRect face(11, 86, 35, 103);
	canvas.ButtonFace(face, false);
	const float cx = 23, cy = 94;
	canvas.Fill(BRect(cx - 4, cy, cx + 5, cy + 1), kGlyphShadow);
	canvas.Fill(BRect(cx, cy - 4, cx + 1, cy + 5), kGlyphShadow);
	canvas.Fill(BRect(cx - 5, cy - 1, cx + 4, cy), kGlyph);
	canvas.Fill(BRect(cx - 1, cy - 5, cx, cy + 4), kGlyph);
}

void BottomBar(SkinCanvas& canvas)
{
	canvas.VerticalGradient(BRect(0, 80, 274, 115), kSide, kChassisBottom);
	canvas.Fill(BRect(0, 115, 274, 115), kEdgeDark);
	AddButton(canvas);

	BFont label(be_bold_font);
	label.SetSize(7);
	canvas.EngravedText("ADD STATION", BPoint(41, 97), label);

	BFont plate(be_bold_font);
	plate.SetSize(13);
	const char* name = "wrenfold";
	const float width = SkinCanvas::TextWidth(name, plate);
	canvas.EngravedText(name, BPoint(262 - width, 100), plate);
	canvas.Groove(BRect(112, 94, 252 - width, 94));
	canvas.Screw(6, 108);
	canvas.Screw(268, 108);
}

void DrawWindow(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, 274, 115), kSide);
	TitleStrip(canvas);
	ListWell(canvas);
	BottomBar(canvas);
	// The window's outer edge: lit on the left, in shadow on the right.
	canvas.Fill(BRect(0, 14, 0, 114), kEdgeLight);
	canvas.Fill(BRect(274, 14, 274, 115), kEdgeDark);
}

void Thumb(SkinCanvas& canvas, float left, float top)
{
	canvas.ButtonFace(BRect(left, top, left + 7, top + 17), false);
	for (float y : {top + 6, top + 8, top + 10})
		canvas.Groove(BRect(left + 2, y, left + 5, y));
}

void DrawPledit(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kSide);
	WindowScene scene(275, 116);
	DrawWindow(scene.Canvas());
	WindowScene thumb(8, 18);
	Thumb(thumb.Canvas(), 0, 0);
	// Where each piece shows in the window, and where the program finds it in the sheet.
	const struct
	{
		const WindowScene& scene;
		BRect window;
		BPoint sheet;
	} pieces[] = {
	    {scene, BRect(0, 0, 24, 19), BPoint(0, 0)},         // top-left corner
	    {scene, BRect(88, 0, 187, 19), BPoint(26, 0)},      // title
	    {scene, BRect(25, 0, 49, 19), BPoint(127, 0)},      // top filler
	    {scene, BRect(250, 0, 274, 19), BPoint(153, 0)},    // top-right corner, close button
	    {scene, BRect(0, 20, 11, 48), BPoint(0, 42)},       // left side
	    {scene, BRect(255, 20, 274, 48), BPoint(31, 42)},   // right side with the scroll slot
	    {thumb, BRect(0, 0, 7, 17), BPoint(52, 53)},        // scroll thumb
	    {scene, BRect(0, 78, 124, 115), BPoint(0, 72)},     // bottom left with the add button
	    {scene, BRect(125, 78, 274, 115), BPoint(126, 72)}, // bottom right
	};
	for (const auto& piece : pieces)
		piece.scene.CutTo(canvas, piece.window, piece.sheet);
}

const OwnSheet kPledit("pledit.bmp", 280, 186, DrawPledit);

} // namespace
