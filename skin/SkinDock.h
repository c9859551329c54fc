// SkinDock: the docking state of the skinned windows and the snapping of a dragged one.
//
// windows[0] is the main player, then the playlist and the equaliser when they exist; the
// dock does not own them. docked[i] means window i moves with the main player; offsets[i]
// is its left-top corner minus the main player's, as of the last UpdateDock. Move runs on
// the thread of the window being dragged and UpdateDock on the thread whose drag ended;
// the dock has no lock of its own, since only one drag is under way at a time. All
// platform calls go through the host, which must outlive the dock's use; by default the
// windows themselves answer.
#pragma once

#include <vector>

#include <Point.h>
#include <Rect.h>

class BWindow;
class SkinDockHost;

class SkinDock
{
public:
	// Without a host of its own the dock works on real windows (WindowDockHost).
	explicit SkinDock(SkinDockHost* host = nullptr);

	void SetHost(SkinDockHost* host);

	// Registers the main player and, when not null, the playlist and the equaliser, then
	// works out the docking.
	void Build(BWindow* mainPlayer, BWindow* playlist, BWindow* equaliser);
	void Clear();

	// The snapped position for a proposed position of window's left-top corner; for the
	// main player also moves the docked windows along. Moving another window undocks all.
	BPoint Move(BWindow* window, BPoint position);
	// Docks each visible window that touches the main player or a docked window.
	void UpdateDock();

	// Two coordinates are near when 12 pixels or closer.
	static bool Near(float distance) { return distance > -13 && distance < 13; }
	// Snaps a proposed position of a window with frame moving to the window with frame
	// other; only the moving frame's size is used.
	static BPoint Snap(BPoint position, BRect moving, BRect other);
	// Snaps a proposed position of a window with frame's size to the screen's edges.
	static BPoint SnapToScreen(BPoint position, BRect frame, BRect screen);
	// Facing edges less than 2 pixels apart, with the frames overlapping along them.
	static bool Touching(BRect a, BRect b);

	std::vector<BWindow*> windows;
	std::vector<bool> docked;
	std::vector<BPoint> offsets;

private:
	bool _Visible(size_t index) const;
	BRect _Frame(size_t index) const;

	SkinDockHost* fHost;
};
