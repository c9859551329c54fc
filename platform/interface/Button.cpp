/*
 * Implements a push button that invokes its message on a click released inside it, or on Enter or
 * Space. The pressed look is held in the control's value, which goes on at MouseDown, follows the
 * pointer in MouseMoved and goes off at MouseUp. Being the default button is recorded both in
 * fDefault and in the window, and the attach, detach and MakeDefault methods keep the two in step.
 */
#include <Button.h>

#include <Window.h>

#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fDefault(false)
{
}

BButton::BButton(const char* name, const char* label, BMessage* message, uint32 flags)
    : BControl(name, label, message, flags), fDefault(false)
{
}

BButton::BButton(const char* label, BMessage* message)
    : BControl(NULL, label, message, B_WILL_DRAW | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE),
      fDefault(false)
{
}

BButton::~BButton()
{
}

// MakeDefault may be called before the button has a window; the window is then told here.
void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	if (fDefault && Window()->DefaultButton() != this)
		Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
	// Clears the window's reference so that it does not keep pointing at a button that has left.
	// fDefault stays set, so attaching again restores the role.
	if (Window() != NULL && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(NULL);
	BControl::DetachedFromWindow();
}

void BButton::Draw(BRect updateRect)
{
	BRect rect = Bounds();
	if (fDefault) {
		wf::look::DrawDefaultRing(this, rect, IsEnabled());
		rect.InsetBy(wf::look::kDefaultRingInset, wf::look::kDefaultRingInset);
	}
	bool pressed = Value() != B_CONTROL_OFF;
	wf::look::DrawButton(this, rect, pressed, IsEnabled());

	BRect labelRect = rect.InsetByCopy(3, 1);
	wf::look::DrawLabel(this, Label(), labelRect, B_ALIGN_CENTER,
	                    wf::look::LabelColor(IsEnabled()));

	if (IsFocus() && Label()[0] != '\0') {
		float width = StringWidth(Label());
		// The + 1 turns the inclusive width into pixels: 70 pixels with a 40-wide text leave 15 on
		// the left.
		float left = std::floor(labelRect.left + (labelRect.Width() + 1 - width) / 2);
		float baseline = wf::look::CenteredBaseline(this, labelRect);
		float y = std::min(baseline + 2, rect.bottom - 2);
		wf::look::DrawFocusUnderline(this, left, left + width - 1, y);
	}
}

void BButton::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	SetValue(B_CONTROL_ON);
	// Asks for pointer events outside the view too, so that leaving the button and releasing
	// elsewhere are noticed.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!IsTracking())
		return;
	SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	bool inside = Bounds().Contains(where);
	// Switched off before Invoke, which copies the current value into the message.
	SetValue(B_CONTROL_OFF);
	if (inside && IsEnabled())
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	// Unlike BControl::KeyDown, this leaves the value alone, as a button does not toggle. A
	// disabled button still swallows the key.
	if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
		if (IsEnabled())
			Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BButton::MakeDefault(bool flag)
{
	// Nothing changes in the button itself, but the window may have another default button by now,
	// so it is told again.
	if (flag == fDefault) {
		if (Window() != NULL && flag && Window()->DefaultButton() != this)
			Window()->SetDefaultButton(this);
		return;
	}
	// Set before the window is told, so a call with the same flag made from there takes the branch
	// above.
	fDefault = flag;
	// The ring changes the preferred size: a layout that placed the button makes room now.
	InvalidateLayout();
	BWindow* window = Window();
	if (window != NULL) {
		if (flag && window->DefaultButton() != this)
			window->SetDefaultButton(this);
		else if (!flag && window->DefaultButton() == this)
			window->SetDefaultButton(NULL);
		Invalidate();
	}
}

void BButton::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	// The ring adds 3 on each side. A 40-wide label gives 60, raised to the minimum of 75, and 81
	// for a default button.
	float extra = fDefault ? 2 * wf::look::kDefaultRingInset : 0;
	if (width != NULL)
		*width = std::max(75.0f, std::ceil(StringWidth(Label())) + 20) + extra;
	if (height != NULL)
		*height = std::ceil(fh.ascent + fh.descent) + 10 + extra;
}

// Equal to the preferred size, so a layout has no room to stretch the button.
BSize BButton::MaxSize()
{
	float width = 0, height = 0;
	GetPreferredSize(&width, &height);
	return BSize(width, height);
}
