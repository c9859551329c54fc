// SkinWindow: the borderless window of the skinned main player, holding its SkinMainView
// ("skinMain") and the view's analyser child ("WinampVis"). It never closes by itself: a
// close request hides it, and its owner ends it with Lock() and Quit().
//
// The skin is not owned and must outlive the window. ReloadSkin runs on any thread; it
// takes the window's lock and does nothing when the lock cannot be had.
#pragma once

#include <Messenger.h>
#include <Window.h>

class SkinMainView;
class WinampSkin;

class SkinWindow : public BWindow
{
public:
	// A hidden window with its left-top corner at leftTop, 275 x 116 units at scale.
	SkinWindow(BPoint leftTop, WinampSkin* skin, BMessenger target, int scale);
	~SkinWindow() override;

	bool QuitRequested() override;
	// The analyser ticks only while the window is shown.
	void Show() override;
	void Hide() override;

	// Lays the window, the view and the analyser out for scale and redraws them.
	void ReloadSkin(int scale);

	SkinMainView* view;

private:
	void _TickWhileShown();
};
