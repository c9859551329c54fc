/*
 * Draws the playlist's frame around a child list and turns presses on the frame into closing,
 * scrolling, adding, a menu or a window drag. The list holds the rows and the first visible row;
 * the frame reads both to place the scroll thumb and writes the latter while the thumb is dragged.
 * A press sets one of three flags, which decides what later moves and the release do.
 */
#include "PlaylistView.h"

#include <Window.h>

#include <algorithm>

#include "ScaledBlit.h"
#include "SkinDock.h"
#include "SkinListView.h"
#include "SkinMenu.h"
#include "SkinPointer.h"
#include "WinampSkin.h"

namespace {

// "pledit.bmp": the frame pieces without a name of their own.
constexpr SkinRect kPL_TopFill = {127, 0, 25, 20};
constexpr SkinRect kPL_Title = {26, 0, 100, 20};
constexpr SkinRect kPL_RFill = {31, 42, 20, 29};
constexpr SkinRect kPL_BottomLeft = {0, 72, 125, 38};
constexpr SkinRect kPL_BottomRight = {126, 72, 150, 38};
constexpr SkinRect kPL_AddN = {11, 80, 25, 18};
// The part of the sheet the frame's sprites use, up to the bottom right piece's corner.
constexpr int32 kFrameWidth = 276;
constexpr int32 kFrameHeight = 110;

constexpr SkinArea kCloseArea = {264, 273, 3, 12};
constexpr SkinArea kScrollArea = {255, 275, 20, 78};
constexpr SkinArea kAddArea = {11, 36, 86, 104};
constexpr float kTitleBottom = 20;
// The thumb travels the 58-unit bar less its own 18 units.
constexpr float kThumbTravel = 40;

} // namespace

PlaylistView::PlaylistView(WinampSkin* skin, BMessenger target, int scale)
    : BView(BRect(0, 0, 275 * scale - 1, 116 * scale - 1), "skinPlaylist", B_FOLLOW_ALL_SIDES,
            B_WILL_DRAW),
      skin(skin), scale(scale), target(target)
{
	SetViewColor(B_TRANSPARENT_COLOR);
	// The list fills the frame's opening, 12 to 255 units across and 20 to 78 down, and ends where
	// the scroll bar's hit area begins. Once added as a child it is deleted along with this view.
	list = new SkinListView(BRect(12 * scale, 20 * scale, 255 * scale - 1, 78 * scale - 1), skin,
	                        target, scale);
	AddChild(list);
}

PlaylistView::~PlaylistView() = default;

BRect PlaylistView::_Units(float left, float top, float right, float bottom) const
{
	return BRect(left * scale, top * scale, right * scale - 1, bottom * scale - 1);
}

void PlaylistView::DrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy)
{
	::DrawScaled(this, sheet, sprite, dx, dy, scale);
}

int32 PlaylistView::_ScrollRange() const
{
	if (list == nullptr)
		return 0;
	return std::max<int32>(0, static_cast<int32>(list->rows.size()) - list->VisibleRows());
}

void PlaylistView::Draw(BRect)
{
	const BBitmap* sheet = skin->Sheet("pledit.bmp");
	// Flat colours without the sheet, and where a small one does not reach.
	if (!SheetCovers(sheet, scale, kFrameWidth, kFrameHeight)) {
		SetHighColor(30, 30, 60);
		FillRect(_Units(0, 0, 275, 20));
		const SkinColor background = skin->colors.NormalBg;
		SetHighColor(background.red, background.green, background.blue);
		FillRect(_Units(0, 20, 275, 116));
	}
	if (sheet == nullptr)
		return;
	DrawScaled(sheet, kPL_CornerUL_A, 0, 0);
	for (int32 i = 1; i <= 9; i++)
		DrawScaled(sheet, kPL_TopFill, 25 * i, 0);
	DrawScaled(sheet, kPL_Title, 88, 0);
	DrawScaled(sheet, kPL_CornerUR_A, 250, 0);
	DrawScaled(sheet, kPL_CloseN, 264, 3);

	// Two 29-unit pieces stacked from 20 fill each side exactly down to the bottom bar at 78.
	for (int32 y : {20, 49})
		DrawScaled(sheet, kPL_LFill, 0, y);
	for (int32 y : {20, 49})
		DrawScaled(sheet, kPL_RFill, 255, y);

	const int32 range = _ScrollRange();
	// A positive range also means that the list exists and that the division is sound. With top 5
	// of a range of 20, the thumb sits 10 units down the bar, at y = 30.
	if (range > 0) {
		const int32 y = 20 + static_cast<int32>(float(list->top) / range * kThumbTravel + 0.5f);
		DrawScaled(sheet, kPL_ScrollN, 260, y);
	}

	DrawScaled(sheet, kPL_BottomLeft, 0, 78);
	DrawScaled(sheet, kPL_BottomRight, 125, 78);
	DrawScaled(sheet, kPL_AddN, 11, 86);
}

void PlaylistView::MouseDown(BPoint where)
{
	uint32 buttons = 0;
	PressOf(this, &where, &buttons);
	const float ux = where.x / scale, uy = where.y / scale;
	// The close button overlaps the title strip, so the strip is tested last and gets only what
	// the other areas leave.
	if (kCloseArea.Contains(ux, uy)) {
		Window()->Hide();
	} else if (kScrollArea.Contains(ux, uy)) {
		if (list != nullptr) {
			scrolling = true;
			scrollStartY = where.y;
			// The drag is measured from this row and pointer position, so a press alone does not
			// scroll.
			scrollStartTop = list->top;
			SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
		}
	} else if (kAddArea.Contains(ux, uy)) {
		addPressed = true;
		Invalidate(_Units(11, 86, 36, 104));
		// Without these events a release outside the view would be missed and addPressed would
		// stay set.
		SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	} else if (uy < kTitleBottom) {
		if ((buttons & B_SECONDARY_MOUSE_BUTTON) != 0) {
			ShowSkinMenu(this, "plMenu", BPoint(264 * scale, 20 * scale), scale, skin->smooth,
			             target);
		} else {
			dragging = true;
			BeginWindowDrag(this, where, &dragStartScreen, &windowStart);
		}
	}
}

void PlaylistView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (scrolling && list != nullptr) {
		const int32 range = _ScrollRange();
		if (range > 0) {
			// Inverse of the thumb placement in Draw: at scale 2 with a range of 20, moving 20
			// pixels scrolls 20 * 20 / 80 = 5 rows. Counting from the start of the drag keeps
			// rounding from adding up over many moves.
			const int32 moved =
			    static_cast<int32>((where.y - scrollStartY) * range / (kThumbTravel * scale));
			list->top = std::clamp<int32>(scrollStartTop + moved, 0, range);
			list->Invalidate();
		}
		Invalidate(_Units(255, 20, 275, 78));
	} else if (dragging) {
		DragWindow(this, where, dragStartScreen, windowStart, dock);
	}
}

void PlaylistView::MouseUp(BPoint where)
{
	if (addPressed) {
		addPressed = false;
		Invalidate(_Units(11, 86, 36, 104));
		if (kAddArea.Contains(where.x / scale, where.y / scale))
			target.SendMessage('StAd');
		return;
	}
	if (dragging && dock != nullptr)
		dock->UpdateDock();
	dragging = false;
	scrolling = false;
}
