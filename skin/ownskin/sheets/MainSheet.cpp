// "main.bmp": the main player's body. The sprites of the other sheets are drawn over it,
// so what shows here is the chassis, the two displays (time and analyser on the left,
// the song title on the right), the slider labels, the tray of the transport buttons and
// the name plate.
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

void DrawMain(SkinCanvas& canvas)
{
	canvas.Chassis(BRect(0, 0, 274, 115));
	canvas.Bevel(BRect(1, 1, 273, 114), Mix(kChassisTop, kEdgeLight, 0.4f),
	             Mix(kChassisBottom, kEdgeDark, 0.4f));

	// Time and analyser display; the colon sits between the minute and second digits,
	// which the time sheet draws at x 26, 36, 48 and 58.
	canvas.Well(BRect(20, 22, 104, 62), kDisplay);
	canvas.Fill(BRect(45, 29, 46, 30), kReadout);
	canvas.Fill(BRect(45, 35, 46, 36), kReadout);
	for (int32 x = 24; x <= 99; x += 2)
		canvas.Pixel(x, 41, kReadoutOff);

	// Song title display, as black as the strip the title is written on.
	canvas.Well(BRect(108, 23, 267, 43), kTitleWell);

	// Labels over the sliders and toggles.
	BFont label(be_bold_font);
	label.SetSize(7);
	canvas.EngravedText("VOLUME",
	                    BPoint(107 + (68 - SkinCanvas::TextWidth("VOLUME", label)) / 2, 54), label);
	canvas.EngravedText(
	    "BALANCE", BPoint(177 + (38 - SkinCanvas::TextWidth("BALANCE", label)) / 2, 54), label);
	canvas.EngravedText("VIEW", BPoint(219 + (45 - SkinCanvas::TextWidth("VIEW", label)) / 2, 54),
	                    label);
	// The slider tracks show through where a skin reader draws no slider.
	canvas.Well(BRect(106, 56, 175, 70), kChassisBottom);
	canvas.Well(BRect(176, 56, 215, 70), kChassisBottom);
	canvas.Well(BRect(15, 71, 264, 82), kChassisBottom);

	// The transport buttons' tray.
	canvas.Well(BRect(14, 86, 132, 107), Mix(kChassisBottom, kEdgeDark, 0.5f));

	// Name plate.
	BFont plate(be_bold_font);
	plate.SetSize(15);
	const char* name = "wrenfold";
	float width = SkinCanvas::TextWidth(name, plate);
	canvas.EngravedText(name, BPoint(264 - width, 103), plate);
	canvas.Groove(BRect(140, 96, 254 - width, 96));

	// Grille on the left of the displays.
	for (int32 y = 26; y <= 58; y += 6)
		canvas.Groove(BRect(6, y, 15, y + 1));

	canvas.Screw(6, 106);
	canvas.Screw(268, 106);
}

const OwnSheet kMain("main.bmp", 275, 116, DrawMain);

} // namespace
