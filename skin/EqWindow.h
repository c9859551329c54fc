// EqWindow: the skinned equaliser, a borderless window of 275 × 116 units titled
// "Wrenfold EQ" holding one EqView. A close request only hides it; it lives, with its
// slider values, until the application ends.
//
// Made and reloaded by the main window; ReloadSkin may be called from any thread and takes
// the window's lock itself. The skin is not owned and outlives the window.
#pragma once

#include <Messenger.h>
#include <Window.h>

class EqView;
class WinampSkin;

class EqWindow : public BWindow
{
public:
	// Hidden at first, its left-top corner at leftTop (screen pixels); the menu's messages
	// go to target.
	EqWindow(BPoint leftTop, WinampSkin* skin, BMessenger target, int scale);
	~EqWindow() override;

	bool QuitRequested() override;

	// Lays the window out for scale and redraws it from skin; the values and buttons stay.
	// Nothing happens when the lock cannot be taken.
	void ReloadSkin(WinampSkin* skin, int scale);

	EqView* view;
};
