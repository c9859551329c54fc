/*
 * Draws and runs a slider that maps whole numbers between two limits onto a horizontal bar.
 * BarFrame and ThumbFrame derive the geometry from the bounds and the label, and both drawing and
 * pointer handling build on them. Pointer and key input go through _ChangeTo, which stores the
 * value and sends the modification message while the gesture lasts. The release then invokes the
 * control's own message if the value differs from fInitialValue.
 */
#include <Slider.h>

#include <Message.h>
#include <Window.h>

#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kThumbWidth = 11;
constexpr float kThumbHeight = 14;
constexpr float kBarHeight = 6;

} // namespace

BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
                 int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode,
                 uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_FULL_UPDATE_ON_RESIZE)
{
	_Init(minValue, maxValue, thumbType);
}

BSlider::BSlider(const char* name, const char* label, BMessage* message, int32 minValue,
                 int32 maxValue, orientation posture, thumb_style thumbType, uint32 flags)
    : BControl(name, label, message, flags | B_FULL_UPDATE_ON_RESIZE)
{
	_Init(minValue, maxValue, thumbType);
	// Must follow _Init, which resets the orientation to B_HORIZONTAL.
	fOrientation = posture;
}

BSlider::~BSlider()
{
	delete fModificationMessage;
}

void BSlider::_Init(int32 minValue, int32 maxValue, thumb_style thumbType)
{
	fModificationMessage = NULL;
	// Limits given in reverse are swapped, since std::clamp requires the lower bound not to exceed
	// the upper.
	fMinValue = std::min(minValue, maxValue);
	fMaxValue = std::max(minValue, maxValue);
	fKeyIncrement = 1;
	fInitialValue = fMinValue;
	fHashMarkCount = 0;
	fHashMarks = B_HASH_MARKS_NONE;
	fStyle = thumbType;
	fOrientation = B_HORIZONTAL;
	fBarColor = tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_4_TINT);
	fFillColor = ui_color(B_CONTROL_HIGHLIGHT_COLOR);
	fUseFillColor = false;
	fKeyChanged = false;
	SetValueNoUpdate(fMinValue);
}

float BSlider::_LabelHeight() const
{
	if (Label()[0] == '\0')
		return 0;
	font_height fh;
	GetFontHeight(&fh);
	return std::ceil(fh.ascent + fh.descent) + 2;
}

// The bar is inset by half a thumb at each end so that the thumb stays inside the bounds at both
// limits. With bounds starting at 0, a label height of 17 and the full thumb height of 14, centre
// is 24 and the bar covers rows 22 to 27.
BRect BSlider::BarFrame() const
{
	BRect bounds = Bounds();
	float top = bounds.top + _LabelHeight();
	float thumbHeight = std::min(kThumbHeight, bounds.bottom - top);
	float centre = std::floor(top + thumbHeight / 2);
	float half = std::floor(kThumbWidth / 2);
	return BRect(bounds.left + half, centre - kBarHeight / 2 + 1, bounds.right - half,
	             centre + kBarHeight / 2);
}

// The thumb is centred on the rounded pixel for the value: with a bar from 5 to 105 and limits 0
// and 200, value 50 gives position 0.25, x = 30 and a thumb from 25 to 35.
BRect BSlider::ThumbFrame() const
{
	BRect bounds = Bounds();
	BRect bar = BarFrame();
	float top = bounds.top + _LabelHeight();
	float thumbHeight = std::min(kThumbHeight, bounds.bottom - top);
	float x = std::floor(bar.left + Position() * bar.Width() + 0.5f);
	float half = std::floor(kThumbWidth / 2);
	return BRect(x - half, top, x + half, top + thumbHeight - 1);
}

float BSlider::Position() const
{
	// Equal limits would divide by zero below.
	if (fMaxValue == fMinValue)
		return 0;
	// Subtracting as doubles avoids int32 overflow when the limits lie far apart.
	return (float)((double)Value() - fMinValue) / (float)((double)fMaxValue - fMinValue);
}

void BSlider::SetPosition(float position)
{
	position = std::clamp(position, 0.0f, 1.0f);
	SetValue((int32)std::lround(fMinValue + position * ((double)fMaxValue - fMinValue)));
}

// Inverse of the mapping in ThumbFrame, rounded to the nearest value: with a bar from 5 to 105 and
// limits 0 and 10, x = 58 gives 0.53 and then 5. Points beyond the bar yield the nearer limit.
int32 BSlider::ValueForPoint(BPoint where) const
{
	BRect bar = BarFrame();
	if (bar.Width() <= 0)
		return fMinValue;
	double position = std::clamp((double)(where.x - bar.left) / bar.Width(), 0.0, 1.0);
	return (int32)std::lround(fMinValue + position * ((double)fMaxValue - fMinValue));
}

void BSlider::SetValue(int32 value)
{
	BControl::SetValue(std::clamp(value, fMinValue, fMaxValue));
}

void BSlider::SetLimits(int32 minimum, int32 maximum)
{
	if (minimum > maximum)
		std::swap(minimum, maximum);
	// The new limits must be in place before SetValue, which clamps against them.
	fMinValue = minimum;
	fMaxValue = maximum;
	int32 value = std::clamp(Value(), fMinValue, fMaxValue);
	// An unchanged value still needs a redraw, because its position moves with the limits: 50 sits
	// halfway in 0 to 100 but a quarter along in 0 to 200.
	if (value != Value())
		SetValue(value);
	else if (Window() != NULL)
		Invalidate();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const
{
	if (minimum != NULL)
		*minimum = fMinValue;
	if (maximum != NULL)
		*maximum = fMaxValue;
}

status_t BSlider::SetModificationMessage(BMessage* message)
{
	// The slider owns the message; passing the current one again must not delete it.
	if (message != fModificationMessage)
		delete fModificationMessage;
	fModificationMessage = message;
	return B_OK;
}

void BSlider::SetStyle(thumb_style style)
{
	fStyle = style;
	if (Window() != NULL)
		Invalidate();
}

void BSlider::SetBarColor(rgb_color color)
{
	fBarColor = color;
	if (Window() != NULL)
		Invalidate();
}

void BSlider::UseFillColor(bool useFill, const rgb_color* color)
{
	fUseFillColor = useFill;
	if (color != NULL)
		fFillColor = *color;
	if (Window() != NULL)
		Invalidate();
}

bool BSlider::FillColor(rgb_color* color) const
{
	if (color != NULL && fUseFillColor)
		*color = fFillColor;
	return fUseFillColor;
}

// Input that leaves the value alone sends no message, so dragging within one step stays quiet.
void BSlider::_ChangeTo(int32 value)
{
	value = std::clamp(value, fMinValue, fMaxValue);
	if (value == Value())
		return;
	SetValue(value);
	InvokeNotify(fModificationMessage, B_CONTROL_MODIFIED);
}

void BSlider::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	BRect bar = BarFrame();
	// The hit area reaches half a thumb past each end of the bar and from below the label to the
	// bottom edge, so clicks on the label do nothing.
	BRect hit(bar.left - kThumbWidth / 2, Bounds().top + _LabelHeight(),
	          bar.right + kThumbWidth / 2, Bounds().bottom);
	if (!hit.Contains(where) && !ThumbFrame().Contains(where))
		return;
	// Recorded before the first change, so that MouseUp can tell whether the whole drag altered
	// anything.
	fInitialValue = Value();
	SetTracking(true);
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
	_ChangeTo(ValueForPoint(where));
}

void BSlider::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!IsTracking())
		return;
	_ChangeTo(ValueForPoint(where));
}

void BSlider::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	if (Value() != fInitialValue)
		Invoke();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes)
{
	if (!IsEnabled() || IsHidden() || numBytes != 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 value = Value();
	switch (bytes[0]) {
	case B_LEFT_ARROW:
	case B_DOWN_ARROW:
		// The step is computed in 64 bits because near the ends of int32 it would overflow before
		// the limit is applied.
		value = (int32)std::max<int64>((int64)value - fKeyIncrement, fMinValue);
		break;
	case B_RIGHT_ARROW:
	case B_UP_ARROW:
		value = (int32)std::min<int64>((int64)value + fKeyIncrement, fMaxValue);
		break;
	case B_HOME:
		value = fMinValue;
		break;
	case B_END:
		value = fMaxValue;
		break;
	default:
		// Space and Enter do not toggle a slider; Tab moves on.
		BView::KeyDown(bytes, numBytes);
		return;
	}
	if (value == Value())
		return;
	// Auto-repeat calls KeyDown several times before KeyUp; only the first change records the
	// starting value.
	if (!fKeyChanged)
		fInitialValue = Value();
	fKeyChanged = true;
	_ChangeTo(value);
}

void BSlider::KeyUp(const char* bytes, int32 numBytes)
{
	// Held keys repeat modification messages; the release finishes with the message, as a
	// release of the pointer does.
	if (!fKeyChanged)
		return;
	fKeyChanged = false;
	if (Value() != fInitialValue)
		Invoke();
}

void BSlider::FrameResized(float width, float height)
{
	Invalidate();
}

void BSlider::Draw(BRect updateRect)
{
	bool enabled = IsEnabled();
	rgb_color base = wf::look::Panel();
	if (Label()[0] != '\0') {
		BRect labelRect = Bounds();
		labelRect.bottom = labelRect.top + _LabelHeight() - 1;
		wf::look::DrawLabel(this, Label(), labelRect, B_ALIGN_LEFT, wf::look::LabelColor(enabled));
	}

	BRect bar = BarFrame();
	BRect thumb = ThumbFrame();
	rgb_color barColour = enabled ? fBarColor : tint_color(fBarColor, B_LIGHTEN_2_TINT);
	SetHighColor(barColour);
	FillRoundRect(bar, 2, 2);
	if (fUseFillColor) {
		BRect filled = bar;
		filled.right = std::floor((thumb.left + thumb.right) / 2);
		SetHighColor(enabled ? fFillColor : tint_color(fFillColor, B_LIGHTEN_2_TINT));
		FillRoundRect(filled, 2, 2);
	}
	SetHighColor(tint_color(base, enabled ? B_DARKEN_3_TINT : B_DARKEN_1_TINT));
	StrokeRoundRect(bar, 2, 2);

	if (fStyle == B_TRIANGLE_THUMB) {
		SetHighColor(enabled ? tint_color(base, 0.6f) : tint_color(base, 0.85f));
		FillTriangle(BPoint((thumb.left + thumb.right) / 2, thumb.top), thumb.LeftBottom(),
		             thumb.RightBottom());
		SetHighColor(tint_color(base, enabled ? 1.48f : 1.25f));
		StrokeLine(BPoint((thumb.left + thumb.right) / 2, thumb.top), thumb.LeftBottom());
		StrokeLine(thumb.LeftBottom(), thumb.RightBottom());
		StrokeLine(thumb.RightBottom(), BPoint((thumb.left + thumb.right) / 2, thumb.top));
	} else {
		wf::look::DrawButton(this, thumb, false, enabled);
		// A grip line down the middle of the block.
		float x = std::floor((thumb.left + thumb.right) / 2);
		SetHighColor(tint_color(base, enabled ? B_DARKEN_2_TINT : B_DARKEN_1_TINT));
		StrokeLine(BPoint(x, thumb.top + 3), BPoint(x, thumb.bottom - 3));
	}

	if (IsFocus() && enabled) {
		// The underline goes just below the thumb, or on the last row when the view is too short
		// for that.
		float y = std::min(thumb.bottom + 1, Bounds().bottom);
		wf::look::DrawFocusUnderline(this, thumb.left, thumb.right, y);
	}
}

void BSlider::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = std::max(100.0f, std::ceil(StringWidth(Label())));
	if (height != NULL)
		*height = _LabelHeight() + kThumbHeight + 2;
}
