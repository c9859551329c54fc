// SkinMainView: the skinned main player, 275 x 116 skin units drawn from the skin's sheets
// (one unit is scale pixels), and everything the pointer does on it: the transport
// buttons and toggles (acting on release over the button pressed), the volume and balance
// sliders, the position bar, the title strip's menu, minimise and close (leaving skin
// mode) buttons, dragging the window (snapped by the dock, or to the screen's edges without
// one) and the pop-up menu. Every action is a message to target (the main window); the view plays
// nothing.
//
// The view belongs to its SkinWindow; its child is the analyser (vis). The skin and the
// dock are not owned. Threads: drawing and pointer handling run on the window's thread;
// the main window writes the playback fields (title ... dock) only under the window's
// lock and invalidates after each change. Sheets are looked up anew on every drawing pass.
#pragma once

#include <Messenger.h>
#include <View.h>

#include <string>

#include "SkinRect.h"

class BBitmap;
class BPopUpMenu;
class SkinDock;
class WinampSkin;
class WinampVis;

// The main player's size in skin units.
static constexpr int32 kSkinMainWidth = 275;
static constexpr int32 kSkinMainHeight = 116;

// Button ids: the five transport buttons, then the two toggles.
enum
{
	kSkinButtonPrevious = 0,
	kSkinButtonPlay,
	kSkinButtonPause,
	kSkinButtonStop,
	kSkinButtonNext,
	kSkinButtonPlaylist,
	kSkinButtonEqualiser,
	kSkinButtonCount
};

class SkinMainView : public BView
{
public:
	// frame in the window's pixels: 275 x 116 units at scale.
	SkinMainView(BRect frame, WinampSkin* skin, BMessenger target, int scale);
	~SkinMainView() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

	// sprite from sheet at (dx, dy) units, clipped to the sheet.
	void DrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy);
	void DrawSongTitle();
	// Sends the button's message to target; ids outside the table send nothing.
	void FireButton(int32 id);
	// Opens the player's pop-up menu at point (view coordinates), also when no button is
	// held any more; the chosen item's message goes to target.
	void ShowMenu(BPoint point);
	// The menu ShowMenu opens, for the current state; owned by the caller.
	BPopUpMenu* MakeMenu() const;

	// The button whose hit area holds the unit point, or -1.
	static int32 ButtonAt(float x, float y);
	// Slider and bar values at unit x.
	static int32 VolumeAt(float x);
	static int32 BalanceAt(float x);
	static int32 SeekAt(float x, int32 duration);

	WinampSkin* skin;
	BMessenger target;
	int scale;
	WinampVis* vis = nullptr;
	std::string title;
	std::string artist;
	int32 position = 0;
	int32 duration = 0;
	int32 volume = 80;
	int32 balance = 0;
	bool playing = false;
	bool paused = false;
	int32 pressed = -1;
	SkinDock* dock = nullptr;
	bool dragging = false;
	bool volumeDragging = false;
	bool volumePressed = false;
	bool balanceDragging = false;
	bool balancePressed = false;
	bool seeking = false;
	BPoint dragStartScreen;
	BPoint windowStart;
	bool playlistShown = true;
	bool eqShown = true;

private:
	// A unit rectangle (right and bottom exclusive) in pixels.
	BRect _Pixels(float left, float top, float right, float bottom) const;
	// Sends what with field = value to target and redraws area.
	void _Send(uint32 what, const char* field, int32 value, BRect area);
	void _SetVolume(float x);
	void _SetBalance(float x);
	void _Seek(float x);
	void _Capture(uint32 options);

	// The title text, the part drawn and its clipping, kept to reuse their storage.
	std::string fText;
	std::string fShown;
	BRegion fTitleClip;
};
