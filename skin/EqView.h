// EqView: the skinned equaliser, drawn from the skin's "eqmain.bmp": title bar, ON and
// AUTO buttons, PRESETS, the preamplifier and ten band sliders (values −20 … 20, 20 at the
// top) and the response curve, coloured from the sheet's colour column. The values and
// buttons are the view's own: they are drawn and nothing else reads them, and nothing is
// sent when they change. The title strip drags the window (through the dock when there is
// one) and opens the skin menu (secondary button); the close button hides the window.
// Without the sheet the view is flat dark blue and its areas still work.
//
// Fills its EqWindow. Its fields change on the window's thread, or on another thread
// holding the window's lock (the main window setting dock and reloading the skin). The
// skin and the dock are not owned and outlive the view.
#pragma once

#include <Messenger.h>
#include <Point.h>
#include <View.h>

#include "SkinRect.h"

class BBitmap;
class SkinDock;
class WinampSkin;

class EqView : public BView
{
public:
	static constexpr int32 kBands = 10;
	static constexpr int32 kNoSlider = -2;
	static constexpr int32 kPreamp = -1;

	// A view of 275 × 116 units at scale, named "eqView", every value neutral.
	EqView(WinampSkin* skin, BMessenger target, int scale);
	~EqView() override;

	void MessageReceived(BMessage* message) override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

	// A sprite of sheet at (dx, dy) units, clipped to the sheet.
	void DrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy);

	// The thumb's offset in pixels below the track's top for value, and the slider's
	// background frame (0 … 27) for it.
	static int32 ThumbOffset(float value, int scale);
	static int32 SliderFrame(float value);

	WinampSkin* skin;
	int scale;
	SkinDock* dock = nullptr;
	BMessenger target;
	float bands[kBands] = {};
	float preamp = 0;
	bool on = false;
	bool autoMode = false;
	bool dragging = false;
	BPoint dragStartScreen;
	BPoint windowStart;
	int32 activeSlider = kNoSlider;
	bool sliderDragging = false;
	float grabY = 0;

private:
	void DrawGraph(const BBitmap* sheet);
	void _DrawSlider(const BBitmap* sheet, int32 slider, float value);
	// Copies a sprite to pixel (x, y) as it stands, without clipping it to the sheet.
	void _Copy(const BBitmap* sheet, const SkinRect& sprite, float x, float y);
	float& _Value(int32 slider);
	// The value for a thumb n pixels below the track's top.
	float _ValueAt(float n) const;
};
