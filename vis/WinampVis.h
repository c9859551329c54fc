// WinampVis: the skinned main player's spectrum analyser and oscilloscope, a 76 x 16-unit
// view at (24, 43) units of the main player's view, one unit being scale pixels.
//
// Once attached it ticks 25 times a second ('VisT' from its own runner): each tick takes the
// 512 most recent samples with VisAudioSnapshot and, in mode 1, moves the 75 bars and peak
// marks, in mode 2 the 76 points of the trace, then redraws if the picture changed (after a
// pause the bars and marks settle and nothing more is drawn). Mode 0 draws the dotted grid
// alone and computes nothing. SetTicking stops the ticks while nobody can see them. Any click
// cycles analyser, oscilloscope, off; off clears the bars, peaks and trace. Colours are the skin's
// analyser table, read while drawing.
//
// Ownership: the runner and the FFT state are the view's (the FFT state is made on the
// first analyser tick; when it cannot be allocated the bars sink to their floor, as for
// silence, and the next tick tries again). The skin is not owned and must outlive the
// view. Threads: ticks, drawing and clicks run on the window's thread; the fields are
// changed by others only under the window's lock. A tick allocates nothing once the FFT
// state exists.
#pragma once

#include <View.h>

#include <memory>

#include "VisAnalysis.h"

class BBitmap;
class BMessageRunner;
class WinampSkin;
struct fft_state;

static constexpr uint32 kMsgVisTick = 'VisT';
static constexpr bigtime_t kVisTickInterval = 40000;

class WinampVis : public BView
{
public:
	// frame in the parent's pixels: 76 x 16 units at scale.
	WinampVis(BRect frame, WinampSkin* skin, int scale);
	~WinampVis() override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;

	// One tick of the current mode (nothing in mode 0).
	void Tick();
	// Starts the runner if there is none, or deletes it; under the window's lock.
	void SetTicking(bool ticking);

	WinampSkin* skin;
	int scale;
	int mode = 1; // 0 off, 1 analyser, 2 oscilloscope
	fft_state* fft = nullptr;
	BMessageRunner* runner = nullptr;
	double bars[kVisBands] = {};
	double peaks[kVisBands] = {};
	int32 scope[kVisScopePoints] = {};

private:
	// Draws the dotted grid from a picture of it, made anew when the scale or the grid's
	// colours change; false when the picture cannot be made.
	bool _DrawGrid();
	void _FillUnits(int32 row, int32 first, int32 last, uint8 color);
	rgb_color _Color(uint8 index) const;
	// Whether the current state looks different from what was last drawn whole.
	bool _PictureChanged();

	float fSnapshot[kVisSnapshotSize];
	uint8 fUnits[kVisRows][kVisColumns];
	VisSegment fSegments[kVisScopePoints - 1];
	bool fDrawn = false; // what the last whole drawing showed:
	uint8 fDrawnUnits[kVisRows][kVisColumns];
	int32 fDrawnScope[kVisScopePoints];
	std::unique_ptr<BBitmap> fGrid;
	int fGridScale = 0;
	rgb_color fGridBackground = {};
	rgb_color fGridDot = {};
};
