/*
 * Wraps a target view in a border and optional scroll bars. The constructor sizes itself around
 * the target with FrameAround, makes the target its child and gives each bar that target to
 * scroll. Wheel messages arriving here go to the vertical bar if there is one.
 */
#include <ScrollView.h>

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>

#include "interface/ControlLook.h"

namespace {

BRect FrameAround(BView* target, bool horizontal, bool vertical, float border)
{
	BRect frame = target != NULL ? target->Frame() : BRect(0, 0, 99, 99);
	// Grows by the border on all sides, then by a bar's size on the right or bottom, so the target
	// keeps its own size.
	frame.InsetBy(-border, -border);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	return frame;
}

} // namespace

float BScrollView::_BorderSize(border_style border)
{
	return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(FrameAround(target, horizontal, vertical, _BorderSize(border)), name, resizingMode,
            flags | B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE),
      fTarget(target), fVerticalBar(NULL), fHorizontalBar(NULL), fBorder(border)
{
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	float b = _BorderSize(border);
	BRect bounds = Bounds();
	if (fTarget != NULL) {
		// The frame began one border outside the target, so this offset leaves the target where it
		// was in the parent.
		fTarget->MoveTo(b, b);
		AddChild(fTarget);
	}
	if (vertical) {
		// The + 1 makes the bar exactly B_V_SCROLL_BAR_WIDTH pixels wide, as edges are inclusive.
		// With both bars, each stops short of the corner so they do not overlap.
		BRect rect(bounds.right - b - B_V_SCROLL_BAR_WIDTH + 1, b, bounds.right - b,
		           bounds.bottom - b - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0));
		// The range starts as 0 to 0, so the bar has no knob until SetRange is called on it.
		fVerticalBar = new BScrollBar(rect, "_VSB_", fTarget, 0, 0, B_VERTICAL);
		AddChild(fVerticalBar);
	}
	if (horizontal) {
		BRect rect(b, bounds.bottom - b - B_H_SCROLL_BAR_HEIGHT + 1,
		           bounds.right - b - (vertical ? B_V_SCROLL_BAR_WIDTH : 0), bounds.bottom - b);
		fHorizontalBar = new BScrollBar(rect, "_HSB_", fTarget, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontalBar);
	}
}

BScrollView::~BScrollView()
{
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
	return direction == B_VERTICAL ? fVerticalBar : fHorizontalBar;
}

void BScrollView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	// A focused target replaces the normal border with the focus colour, two lines deep for the
	// fancy style to match its size of 2.
	if (fTarget != NULL && fTarget->IsFocus() && fBorder != B_NO_BORDER) {
		SetHighColor(wf::look::FocusColor());
		StrokeRect(bounds);
		if (fBorder == B_FANCY_BORDER)
			StrokeRect(bounds.InsetByCopy(1, 1));
		return;
	}
	wf::look::DrawBorder(this, bounds, fBorder);
}

void BScrollView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED && fVerticalBar != NULL) {
		fVerticalBar->MessageReceived(message);
		return;
	}
	BView::MessageReceived(message);
}

void BScrollView::FrameResized(float width, float height)
{
	Invalidate();
}
