/*
 * Implements a check box whose state is the control's value and whose pressed look is the separate
 * fPressed. A press only shades the box; the value toggles and the message goes out when the mouse
 * is released inside the view, label included. Box and label positions derive from the font
 * height, which Draw and GetPreferredSize must treat alike for the label to fit.
 */
#include <CheckBox.h>

#include <Window.h>

#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fPressed(false)
{
}

BCheckBox::BCheckBox(const char* name, const char* label, BMessage* message, uint32 flags)
    : BControl(name, label, message, flags), fPressed(false)
{
}

BCheckBox::BCheckBox(const char* label, BMessage* message)
    : BControl(NULL, label, message, B_WILL_DRAW | B_NAVIGABLE), fPressed(false)
{
}

BCheckBox::~BCheckBox()
{
}

// The box is 2 smaller than the text height, at least 10, and centred vertically. A text height of
// 16 in a view 18 pixels high gives a size of 14, with the box running from 1 to 14 across and
// from 2 to 15 down.
BRect BCheckBox::_BoxRect() const
{
	font_height fh;
	GetFontHeight(&fh);
	float size = std::ceil(fh.ascent + fh.descent) - 2;
	if (size < 10)
		size = 10;
	BRect bounds = Bounds();
	float top = std::floor(bounds.top + (bounds.Height() + 1 - size) / 2);
	return BRect(bounds.left + 1, top, bounds.left + size, top + size - 1);
}

void BCheckBox::Draw(BRect updateRect)
{
	bool enabled = IsEnabled();
	BRect box = _BoxRect();
	rgb_color base = wf::look::Panel();
	// Pressed is tested first, so the shade shows whether or not the box is checked.
	rgb_color inside = fPressed  ? tint_color(base, B_DARKEN_1_TINT)
	                   : enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
	                             : tint_color(base, B_LIGHTEN_1_TINT);
	SetHighColor(inside);
	FillRect(box);
	SetHighColor(tint_color(base, enabled ? 1.48f : 1.25f));
	StrokeRect(box);

	if (Value() != B_CONTROL_OFF) {
		// Haiku draws a cross of two thick strokes.
		BRect mark = box.InsetByCopy(3, 3);
		SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(base, 1.5f));
		SetPenSize(2);
		StrokeLine(mark.LeftTop(), mark.RightBottom());
		StrokeLine(mark.LeftBottom(), mark.RightTop());
		// Back to one pixel, or the focus underline below would come out thick.
		SetPenSize(1);
	}

	BRect labelRect = Bounds();
	labelRect.left = box.right + 6;
	wf::look::DrawLabel(this, Label(), labelRect, B_ALIGN_LEFT, wf::look::LabelColor(enabled));
	if (IsFocus() && Label()[0] != '\0') {
		float width = StringWidth(Label());
		// Kept within the view, since a low view would otherwise lose the line below its bottom
		// edge.
		float y = std::min(wf::look::CenteredBaseline(this, labelRect) + 2, Bounds().bottom);
		wf::look::DrawFocusUnderline(this, labelRect.left, labelRect.left + width - 1, y);
	}
}

void BCheckBox::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	// The value stays as it was, so dragging out and releasing cancels the click.
	fPressed = true;
	Invalidate();
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BCheckBox::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!IsTracking())
		return;
	bool pressed = Bounds().Contains(where);
	// Redraws only when the pointer crosses the edge, not on each movement.
	if (pressed != fPressed) {
		fPressed = pressed;
		Invalidate();
	}
}

void BCheckBox::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	fPressed = false;
	Invalidate();
	if (Bounds().Contains(where) && IsEnabled()) {
		// Toggled before Invoke, so the message carries the new value.
		SetValue(Value() != B_CONTROL_OFF ? B_CONTROL_OFF : B_CONTROL_ON);
		Invoke();
	}
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	float textHeight = std::ceil(fh.ascent + fh.descent);
	// Leaves room for the box, the gap of 6 and the text. With a text height of 16 and a 40-wide
	// label this is 64: the label starts at 20 and ends before 60.
	if (width != NULL)
		*width = textHeight + 6 + std::ceil(StringWidth(Label())) + 2;
	if (height != NULL)
		*height = textHeight + 2;
}

BSize BCheckBox::MaxSize()
{
	float width = 0, height = 0;
	GetPreferredSize(&width, &height);
	return BSize(width, height);
}

// Keeps the box at the left of a wider layout cell, as MaxSize stops it from growing.
BAlignment BCheckBox::LayoutAlignment()
{
	return BAlignment(B_ALIGN_LEFT, B_ALIGN_VERTICAL_CENTER);
}
