#pragma once

// Skin mode, the main window's side of it: the skin model, the three skinned windows
// (main player, playlist, equaliser; none yet), their dock, the size and smoothing chosen
// in the menu, and the file panel that picks an archive. The main window keeps the entry
// points (LoadSkin, UpdateSkinView, SyncSkinState, ClearSkin) and forwards to this.
//
// Threads: everything runs on the main window's thread. Skin mode is on while the model
// is loaded; the size and smoothing survive leaving it.

#include <SupportDefs.h>

#include "SkinDock.h"
#include "WinampSkin.h"

class BFilePanel;
class BMenu;
class BWindow;
class PlaybackController;

class SkinMode
{
public:
	// `window` is the main window; the file panel answers it.
	explicit SkinMode(BWindow* window);
	~SkinMode();

	SkinMode(const SkinMode&) = delete;
	SkinMode& operator=(const SkinMode&) = delete;

	bool IsOn() const { return fSkin.loaded; }

	// Loads the archive at `path`; on failure shows the "Skin Error" alert, waits until it
	// is dismissed and returns false.
	bool Load(const char* path);
	// Decodes the sheets at the chosen size and smoothing.
	void UpdateView();
	// Brings the skinned main player up to date with the playback and the volume.
	void SyncState(const PlaybackController& playback, int32 volume);
	// Leaves skin mode: the dock is emptied and the model cleared.
	void Clear();

	// Toggle the setting and its menu mark; true when skin mode is on and the sheets were
	// decoded anew (the skinned main player then wants SyncState).
	bool ToggleDoubleSize();
	bool ToggleSmoothing();
	// Shows the archive chooser, made on first use; its answer comes back to the window as
	// 'Skin' with "refs".
	void ShowFilePanel();
	// The main window's "Skin" menu, its marks set; the window's menu bar owns it.
	BMenu* BuildMenu();

private:
	bool _Rescale();
	void _MarkMenu();

	BWindow* fWindow;
	BMenu* fMenu;
	WinampSkin fSkin;
	BWindow* fSkinWindow;
	BWindow* fPlaylistWindow;
	BWindow* fEqWindow;
	SkinDock fSkinDock;
	int32 fSkinScale;
	bool fSkinSmooth;
	BFilePanel* fSkinPanel;
};
