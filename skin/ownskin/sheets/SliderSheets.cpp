// "volume.bmp" and "balance.bmp": 28 frames of each slider every 15 rows (the volume bar
// 68 x 13 at x 0, the balance bar 38 x 13 at x 9) and their 14 x 11 thumbs from row 422,
// held at x 0 and normal at x 15. The volume's groove fills from the left up to under the
// thumb, green turning amber and red towards the top; the balance's glows amber the
// further it leans, the same on either side.
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

constexpr int kFrames = 28;
constexpr float kThumbTop = 422;

void Thumb(SkinCanvas& canvas, float left, bool held)
{
	BRect knob(left, kThumbTop, left + 13, kThumbTop + 10);
	canvas.ButtonFace(knob, held);
	rgb_color grip = held ? kAmber : Mix(kFaceBottom, kOutline, 0.4f);
	for (float x = knob.left + 4; x <= knob.left + 9; x += 2.5f) {
		canvas.Fill(BRect(x, knob.top + 3, x, knob.bottom - 3), grip);
		canvas.Fill(BRect(x + 1, knob.top + 3, x + 1, knob.bottom - 3),
		            Mix(kFaceTop, kEdgeLight, 0.5f));
	}
}

void Groove(SkinCanvas& canvas, BRect bar)
{
	canvas.Fill(bar, kChassisBottom);
	canvas.Well(BRect(bar.left + 1, bar.top + 3, bar.right - 1, bar.top + 9), kDisplay);
}

void DrawVolume(SkinCanvas& canvas)
{
	canvas.VerticalGradient(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kChassisBottom,
	                        kChassisBottom);
	for (int f = 0; f < kFrames; f++) {
		const float top = 15 * f;
		Groove(canvas, BRect(0, top, 67, top + 12));
		// Up to the middle of the thumb, which stands at 50 f / 27.
		const float end = 3 + 7 + 50.0f * f / 27;
		const float level = float(f) / (kFrames - 1);
		rgb_color tip = level < 0.6f ? Mix(kGreen, kAmber, level / 0.6f)
		                             : Mix(kAmber, kRed, (level - 0.6f) / 0.4f);
		if (f > 0)
			canvas.HorizontalGradient(BRect(3, top + 5, end, top + 7), Mix(kGreen, kDisplay, 0.3f),
			                          tip);
	}
	Thumb(canvas, 0, true);
	Thumb(canvas, 15, false);
}

void DrawBalance(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kChassisBottom);
	for (int f = 0; f < kFrames; f++) {
		const float top = 15 * f;
		Groove(canvas, BRect(9, top, 46, top + 12));
		const float lean = float(f) / (kFrames - 1);
		canvas.HorizontalGradient(BRect(12, top + 5, 27, top + 7), Mix(kAmberDim, kAmber, lean),
		                          kAmberDim);
		canvas.HorizontalGradient(BRect(28, top + 5, 43, top + 7), kAmberDim,
		                          Mix(kAmberDim, kAmber, lean));
		canvas.Fill(BRect(27, top + 4, 28, top + 8), kLabel); // the centre mark
	}
	Thumb(canvas, 0, true);
	Thumb(canvas, 15, false);
}

const OwnSheet kVolume("volume.bmp", 68, 433, DrawVolume);
const OwnSheet kBalance("balance.bmp", 47, 433, DrawBalance);

} // namespace
