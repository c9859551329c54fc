// "posbar.bmp": the position bar (248 x 10) with its scale of ticks, and the 29 x 10 thumb
// at x 248 (held at x 278, which the player does not show).
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

void DrawPosbar(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, 247, 9), kChassisBottom);
	canvas.Well(BRect(0, 1, 247, 8), kDisplay);
	for (float x = 8; x < 244; x += 12)
		canvas.Fill(BRect(x, 4, x, 5), kReadoutOff);

	for (int held = 0; held < 2; held++) {
		BRect knob(248 + 30 * held, 0, 248 + 30 * held + 28, 9);
		canvas.ButtonFace(knob, held);
		canvas.Fill(BRect(knob.left + 13, 3, knob.left + 15, 6), held ? kAmber : kGreen);
		canvas.Fill(BRect(knob.left + 6, 4, knob.left + 9, 5), Mix(kFaceBottom, kOutline, 0.4f));
		canvas.Fill(BRect(knob.left + 19, 4, knob.left + 22, 5), Mix(kFaceBottom, kOutline, 0.4f));
	}
}

const OwnSheet kPosbar("posbar.bmp", 307, 10, DrawPosbar);

} // namespace
