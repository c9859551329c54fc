// SkinDockHost: what SkinDock needs of the windowing system, kept behind one small
// interface so the docking geometry runs and is tested without windows.
//
// Frame and IsHidden are read without the window's lock (as BWindow answers them from its
// own record); MoveTo takes the window's lock for the move and skips the move when the lock
// cannot be taken. The host does not own the windows.
#pragma once

#include <Point.h>
#include <Rect.h>

class BWindow;

class SkinDockHost
{
public:
	virtual ~SkinDockHost() = default;

	virtual BRect Frame(BWindow* window) const = 0;
	virtual bool IsHidden(BWindow* window) const = 0;
	virtual void MoveTo(BWindow* window, BPoint position) = 0;
	// The main screen's frame.
	virtual BRect ScreenFrame() const = 0;
};
