// "nums_ex.bmp" and "numbers.bmp": the time digits, 9 x 13 each, digit d at x 9 d, the
// blank at index 10 and (nums_ex only) the minus at 11. Seven segments two pixels thick,
// lit in the readout green with a paler core; unlit segments stay faintly visible.
#include "../OwnSkin.h"
#include "../OwnSkinPalette.h"
#include "../SkinCanvas.h"

using namespace ownskin;

namespace {

// Segments a ... g as bits 0 ... 6: top, upper right, lower right, bottom, lower left,
// upper left, middle.
constexpr unsigned kDigits[12] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d,
                                  0x7d, 0x07, 0x7f, 0x6f, 0x00, 0x40};

void Segment(SkinCanvas& canvas, BRect rect, bool lit)
{
	if (!lit) {
		canvas.Fill(rect, kReadoutOff);
		return;
	}
	canvas.Fill(rect, kReadout);
	// The core: the segment's inner line along its length.
	if (rect.Width() > rect.Height())
		canvas.Fill(BRect(rect.left, rect.top, rect.right, rect.top), kReadoutCore);
	else
		canvas.Fill(BRect(rect.left, rect.top, rect.left, rect.bottom), kReadoutCore);
}

void Glyph(SkinCanvas& canvas, float left, unsigned segments)
{
	const BRect parts[7] = {
	    BRect(left + 3, 1, left + 5, 2),  BRect(left + 6, 3, left + 7, 5),
	    BRect(left + 6, 8, left + 7, 10), BRect(left + 3, 11, left + 5, 12),
	    BRect(left + 1, 8, left + 2, 10), BRect(left + 1, 3, left + 2, 5),
	    BRect(left + 3, 6, left + 5, 7),
	};
	for (int s = 0; s < 7; s++)
		Segment(canvas, parts[s], (segments >> s) & 1);
}

void DrawDigits(SkinCanvas& canvas)
{
	canvas.Fill(BRect(0, 0, canvas.Width() - 1, canvas.Height() - 1), kDisplay);
	for (int index = 0; index * 9 < canvas.Width(); index++)
		Glyph(canvas, index * 9, kDigits[index]);
}

const OwnSheet kNumsEx("nums_ex.bmp", 108, 13, DrawDigits);
const OwnSheet kNumbers("numbers.bmp", 99, 13, DrawDigits);

} // namespace
