// "titlebar.bmp": the main player's title band (x 27, 275 x 14) with the program's name
// between two pairs of grooves, and the three 9 x 9 title buttons at its start: the menu
// (x 0), minimise (x 9) and close (x 18).
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

constexpr float kBand = 27;

void TitleButton(SkinCanvas& canvas, float left)
{
	BRect face(left, 0, left + 8, 8);
	canvas.Fill(face, kOutline);
	face.InsetBy(1, 1);
	canvas.VerticalGradient(face, Mix(kTitleTop, kEdgeLight, 0.5f), kTitleBottom);
	canvas.Bevel(face, Mix(kTitleTop, kEdgeLight, 0.8f), Mix(kTitleBottom, kOutline, 0.5f));
}

void DrawTitlebar(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kTitleBottom);

	// The band, lit from above, with the window's outer edge on its top and sides.
	BRect band(kBand, 0, kBand + 274, 13);
	canvas.VerticalGradient(band, kTitleTop, kTitleBottom);
	canvas.Bevel(band, kEdgeLight, kEdgeDark);
	canvas.Fill(BRect(kBand + 1, 12, kBand + 273, 12), Mix(kTitleBottom, kOutline, 0.5f));

	BFont font(be_bold_font);
	font.SetSize(8);
	const char* name = "WRENFOLD";
	const float width = SkinCanvas::TextWidth(name, font);
	const float left = kBand + (275 - width) / 2;
	canvas.Text(name, BPoint(left + 1, 10), font, Mix(kTitleBottom, kOutline, 0.6f));
	canvas.Text(name, BPoint(left, 9), font, kTitleText);

	// Grooves from the menu button to the name, and from the name to the minimise button.
	for (float y : {4.0f, 7.0f}) {
		canvas.Fill(BRect(kBand + 19, y, left - 6, y), Mix(kTitleBottom, kOutline, 0.5f));
		canvas.Fill(BRect(kBand + 19, y + 1, left - 6, y + 1), Mix(kTitleTop, kEdgeLight, 0.4f));
		canvas.Fill(BRect(left + width + 6, y, kBand + 239, y), Mix(kTitleBottom, kOutline, 0.5f));
		canvas.Fill(BRect(left + width + 6, y + 1, kBand + 239, y + 1),
		            Mix(kTitleTop, kEdgeLight, 0.4f));
	}

	// Menu: three short bars.
	TitleButton(canvas, 0);
	for (float y : {3.0f, 4.0f, 5.0f})
		canvas.Fill(BRect(2, y, 6, y), y == 4 ? Mix(kTitleBottom, kOutline, 0.3f) : kGlyph);
	// Minimise: a bar at the bottom.
	TitleButton(canvas, 9);
	canvas.Fill(BRect(11, 5, 15, 6), kGlyph);
	// Close: a cross.
	TitleButton(canvas, 18);
	canvas.Line(BPoint(20, 2), BPoint(24, 6), kGlyph);
	canvas.Line(BPoint(24, 2), BPoint(20, 6), kGlyph);
	canvas.Line(BPoint(21, 2), BPoint(24, 5), kGlyph);
	canvas.Line(BPoint(23, 2), BPoint(20, 5), kGlyph);
}

const OwnSheet kTitlebar("titlebar.bmp", 302, 14, DrawTitlebar);

} // namespace
