/*
 * Draws a scroll bar and turns clicks, drags and the wheel into a value for its target. Input
 * handlers go through SetValue, which rounds, limits and stores the value, redraws, and calls
 * ValueChanged to scroll the target. KnobFrame turns the value into a position, and MouseMoved
 * does the reverse. The code keeps fMin at or below fMax; when they are equal there is no knob and
 * presses do nothing.
 */
#include <ScrollBar.h>

#include <AppDefs.h>
#include <Message.h>

#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMinKnob = 15;

} // namespace

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT
                                    : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE | B_FRAME_EVENTS),
      fTarget(target), fOrientation(direction), fMin(std::min(min, max)), fMax(std::max(min, max)),
      fValue(std::min(min, max)), fProportion(0), fSmallStep(1), fLargeStep(10), fDragging(false),
      fDragOffset(0)
{
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
}

BScrollBar::~BScrollBar()
{
}

float BScrollBar::_Length() const
{
	BRect b = Bounds();
	return fOrientation == B_VERTICAL ? b.Height() + 1 : b.Width() + 1;
}

float BScrollBar::_Thickness() const
{
	BRect b = Bounds();
	return fOrientation == B_VERTICAL ? b.Width() + 1 : b.Height() + 1;
}

float BScrollBar::_Along(BPoint where) const
{
	return fOrientation == B_VERTICAL ? where.y : where.x;
}

// Places the knob between the two square arrows. For a bar 15 by 200 the track is 170; proportion
// 0.25 gives a knob of 42, and value 50 in 0..100 starts it at 15 + 64 = 79. An invalid BRect
// means there is no knob.
BRect BScrollBar::KnobFrame() const
{
	float arrow = _Thickness();
	float track = _Length() - 2 * arrow;
	if (fMax <= fMin || track <= 0)
		return BRect();
	// A proportion of 0, the initial state, draws a knob a tenth of the track long.
	float proportion = fProportion > 0 ? fProportion : 0.1f;
	// The lower limit shrinks with the track, because std::clamp needs it to be no greater than
	// the upper one.
	float knob = std::clamp(std::floor(track * proportion), std::min(kMinKnob, track), track);
	float start = arrow + std::floor((track - knob) * (fValue - fMin) / (fMax - fMin) + 0.5f);
	if (fOrientation == B_VERTICAL)
		return BRect(0, start, arrow - 1, start + knob - 1);
	return BRect(start, 0, start + knob - 1, arrow - 1);
}

void BScrollBar::SetValue(float value)
{
	// Rounding comes before the limits, so a fractional end of the range can still be reached.
	value = std::clamp(std::round(value), fMin, fMax);
	// An unchanged value stops here, so the target is not scrolled again.
	if (value == fValue)
		return;
	// Stored before ValueChanged runs, so an override that reads the value sees the new one.
	fValue = value;
	if (Window() != NULL)
		Invalidate();
	ValueChanged(value);
}

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == NULL)
		return;
	fTarget->ScrollTo(fOrientation == B_VERTICAL ? BPoint(0, newValue) : BPoint(newValue, 0));
}

void BScrollBar::SetProportion(float proportion)
{
	fProportion = std::clamp(proportion, 0.0f, 1.0f);
	if (Window() != NULL)
		Invalidate();
}

void BScrollBar::SetRange(float min, float max)
{
	fMin = std::min(min, max);
	fMax = std::max(min, max);
	if (Window() != NULL)
		Invalidate();
	// The target moves only if the old value falls outside the new range: 80 becomes 50 when the
	// range shrinks to 0..50.
	float value = std::clamp(fValue, fMin, fMax);
	if (value != fValue)
		SetValue(value);
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min != NULL)
		*min = fMin;
	if (max != NULL)
		*max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
	// SetValue rounds, so a step such as 0.4 would fall back to the old value; hence the minimum
	// of 1.
	fSmallStep = std::max(smallStep, 1.0f);
	fLargeStep = std::max(largeStep, 1.0f);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != NULL)
		*smallStep = fSmallStep;
	if (largeStep != NULL)
		*largeStep = fLargeStep;
}

void BScrollBar::_DrawArrow(BRect rect, bool first)
{
	bool enabled = fMax > fMin;
	wf::look::DrawButton(this, rect, false, enabled);
	BPoint c((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
	float s = std::floor(rect.Width() / 4);
	SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR)
	                     : tint_color(wf::look::Panel(), B_DARKEN_2_TINT));
	if (fOrientation == B_VERTICAL) {
		// dir turns the triangle: -1 puts the tip above the centre, or left of it on a horizontal
		// bar.
		float dir = first ? -1 : 1;
		FillTriangle(BPoint(c.x - s, c.y - dir * s / 2), BPoint(c.x + s, c.y - dir * s / 2),
		             BPoint(c.x, c.y + dir * s / 2));
	} else {
		float dir = first ? -1 : 1;
		FillTriangle(BPoint(c.x - dir * s / 2, c.y - s), BPoint(c.x - dir * s / 2, c.y + s),
		             BPoint(c.x + dir * s / 2, c.y));
	}
}

void BScrollBar::Draw(BRect updateRect)
{
	BRect b = Bounds();
	float arrow = _Thickness();
	rgb_color base = wf::look::Panel();
	SetHighColor(tint_color(base, B_DARKEN_1_TINT));
	FillRect(b);
	SetHighColor(tint_color(base, B_DARKEN_2_TINT));
	StrokeRect(b);
	if (fOrientation == B_VERTICAL) {
		_DrawArrow(BRect(0, 0, arrow - 1, arrow - 1), true);
		_DrawArrow(BRect(0, b.bottom - arrow + 1, arrow - 1, b.bottom), false);
	} else {
		_DrawArrow(BRect(0, 0, arrow - 1, arrow - 1), true);
		_DrawArrow(BRect(b.right - arrow + 1, 0, b.right, arrow - 1), false);
	}
	BRect knob = KnobFrame();
	if (knob.IsValid())
		wf::look::DrawButton(this, knob, fDragging, true);
}

void BScrollBar::MouseDown(BPoint where)
{
	if (fMax <= fMin)
		return;
	float along = _Along(where);
	float arrow = _Thickness();
	BRect knob = KnobFrame();
	float knobStart = fOrientation == B_VERTICAL ? knob.top : knob.left;
	float knobEnd = fOrientation == B_VERTICAL ? knob.bottom : knob.right;
	// The arrows are tested first, then the track on either side of the knob; what remains is the
	// knob itself.
	if (along < arrow)
		SetValue(fValue - fSmallStep);
	else if (along >= _Length() - arrow)
		SetValue(fValue + fSmallStep);
	else if (along < knobStart)
		SetValue(fValue - fLargeStep);
	else if (along > knobEnd)
		SetValue(fValue + fLargeStep);
	else {
		fDragging = true;
		// Remembers where the knob was gripped, so it does not jump to put its start under the
		// pointer.
		fDragOffset = along - knobStart;
		// Keeps pointer events coming until the release, even when the pointer leaves the bar.
		SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
		Invalidate();
	}
}

void BScrollBar::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!fDragging)
		return;
	BRect knob = KnobFrame();
	float knobLength = fOrientation == B_VERTICAL ? knob.Height() + 1 : knob.Width() + 1;
	float arrow = _Thickness();
	float room = _Length() - 2 * arrow - knobLength;
	// A knob that fills the track has nowhere to go, and room would be a zero divisor.
	if (room <= 0)
		return;
	// Undoes KnobFrame: in the 200 long bar with a knob of 42, room is 128, so a knob start 64
	// past the arrow gives half the range. Positions beyond the track stop at its ends.
	float start = _Along(where) - fDragOffset - arrow;
	SetValue(fMin + (fMax - fMin) * std::clamp(start / room, 0.0f, 1.0f));
}

void BScrollBar::MouseUp(BPoint where)
{
	if (!fDragging)
		return;
	fDragging = false;
	Invalidate();
}

void BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float dy = 0, dx = 0;
		message->FindFloat("be:wheel_delta_y", &dy);
		message->FindFloat("be:wheel_delta_x", &dx);
		// A horizontal bar also follows a vertical wheel when there is no sideways movement.
		float delta = fOrientation == B_VERTICAL ? dy : (dx != 0 ? dx : dy);
		// One wheel unit moves three small steps; SetValue stops it at the ends.
		SetValue(fValue + delta * fSmallStep * 3);
		return;
	}
	BView::MessageReceived(message);
}
