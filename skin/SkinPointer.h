// What the skinned views share in handling the pointer: hit areas in skin units, and the
// window drag by the title strip (through the dock when there is one, else snapping to the
// main screen's edges within 12 pixels).
//
// The drag calls run on the dragged window's thread, from its view's pointer hooks.
#pragma once

#include <Point.h>

class BView;
class SkinDock;

// A rectangle in units; the lower bounds are inside, the upper ones not.
struct SkinArea
{
	float left, right, top, bottom;

	bool Contains(float x, float y) const
	{
		return x >= left && x < right && y >= top && y < bottom;
	}
};

// The point (view coordinates) and buttons of the press view is handling: the press's own,
// as its message has them. By the time a busy window handles a press the pointer may have
// moved on and the button be up again (a quick click, a quick drag), so the pointer's present
// state (GetMouse) is taken only when there is no message to read them from.
void PressOf(BView* view, BPoint* where, uint32* buttons);

// Starts a drag of view's window from where (view coordinates): records the pointer's
// screen position and the window's left-top corner and captures the pointer, with no
// pointer history so that queued moves collapse into the latest.
void BeginWindowDrag(BView* view, BPoint where, BPoint* dragStartScreen, BPoint* windowStart);
// Moves view's window after the pointer, now at where (view coordinates).
void DragWindow(BView* view, BPoint where, BPoint dragStartScreen, BPoint windowStart,
                SkinDock* dock);
