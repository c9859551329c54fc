// PlaylistView: the skinned playlist's frame, drawn from the skin's "pledit.bmp" (title
// strip, sides, scroll thumb, bottom bar with the add button; flat colours without the
// sheet), with the rows as its child SkinListView. Handles the close button (hides the
// window), the scroll thumb's drag, the add button ('StAd' when released over it), the
// title strip's drag (through the dock when there is one, else snapping to the screen's
// edges) and its menu (secondary button).
//
// Fills its PlaylistWindow. Its fields change on the window's thread, or on another
// thread holding the window's lock (the main window setting dock and reloading the skin).
// The skin and the dock are not owned and outlive the view. Messages go to target
// asynchronously; a main window that is gone makes sending fail silently.
#pragma once

#include <Messenger.h>
#include <Point.h>
#include <View.h>

#include "SkinRect.h"

class BBitmap;
class SkinDock;
class SkinListView;
class WinampSkin;

class PlaylistView : public BView
{
public:
	// A view of 275 × 116 units at scale, named "skinPlaylist", with its list.
	PlaylistView(WinampSkin* skin, BMessenger target, int scale);
	~PlaylistView() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

	// A sprite of sheet at (dx, dy) units, clipped to the sheet.
	void DrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy);

	SkinListView* list = nullptr;
	SkinDock* dock = nullptr;
	WinampSkin* skin;
	int scale;
	BMessenger target;
	bool dragging = false;
	bool scrolling = false;
	bool addPressed = false;
	float scrollStartY = 0;
	int32 scrollStartTop = 0;
	BPoint dragStartScreen;
	BPoint windowStart;

private:
	// Rows beyond those shown (0 when all fit or there is no list).
	int32 _ScrollRange() const;
	BRect _Units(float left, float top, float right, float bottom) const;
};
