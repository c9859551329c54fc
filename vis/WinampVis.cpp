/*
 * Runs the analyser and oscilloscope as a view that a message runner drives. A tick message leads
 * to Tick, which updates bars and peaks or the trace and invalidates the view only if
 * _PictureChanged finds a difference from what Draw last recorded. Draw paints the grid, the
 * coloured runs and the strokes, then zeroes the trace, so the comparison relies on the copies it
 * saved beforehand.
 */
#include "WinampVis.h"

#include <Bitmap.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <Window.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "AudioBuf.h"
#include "WinampSkin.h"
#include "fft.h"

WinampVis::WinampVis(BRect frame, WinampSkin* skin, int scale)
    : BView(frame, "WinampVis", B_FOLLOW_NONE, B_WILL_DRAW), skin(skin), scale(scale)
{
	// Every pixel is painted by Draw.
	SetViewColor(B_TRANSPARENT_COLOR);
}

WinampVis::~WinampVis()
{
	delete runner;
	fft_close(fft);
}

void WinampVis::AttachedToWindow()
{
	// An existing runner is dropped first because SetTicking(true) would keep it; the new one
	// targets the view where it is attached now.
	SetTicking(false);
	SetTicking(true);
}

void WinampVis::SetTicking(bool ticking)
{
	if (!ticking) {
		delete runner;
		runner = nullptr;
	} else if (runner == nullptr) {
		BMessage tick(kMsgVisTick);
		runner = new BMessageRunner(BMessenger(this), &tick, kVisTickInterval, -1);
	}
}

void WinampVis::MessageReceived(BMessage* message)
{
	if (message->what == kMsgVisTick) {
		// A tick still queued when a click switches the view off arrives here and is swallowed.
		if (mode != 0)
			Tick();
		return;
	}
	BView::MessageReceived(message);
}

void WinampVis::Tick()
{
	if (mode == 1) {
		VisAudioSnapshot(fSnapshot, kVisSnapshotSize);
		if (fft == nullptr)
			fft = fft_init();
		int levels[kVisBands];
		VisAnalyse(fSnapshot, fft, levels);
		VisFalloff(levels, bars, peaks);
	} else if (mode == 2) {
		VisAudioSnapshot(fSnapshot, kVisSnapshotSize);
		VisScopeSample(fSnapshot, scope);
	} else
		return;
	if (_PictureChanged())
		Invalidate();
}

bool WinampVis::_PictureChanged()
{
	// After a partial drawing the saved copies do not describe the whole view, so the next tick
	// redraws it.
	if (!fDrawn)
		return true;
	if (mode == 2)
		return !std::equal(scope, scope + kVisScopePoints, fDrawnScope);
	// Whole units are compared, so a peak sinking from 14.8 to 14.6 redraws nothing. These are
	// colour indices: whoever changes the skin's colours or the scale must invalidate the view.
	VisPlanUnits(mode, bars, peaks, fUnits);
	return memcmp(fUnits, fDrawnUnits, sizeof(fUnits)) != 0;
}

rgb_color WinampVis::_Color(uint8 index) const
{
	return make_color(skin->visRed[index], skin->visGreen[index], skin->visBlue[index]);
}

void WinampVis::_FillUnits(int32 row, int32 first, int32 last, uint8 color)
{
	SetHighColor(_Color(color));
	// BRect includes its right and bottom edges, hence the - 1: at scale 2, units 3 to 5 of row 1
	// cover x 6 to 11 and y 2 to 3.
	FillRect(BRect(first * scale, row * scale, (last + 1) * scale - 1, (row + 1) * scale - 1));
}

bool WinampVis::_DrawGrid()
{
	const rgb_color background = _Color(kVisBackground), dot = _Color(kVisGridDot);
	if (fGrid == nullptr || fGridScale != scale || !(fGridBackground == background) ||
	    !(fGridDot == dot)) {
		fGrid.reset(new (std::nothrow) BBitmap(
		    BRect(0, 0, kVisColumns * scale - 1, kVisRows * scale - 1), B_RGB32));
		if (fGrid == nullptr || !fGrid->IsValid()) {
			// Dropping an invalid bitmap makes the next drawing try again.
			fGrid.reset();
			return false;
		}
		auto pixel = [](rgb_color c) {
			return 0xff000000u | uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue;
		};
		uint8* bits = static_cast<uint8*>(fGrid->Bits());
		for (int32 y = 0; y < kVisRows * scale; y++) {
			// Rows are stepped by BytesPerRow, since a bitmap's rows may be padded.
			uint32* row = reinterpret_cast<uint32*>(bits + size_t(y) * fGrid->BytesPerRow());
			for (int32 x = 0; x < kVisColumns * scale; x++) {
				bool isDot = (x / scale) % 2 == 0 && (y / scale) % 2 == 1;
				row[x] = pixel(isDot ? dot : background);
			}
		}
		fGridScale = scale;
		fGridBackground = background;
		fGridDot = dot;
	}
	DrawBitmap(fGrid.get(), fGrid->Bounds(), fGrid->Bounds());
	return true;
}

void WinampVis::Draw(BRect updateRect)
{
	// The dotted grid from its picture, then each row's runs of any other colour. Without
	// the picture (it could not be made), the background in one fill and the dots as runs.
	VisPlanUnits(mode, bars, peaks, fUnits);
	fDrawn = updateRect.Contains(Bounds());
	memcpy(fDrawnUnits, fUnits, sizeof(fUnits));
	std::copy(scope, scope + kVisScopePoints, fDrawnScope);
	// Background and dots are already in the picture, so runs start at colour 2; the fallback
	// below lowers this to paint the dots too.
	uint8 firstPainted = kVisGridDot + 1;
	if (!_DrawGrid()) {
		SetHighColor(_Color(kVisBackground));
		FillRect(BRect(0, 0, kVisColumns * scale - 1, kVisRows * scale - 1));
		firstPainted = kVisGridDot;
	}
	for (int32 row = 0; row < kVisRows; row++) {
		const uint8* units = fUnits[row];
		for (int32 first = 0; first < kVisColumns;) {
			int32 last = first;
			while (last + 1 < kVisColumns && units[last + 1] == units[first])
				last++;
			if (units[first] >= firstPainted)
				_FillUnits(row, first, last, units[first]);
			first = last + 1;
		}
	}
	if (mode != 2)
		return;
	VisPlanScope(scope, fSegments);
	for (const VisSegment& segment : fSegments) {
		SetHighColor(_Color(segment.color));
		StrokeLine(BPoint(segment.x0 * scale, segment.yTop * scale),
		           BPoint(segment.x1 * scale, segment.yBottom * scale));
	}
	// A redraw without a new tick shows a flat trace.
	std::fill(scope, scope + kVisScopePoints, 0);
}

void WinampVis::MouseDown(BPoint)
{
	mode = (mode + 1) % 3;
	if (mode == 0) {
		std::fill(bars, bars + kVisBands, 0.0);
		std::fill(peaks, peaks + kVisBands, 0.0);
		std::fill(scope, scope + kVisScopePoints, 0);
	}
	// Needed for switching off above all: Tick returns early in mode 0, so the last picture would
	// otherwise stay.
	Invalidate();
}
