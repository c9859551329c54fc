// PlaylistWindow: the skinned playlist, a borderless window of 275 × 116 units titled
// "Wrenfold Stations" holding one PlaylistView with its rows. A close request only hides
// it; it lives until the application ends.
//
// Made and reloaded by the main window; ReloadSkin may be called from any thread and takes
// the window's lock itself. The skin is not owned and outlives the window.
#pragma once

#include <Messenger.h>
#include <Window.h>

class PlaylistView;
class WinampSkin;

class PlaylistWindow : public BWindow
{
public:
	// Hidden at first, its left-top corner at leftTop (screen pixels); messages go to
	// target.
	PlaylistWindow(BPoint leftTop, WinampSkin* skin, BMessenger target, int scale);
	~PlaylistWindow() override;

	bool QuitRequested() override;

	// Lays the window and its views out for scale and redraws them from the skin's
	// current sheets; the rows, selection and scrolling stay. Nothing happens when the
	// lock cannot be taken.
	void ReloadSkin(int scale);

	PlaylistView* view;
};
