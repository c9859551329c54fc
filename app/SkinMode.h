#pragma once

// Skin mode, the main window's side of it: the skin model, the three skinned windows (main
// player, playlist, equaliser), their dock, the size and smoothing chosen in the menus, and
// the file panel that picks an archive. The main window keeps the entry points (LoadSkin,
// UpdateSkinView, SyncSkinState, ClearSkin) and the standard views, and forwards to this.
//
// Skin mode is on while the model is loaded. The skinned windows are made on the first
// entry and only hidden afterwards; they live until this object goes, which quits them
// before the model and the dock they point to. The size and smoothing survive leaving
// skin mode.
//
// Threads: everything runs on the main window's thread. The skinned windows run their own:
// the model changes only while this holds the lock of every skinned window that exists, a
// skinned view's fields (and the dock, which the views use from their handlers) only under
// its window's lock; windows are made, shown and hidden without their lock. A window whose
// lock cannot be taken (it is quitting) is skipped.

#include <string>
#include <vector>

#include <Rect.h>
#include <SupportDefs.h>

#include "SkinDock.h"
#include "WinampSkin.h"

class BAlert;
class BFilePanel;
class BMenu;
class BWindow;
class EqWindow;
class PlaybackController;
class PlaylistWindow;
class SkinMainView;
class SkinWindow;

class SkinMode
{
public:
	// `window` is the main window: the skinned windows and the file panel answer it.
	explicit SkinMode(BWindow* window);
	~SkinMode();

	SkinMode(const SkinMode&) = delete;
	SkinMode& operator=(const SkinMode&) = delete;

	bool IsOn() const { return fSkin.loaded; }

	// Loads the archive at `path`, the previous skin's sheets gone whatever the outcome. On
	// failure the skinned windows that are shown draw without sheets, the "Skin Error"
	// alert (with the cause when the archive held something too large to read) is shown
	// until dismissed, and the result is false.
	bool Load(const char* path);
	// After a Load and UpdateView, when the archive was read in part or holds sheets that
	// cannot be shown: an alert (not waited for) naming them, after "Skin loaded: " and the
	// file's name; nothing for a skin that is whole.
	void TellGaps(const char* path);
	// Decodes the sheets at the chosen size and smoothing, makes or re-shows the skinned
	// windows at their places under the main screen's corner (a main player that exists
	// stays where it is, laid out for the chosen size) and docks them. `stations` are the
	// playlist's rows when it is made.
	void UpdateView(const std::vector<std::string>& stations);
	// Brings the skinned main player up to date with the playback and the volume.
	void SyncState(const PlaybackController& playback, int32 volume);
	// Leaves skin mode: the skinned windows hidden and undocked, the model cleared.
	void Clear();

	// Toggle the setting and its menu mark; in skin mode they rebuild the sheets and lay
	// the windows out anew, and return true (the skinned main player then wants SyncState).
	// Sheets that no longer fit the pixel limit at double size are named in an alert.
	bool ToggleDoubleSize();
	bool ToggleSmoothing();
	// Shows the skinned playlist or equaliser if hidden, else hides it, and lights the main
	// player's toggle to match; nothing while the window does not exist.
	void TogglePlaylist();
	void ToggleEqualiser();

	// The skinned playlist's rows, and the row of the station now playing; nothing while
	// the playlist does not exist.
	void SetStations(const std::vector<std::string>& stations);
	void MarkStation(int32 row);

	// Shows the archive chooser, made on first use; its answer comes back to the window as
	// 'Skin' with "refs".
	void ShowFilePanel();
	// The main window's "Skin" menu, its marks set; the window's menu bar owns it.
	BMenu* BuildMenu();

private:
	class WindowsLock;

	// The skinned windows that exist, main player first.
	std::vector<BWindow*> _Windows() const;
	// Under a WindowsLock: hands the dock to the views, or takes it back with null.
	void _SetDock(SkinDock* dock);
	// Rebuilds the sheets and lays every window out for the chosen size; with `restack`
	// the playlist and the equaliser go back under the main player.
	void _Rebuild(bool restack);
	// Shows `window` if hidden, else hides it, and lights the main player's toggle in the
	// unit rectangle `toggle` to match.
	void _Toggle(BWindow* window, bool SkinMainView::*shown, BRect toggle);
	void _MarkMenu();
	// The "Skin Error" alert with `text`, not yet shown.
	static BAlert* _NewAlert(const std::string& text);

	BWindow* fWindow;
	BMenu* fMenu;
	WinampSkin fSkin;
	SkinWindow* fSkinWindow;
	PlaylistWindow* fPlaylistWindow;
	EqWindow* fEqWindow;
	SkinDock fSkinDock;
	int32 fSkinScale;
	bool fSkinSmooth;
	BFilePanel* fSkinPanel;
};
