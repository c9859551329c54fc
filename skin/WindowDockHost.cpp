/*
 * Passes each question straight to the window or the screen; only a move takes the window's looper
 * lock, and gives it back afterwards.
 */
#include "WindowDockHost.h"

#include <Screen.h>
#include <Window.h>

BRect WindowDockHost::Frame(BWindow* window) const
{
	return window->Frame();
}

bool WindowDockHost::IsHidden(BWindow* window) const
{
	return window->IsHidden();
}

void WindowDockHost::MoveTo(BWindow* window, BPoint position)
{
	if (!window->LockLooper())
		return;
	window->MoveTo(position);
	window->UnlockLooper();
}

BRect WindowDockHost::ScreenFrame() const
{
	return BScreen(B_MAIN_SCREEN_ID).Frame();
}
