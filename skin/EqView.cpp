/*
 * Paints the equaliser from one sprite sheet and turns presses on it into slider values, toggles,
 * window drags or a menu. Hit tests work in unscaled units, so mouse points are divided by the
 * scale, while sprites are multiplied by it when drawn. A press records which drag is under way,
 * moves update the window or the chosen slider, and the release clears that state. ThumbOffset and
 * _ValueAt must share the same 51-unit travel, or a dragged thumb would be drawn away from the
 * pointer.
 */
#include "EqView.h"

#include <Bitmap.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

#include "ScaledBlit.h"
#include "SkinDock.h"
#include "SkinMenu.h"
#include "SkinPointer.h"
#include "WinampSkin.h"

namespace {

// "eqmain.bmp", in units.
constexpr SkinRect kEQ_Background = {0, 0, 275, 116};
constexpr SkinRect kEQ_TitleButtons = {254, 137, 9, 9};
constexpr SkinRect kEQ_GraphBackground = {0, 294, 113, 19};
constexpr SkinRect kEQ_ThumbN = {0, 164, 11, 11};
constexpr SkinRect kEQ_ThumbP = {0, 176, 11, 11};
constexpr SkinRect kEQ_OnOff = {10, 119, 28, 12};
constexpr SkinRect kEQ_OnOn = {69, 119, 28, 12};
constexpr SkinRect kEQ_AutoOff = {35, 119, 33, 12};
constexpr SkinRect kEQ_AutoOn = {94, 119, 33, 12};
constexpr SkinRect kEQ_Presets = {224, 164, 44, 12};
// The curve's colours: one per row of the graph, in a column beside its background.
constexpr int32 kColourColumn = 115;
constexpr int32 kColourTop = 294;

constexpr SkinArea kCloseArea = {264, 273, 3, 12};
constexpr float kTitleBottom = 14;
constexpr SkinArea kOnArea = {14, 42, 18, 30};
constexpr SkinArea kAutoArea = {42, 72, 18, 30};
constexpr float kTrackTop = 38;
constexpr float kTrackBottom = 101;
constexpr float kSliderWidth = 14;
constexpr int32 kPreampX = 21;

int32 SliderX(int32 slider)
{
	// Bands are 18 units apart, so band 0 starts at 78 and band 9 at 240; the preamplifier's index
	// of −1 would give 60, hence its own constant.
	return slider == EqView::kPreamp ? kPreampX : 78 + 18 * slider;
}

} // namespace

EqView::EqView(WinampSkin* skin, BMessenger target, int scale)
    : BView(BRect(0, 0, 275 * scale - 1, 116 * scale - 1), "eqView", B_FOLLOW_ALL_SIDES,
            B_WILL_DRAW),
      skin(skin), scale(scale), target(target)
{
	// No background is painted before Draw, which avoids flicker but leaves Draw to cover the
	// whole view itself.
	SetViewColor(B_TRANSPARENT_COLOR);
}

EqView::~EqView() = default;

void EqView::MessageReceived(BMessage* message)
{
	BView::MessageReceived(message);
}

void EqView::DrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy)
{
	::DrawScaled(this, sheet, sprite, dx, dy, scale);
}

void EqView::_Copy(const BBitmap* sheet, const SkinRect& sprite, float x, float y)
{
	const float s = scale;
	DrawBitmap(sheet,
	           BRect(s * sprite.x, s * sprite.y, s * (sprite.x + sprite.width) - 1,
	                 s * (sprite.y + sprite.height) - 1),
	           BRect(x, y, x + s * sprite.width - 1, y + s * sprite.height - 1));
}

int32 EqView::ThumbOffset(float value, int scale)
{
	// The offset grows as the value falls: at scale 1, a value of 20 gives 0, neutral gives 25.5
	// rounded up to 26, and −20 gives 51.
	const float offset = std::ceil(51.0f * scale * (20 - value) / 40);
	return std::clamp<int32>(static_cast<int32>(offset), 0, 52 * scale);
}

int32 EqView::SliderFrame(float value)
{
	if (value <= -20)
		return 0;
	if (value >= 20)
		return 27;
	// Rounding up turns the neutral value's 13.5 into frame 14, and the 0.675 of a value of −19
	// into frame 1.
	const float frame = std::ceil(27 - (20 - value) * 27 / 40);
	return std::clamp<int32>(static_cast<int32>(frame), 0, 27);
}

void EqView::Draw(BRect)
{
	const BBitmap* sheet = skin->Sheet("eqmain.bmp");
	// A flat colour without the sheet, and where a small one does not reach.
	if (!SheetCovers(sheet, scale, kEQ_Background.width, kEQ_Background.height)) {
		SetHighColor(20, 20, 40);
		FillRect(Bounds());
	}
	if (sheet == nullptr)
		return;
	_Copy(sheet, kEQ_Background, 0, 0);
	DrawScaled(sheet, WA::kEQ_TitlebarA, 0, 0);
	DrawScaled(sheet, WA::kEQ_CloseN, 264, 3);
	DrawScaled(sheet, kEQ_TitleButtons, 254, 3);
	DrawGraph(sheet);
	_DrawSlider(sheet, kPreamp, preamp);
	for (int32 i = 0; i < kBands; i++)
		_DrawSlider(sheet, i, bands[i]);
	DrawScaled(sheet, on ? kEQ_OnOn : kEQ_OnOff, 14, 18);
	DrawScaled(sheet, autoMode ? kEQ_AutoOn : kEQ_AutoOff, 39, 18);
	DrawScaled(sheet, kEQ_Presets, 217, 18);
}

void EqView::DrawGraph(const BBitmap* sheet)
{
	static constexpr int32 kBandX[kBands] = {0, 11, 23, 35, 47, 59, 71, 83, 97, 109};
	_Copy(sheet, kEQ_GraphBackground, 87 * scale, 17 * scale);

	// Heights are units below the graph's top: 20 maps to 0, neutral to 9 and −20 to 18, the last
	// of the graph's 19 rows.
	float y[kBands];
	for (int32 i = 0; i < kBands; i++)
		y[i] = std::clamp(9 - 9 * bands[i] / 20, 0.0f, 18.0f);

	const BRect bounds = sheet->Bounds();
	const int32 lastColumn = static_cast<int32>(bounds.right - bounds.left);
	const int32 lastRow = static_cast<int32>(bounds.bottom - bounds.top);
	const color_space space = sheet->ColorSpace();
	const uint8* bits = static_cast<const uint8*>(sheet->Bits());
	const bool readable = (space == B_RGB32 || space == B_RGBA32) && bits != nullptr;
	// The column, like the row below, is capped at the sheet's last pixel so that a small sheet is
	// not read past its end.
	const int32 column = std::min(kColourColumn * scale, lastColumn);

	SetDrawingMode(B_OP_OVER);
	for (int32 i = 0; i + 1 < kBands; i++) {
		rgb_color colour = {100, 180, 100, 255};
		if (readable) {
			// A segment takes the colour at its midpoint's height: ends at 9 and 4.5 average 6.75,
			// which rounds to 7 and so reads sheet row 301 at scale 1.
			const int32 r = static_cast<int32>((y[i] + y[i + 1]) * 0.5f + 0.5f);
			const int32 row = std::min((kColourTop + r) * scale, lastRow);
			const uint8* pixel = bits + size_t(row) * sheet->BytesPerRow() + size_t(column) * 4;
			colour = {pixel[2], pixel[1], pixel[0], 255};
		}
		SetHighColor(colour);
		StrokeLine(BPoint((87 + kBandX[i]) * scale, (17 + y[i]) * scale),
		           BPoint((87 + kBandX[i + 1]) * scale, (17 + y[i + 1]) * scale));
	}
	// The sliders and buttons drawn after the graph need plain copying, so the mode is put back.
	SetDrawingMode(B_OP_COPY);
}

void EqView::_DrawSlider(const BBitmap* sheet, int32 slider, float value)
{
	const int32 k = SliderFrame(value);
	// The 28 frames lie in two rows of 14, spaced 15 units: frame 13 is at (208, 164) and frame 14
	// starts the second row at (13, 229).
	const SkinRect frame = {13 + 15 * (k % 14), k <= 13 ? 164 : 229, 14, 63};
	const int32 x = SliderX(slider);
	_Copy(sheet, frame, x * scale, kTrackTop * scale);
	const bool pressed = slider == activeSlider && sliderDragging;
	_Copy(sheet, pressed ? kEQ_ThumbP : kEQ_ThumbN, (x + 1) * scale,
	      kTrackTop * scale + ThumbOffset(value, scale));
}

float& EqView::_Value(int32 slider)
{
	return slider == kPreamp ? preamp : bands[slider];
}

float EqView::_ValueAt(float n) const
{
	// Inverse of ThumbOffset without its rounding: n = 0 gives 20 and n = 51 * scale gives −20.
	return 20 - 40 * n / (51 * scale);
}

void EqView::MouseDown(BPoint where)
{
	uint32 buttons = 0;
	PressOf(this, &where, &buttons);
	const float ux = where.x / scale, uy = where.y / scale;
	// The close button lies within the title strip, so it is tested first; otherwise pressing it
	// would start a window drag.
	if (kCloseArea.Contains(ux, uy)) {
		Window()->Hide();
		return;
	}
	if (uy >= 0 && uy < kTitleBottom) {
		if ((buttons & B_SECONDARY_MOUSE_BUTTON) != 0) {
			ShowSkinMenu(this, "eqMenu", BPoint(264 * scale, 14 * scale), scale, skin->smooth,
			             target);
		} else {
			dragging = true;
			BeginWindowDrag(this, where, &dragStartScreen, &windowStart);
		}
		return;
	}
	if (kOnArea.Contains(ux, uy)) {
		on = !on;
		Invalidate();
		return;
	}
	if (kAutoArea.Contains(ux, uy)) {
		autoMode = !autoMode;
		Invalidate();
		return;
	}
	for (int32 slider = kPreamp; slider < kBands; slider++) {
		const float left = SliderX(slider);
		if (!SkinArea{left, left + kSliderWidth, kTrackTop, kTrackBottom}.Contains(ux, uy))
			continue;
		float& value = _Value(slider);
		const float relY = where.y - kTrackTop * scale;
		const float offset = ThumbOffset(value, scale);
		activeSlider = slider;
		sliderDragging = true;
		// A press on the thumb leaves the value alone. grabY is chosen so that the pointer's y
		// less grabY is the thumb's offset, which MouseMoved relies on.
		if (offset < relY && relY < offset + 11 * scale) {
			grabY = where.y - offset;
		} else {
			// The thumb jumps so that the point 6 units below its top is under the pointer.
			const float n = std::min<float>(51 * scale, relY - 6 * scale);
			if (n <= 0) {
				value = 20;
				grabY = where.y;
			} else {
				// At scale 1 a press at y = 70 has relY 32 and n 26, so the value is about −0.4
				// and grabY 44; dragging on to y = 80 makes n 36 and the value about −8.2.
				value = _ValueAt(n);
				grabY = where.y - n;
			}
		}
		Invalidate();
		// Moves and the release must still arrive once the pointer has left the view, or the
		// slider would stay held.
		SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
		return;
	}
}

void EqView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (dragging) {
		DragWindow(this, where, dragStartScreen, windowStart, dock);
	} else if (activeSlider != kNoSlider && sliderDragging) {
		const float n = std::min<float>(51 * scale, where.y - grabY);
		_Value(activeSlider) = n <= 0 ? 20 : std::clamp(_ValueAt(n), -20.0f, 20.0f);
		Invalidate();
	}
}

void EqView::MouseUp(BPoint)
{
	if (dragging && dock != nullptr)
		dock->UpdateDock();
	const bool sliderWasActive = activeSlider != kNoSlider;
	dragging = false;
	activeSlider = kNoSlider;
	sliderDragging = false;
	// The thumb goes back to its normal look.
	if (sliderWasActive)
		Invalidate();
}
