// "playpaus.bmp": the play state beside the time, playing at x 0 (shown from x 1),
// paused at x 9 and stopped at x 18, each a 9 x 9 cell of the display. The time's first
// digit covers all but the cell's first two shown columns, so each state begins with a
// small lamp in its own colour (green, amber, dim red) and then draws its sign.
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

void DrawPlayPaus(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kDisplay);

	canvas.Fill(BRect(1, 3, 2, 5), kGreen);
	canvas.Triangle(BPoint(4, 1.5f), BPoint(8.5f, 4.5f), BPoint(4, 7.5f), kGreen);

	canvas.Fill(BRect(9, 3, 10, 5), kAmber);
	canvas.Fill(BRect(12, 2, 13, 6), kAmber);
	canvas.Fill(BRect(15, 2, 16, 6), kAmber);

	rgb_color stopped = Mix(kRed, kDisplay, 0.35f);
	canvas.Fill(BRect(18, 3, 19, 5), stopped);
	canvas.Fill(BRect(21, 2, 25, 6), stopped);

	// Two small lamps at x 36 and 39 for players that show work in progress.
	canvas.Fill(BRect(36, 3, 37, 5), kReadoutOff);
	canvas.Fill(BRect(39, 3, 40, 5), kAmber);
}

const OwnSheet kPlayPaus("playpaus.bmp", 42, 9, DrawPlayPaus);

} // namespace
