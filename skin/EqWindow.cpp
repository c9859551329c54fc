/*
 * Wraps one EqView in a borderless window, turns close requests into hiding, and resizes window
 * and view together when the scale changes.
 */
#include "EqWindow.h"

#include "EqView.h"

EqWindow::EqWindow(BPoint leftTop, WinampSkin* skin, BMessenger target, int scale)
    : BWindow(BRect(leftTop.x, leftTop.y, leftTop.x + 275 * scale - 1, leftTop.y + 116 * scale - 1),
              "Wrenfold EQ", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK),
      view(new EqView(skin, target, scale))
{
	AddChild(view);
}

EqWindow::~EqWindow() = default;

bool EqWindow::QuitRequested()
{
	Hide();
	// Refusing to quit keeps the looper and its view alive, so the window can be shown again.
	return false;
}

void EqWindow::ReloadSkin(WinampSkin* skin, int scale)
{
	if (!LockLooper())
		return;
	view->skin = skin;
	view->scale = scale;
	ResizeTo(275 * scale - 1, 116 * scale - 1);
	view->ResizeTo(275 * scale - 1, 116 * scale - 1);
	view->Invalidate();
	UnlockLooper();
}
