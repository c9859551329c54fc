// WindowDockHost: SkinDock's access to real windows: frames and visibility as the windows
// report them, moves under the moved window's lock, and the main screen's frame.
//
// Stateless; one instance may serve any number of docks on any thread.
#pragma once

#include "SkinDockHost.h"

class WindowDockHost : public SkinDockHost
{
public:
	BRect Frame(BWindow* window) const override;
	bool IsHidden(BWindow* window) const override;
	// Skipped when the window's lock cannot be taken (the window is quitting).
	void MoveTo(BWindow* window, BPoint position) override;
	BRect ScreenFrame() const override;
};
