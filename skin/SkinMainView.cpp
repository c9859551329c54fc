/*
 * Draws the main player from the skin's sheets and turns mouse input into messages for the target.
 * Layout and hit testing use unscaled skin units; the scale is applied when drawing and divided
 * out of pointer positions. MouseDown picks one kind of action and records it in a flag or in
 * pressed, MouseMoved continues it, and MouseUp ends it. Volume, balance and seeking change the
 * view's own fields and send at each step, whereas a button sends only on release. Window drags go
 * through the dock when there is one, which also moves the docked windows.
 */
#include "SkinMainView.h"

#include <Bitmap.h>
#include <Font.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Region.h>
#include <Screen.h>
#include <Window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ScaledBlit.h"
#include "SkinDock.h"
#include "SkinMenu.h"
#include "WinampSkin.h"
#include "WinampVis.h"

namespace {

// Measured in skin units. Leaving out the right and bottom edges lets neighbours share a border: x
// = 39 belongs to the second transport button, not the first.
struct Area
{
	float left, top, right, bottom; // right and bottom excluded

	bool Contains(float x, float y) const
	{
		return x >= left && x < right && y >= top && y < bottom;
	}
};

struct Button
{
	Area area;
	uint32 message;
};

// The index is the button id used by ButtonAt, pressed and FireButton. The first five must stay in
// the order of kTransport, since Draw compares pressed with that table's index.
const Button kButtons[kSkinButtonCount] = {
    {{16, 88, 39, 106}, 'Prev'},  {{39, 88, 62, 106}, 'PlPs'},   {{62, 88, 85, 106}, 'PlPs'},
    {{85, 88, 108, 106}, 'PlPs'}, {{108, 88, 131, 106}, 'Next'}, {{241, 58, 264, 70}, 'SkTg'},
    {{219, 58, 241, 70}, 'EqTg'},
};

constexpr Area kVolumeArea = {107, 57, 175, 72};
constexpr Area kBalanceArea = {177, 57, 215, 72};
constexpr Area kPositionArea = {16, 72, 293, 84};
constexpr Area kTitleStrip = {0, 0, 275, 14};
constexpr Area kMenuButton = {6, 3, 15, 12};
constexpr Area kMinimiseButton = {244, 3, 253, 12};
constexpr Area kCloseButton = {264, 3, 273, 12};

// Transport sprites in "cbuttons.bmp": x and width; the held look is 18 rows down.
struct Transport
{
	int32 x, width, destination;
};
constexpr Transport kTransport[5] = {
    {0, 23, 16}, {23, 23, 39}, {46, 23, 62}, {69, 23, 85}, {92, 22, 108},
};

constexpr int32 kDigitX[4] = {26, 36, 48, 58};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kTitleGreen = {0, 200, 0, 255};

// A sheet's size in units: its pixels divided by the scale.
void SheetUnits(const BBitmap* sheet, int scale, int32* width, int32* height)
{
	// The bounds are inclusive, so a sheet 550 pixels wide has right = 549 and gives 275 units at
	// scale 2.
	BRect bounds = sheet->Bounds();
	*width = int32(bounds.right - bounds.left + 1) / scale;
	*height = int32(bounds.bottom - bounds.top + 1) / scale;
}

} // namespace

SkinMainView::SkinMainView(BRect frame, WinampSkin* skin, BMessenger target, int scale)
    : BView(frame, "skinMain", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), skin(skin), target(target),
      scale(scale)
{
	// Draw paints every pixel.
	SetViewColor(B_TRANSPARENT_COLOR);
}

SkinMainView::~SkinMainView()
{
}

BRect SkinMainView::_Pixels(float left, float top, float right, float bottom) const
{
	// A BRect includes its right and bottom pixels, hence the - 1. At scale 2, units 107 to 175
	// become pixels 214 to 349.
	return BRect(left * scale, top * scale, right * scale - 1, bottom * scale - 1);
}

void SkinMainView::DrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy)
{
	::DrawScaled(this, sheet, sprite, dx, dy, scale);
}

void SkinMainView::Draw(BRect updateRect)
{
	// The analyser paints every pixel of its area, and its 25 redraws a second need
	// nothing of this view's drawing, which its child would cover anyway.
	if (vis != nullptr && !vis->IsHidden() && vis->Frame().Contains(updateRect))
		return;
	// Shared by the SheetUnits calls below; each sheet overwrites the values of the one before.
	// The parts are painted back to front, so the background has to come first.
	int32 width = 0, height = 0;

	// Black where the background sheet does not reach: with no sheet, and also beyond a
	// small one.
	BBitmap* main = skin->Sheet("main.bmp");
	if (!SheetCovers(main, scale, kSkinMainWidth, kSkinMainHeight)) {
		SetHighColor(kBlack);
		FillRect(Bounds());
	}
	DrawScaled(main, {0, 0, 275, 116}, 0, 0);

	// The title bar always in its active look.
	BBitmap* titlebar = skin->Sheet("titlebar.bmp");
	DrawScaled(titlebar, {27, 0, 275, 14}, 0, 0);
	DrawScaled(titlebar, {0, 0, 9, 9}, 6, 3);
	DrawScaled(titlebar, {9, 0, 9, 9}, 244, 3);
	DrawScaled(titlebar, kTB_CloseN, 264, 3);

	BBitmap* buttons = skin->Sheet("cbuttons.bmp");
	for (int32 id = 0; id < 5; id++) {
		const Transport& button = kTransport[id];
		DrawScaled(buttons, {button.x, pressed == id ? 18 : 0, button.width, 18},
		           button.destination, 88);
	}

	BBitmap* volumeSheet = skin->Sheet("volume.bmp");
	if (volumeSheet != nullptr) {
		// Integer division picks one of 28 looks, 15 rows apart: volume 50 gives look 13, at row
		// 195.
		DrawScaled(volumeSheet, {0, 15 * (27 * volume / 100), 68, 13}, 107, 57);
		SheetUnits(volumeSheet, scale, &width, &height);
		// Two volume steps make one unit of travel, the reverse of VolumeAt. Rounding up moves the
		// thumb off the left end as soon as the volume is 1.
		int32 thumb = std::clamp(int32(std::ceil(volume * 50 / 100.0)), 0, 50);
		// The thumb's sprite begins at row 422, so a sheet that is too short gets none.
		if (height > 425)
			DrawScaled(volumeSheet, {volumePressed ? 0 : 15, 422, 14, height - 422}, 107 + thumb,
			           58);
	}

	BBitmap* balanceSheet = skin->Sheet("balance.bmp");
	// A skin without a balance sheet borrows the volume sheet, whose looks are also 15 rows apart.
	if (balanceSheet == nullptr)
		balanceSheet = volumeSheet;
	if (balanceSheet != nullptr) {
		// Values within 5 of the centre are drawn as centred, the same band that BalanceAt turns
		// into 0.
		int32 b = balance >= -5 && balance <= 5 ? 0 : std::clamp<int32>(balance, -100, 100);
		// Both sides share their looks, so only the distance from the centre counts: -50 and 50
		// both give look 13.
		DrawScaled(balanceSheet, {9, 15 * std::abs(27 * b / 100), 38, 13}, 177, 57);
		SheetUnits(balanceSheet, scale, &width, &height);
		int32 thumb = std::clamp(int32(std::ceil((b + 100) * 25 / 200.0)), 0, 25);
		int32 thumbX = balancePressed ? 0 : 15;
		// The width is checked too, so the 14-unit sprite at thumbX lies wholly inside the sheet.
		if (height > 427 && width - thumbX >= 14)
			DrawScaled(balanceSheet, {thumbX, 422, 14, height - 422}, 177 + thumb, 58);
	}

	BBitmap* posbar = skin->Sheet("posbar.bmp");
	if (posbar != nullptr) {
		SheetUnits(posbar, scale, &width, &height);
		DrawScaled(posbar, {0, 0, 248, std::min<int32>(height, 10)}, 16, 72);
		// The thumb travels 219 units, as in SeekAt: second 60 of 240 gives 16 + 54 = 70. Without
		// a known duration it rests at the left end, which also avoids dividing by zero.
		int32 x = duration > 0 ? 16 + int32(position * 219.0 / duration) : 16;
		if (width > 249)
			DrawScaled(posbar, {248, 0, 29, height}, x, 72);
	}

	SkinRect state = kPP_Stop;
	if (playing)
		state = paused ? SkinRect{9, 0, 9, 9} : SkinRect{1, 0, 8, 9};
	DrawScaled(skin->Sheet("playpaus.bmp"), state, 24, 28);

	BBitmap* digits = skin->Sheet("nums_ex.bmp");
	if (digits == nullptr)
		digits = skin->Sheet("numbers.bmp");
	if (digits != nullptr) {
		SheetUnits(digits, scale, &width, &height);
		// Minutes wrap at 100 so that the text stays at the four digits the loop draws: 3725
		// seconds show as 62 and 05. A negative position is shown without its sign.
		int32 minutes = playing ? std::abs(position / 60) % 100 : 0;
		int32 seconds = playing ? std::abs(position % 60) : 0;
		char text[8];
		std::snprintf(text, sizeof(text), "%02d%02d", int(minutes), int(seconds));
		for (int32 i = 0; i < 4; i++) {
			int32 glyph = text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 10;
			DrawScaled(digits, {9 * glyph, 0, 9, std::max<int32>(1, height)}, kDigitX[i], 26);
		}
	}

	DrawSongTitle();

	BBitmap* toggles = skin->Sheet("shufrep.bmp");
	DrawScaled(toggles, {0, eqShown ? 73 : 61, 23, 12}, 219, 58);
	DrawScaled(toggles, {23, playlistShown ? 73 : 61, 23, 12}, 241, 58);
}

void SkinMainView::DrawSongTitle()
{
	if (title.empty())
		return;
	BRect strip(111 * scale, 27 * scale, 265 * scale - 1, 37 * scale + 3);
	SetHighColor(kBlack);
	FillRect(strip);

	fText = title;
	fText += " - ";
	fText += artist;
	// At least 3 because of the separator, so the modulo below never divides by zero, even with an
	// empty artist.
	const int64 length = int64(fText.size());
	int64 offset = 0;
	if (playing) {
		// Whole seconds halved; kept non-negative for a position before the start.
		offset = position / 2 % length;
		if (offset < 0)
			offset += length;
		// The text starts at a whole character, never inside one.
		while (offset < length && (uint8(fText[size_t(offset)]) & 0xC0) == 0x80)
			offset++;
	}
	// The rest of the text, a gap and the whole text again make it run round. An offset equal to
	// the length is still valid here and gives an empty first part.
	fShown.assign(fText, size_t(offset));
	fShown += "   ";
	fShown += fText;

	BFont font(be_fixed_font);
	font.SetSize(7.5f * scale);
	SetFont(&font);
	SetHighColor(kTitleGreen);
	fTitleClip.Set(strip);
	// The text is usually longer than the strip, so it is clipped there. The clipping is lifted
	// after drawing, or the toggles drawn next would be cut off as well.
	ConstrainClippingRegion(&fTitleClip);
	DrawString(fShown.c_str(), BPoint(111 * scale + 2, 37 * scale + 2));
	ConstrainClippingRegion(nullptr);
}

int32 SkinMainView::ButtonAt(float x, float y)
{
	for (int32 id = 0; id < kSkinButtonCount; id++) {
		if (kButtons[id].area.Contains(x, y))
			return id;
	}
	return -1;
}

// Two steps per unit from x = 107: x = 130 gives 46, and anything from 157 on gives 100. The clamp
// also serves drags that leave the slider.
int32 SkinMainView::VolumeAt(float x)
{
	return std::clamp(2 * (int32(x) - 107), 0, 100);
}

int32 SkinMainView::BalanceAt(float x)
{
	int32 l = int32(x) - 177;
	if (l > 25)
		return 100;
	if (l <= 0)
		return -100;
	// Eight steps per unit, with the centre between two units: l = 12 gives -4 and l = 13 gives 4,
	// and both become 0 through the band below. l = 14 gives 12.
	int32 r = 8 * l - 100;
	if (r > 99)
		return 100;
	if (r < -99)
		return -100;
	if (r >= -5 && r <= 5)
		return 0;
	return r;
}

int32 SkinMainView::SeekAt(float x, int32 duration)
{
	// Clamped, so a drag past either end stays at the start or the full duration. For 240 seconds,
	// x = 126 is 110 units along and gives 120.
	int32 d = std::clamp(int32(x) - 16, 0, 219);
	return int32(duration * d / 219.0);
}

void SkinMainView::FireButton(int32 id)
{
	// ButtonAt answers -1 for no button, which must not index the table.
	if (id < 0 || id >= kSkinButtonCount)
		return;
	target.SendMessage(kButtons[id].message);
}

void SkinMainView::_Capture(uint32 options)
{
	// Asks for pointer events until the button is released, so a drag still gets its moves and its
	// release outside the view. The request belongs to the current press, so it is made from
	// MouseDown.
	SetMouseEventMask(B_POINTER_EVENTS, options);
}

void SkinMainView::_Send(uint32 what, const char* field, int32 value, BRect area)
{
	BMessage message(what);
	message.AddInt32(field, value);
	target.SendMessage(&message);
	Invalidate(area);
}

void SkinMainView::_SetVolume(float x)
{
	// The field is set before sending, so the redraw shows the new value without waiting for an
	// answer from the target.
	volume = VolumeAt(x);
	_Send('Volm', "vol", volume, _Pixels(107, 57, 175, 74));
}

void SkinMainView::_SetBalance(float x)
{
	balance = BalanceAt(x);
	_Send('Blnc', "bal", balance, _Pixels(177, 57, 215, 74));
}

void SkinMainView::_Seek(float x)
{
	// Without a duration there is nothing to seek in: the position is kept and no message goes
	// out.
	if (duration <= 0)
		return;
	position = SeekAt(x, duration);
	_Send('Seek', "sec", position, _Pixels(16, 72, 293, 84));
}

void SkinMainView::MouseDown(BPoint where)
{
	// The press's own point and buttons: by the time a busy window handles the press, the
	// pointer may have moved on and the button be up again (a quick click, a quick drag).
	// Only without a message to read them from is the pointer's present state taken.
	uint32 buttons = 0;
	const BMessage* message = Window()->CurrentMessage();
	if (message == nullptr || message->FindInt32("buttons", (int32*)&buttons) != B_OK)
		GetMouse(&where, &buttons, false);
	// Back to skin units, in which all the areas are given; where itself stays in pixels for the
	// menu and the window drag.
	const float x = where.x / scale, y = where.y / scale;
	const bool secondary = (buttons & B_SECONDARY_MOUSE_BUTTON) != 0;

	if (kVolumeArea.Contains(x, y)) {
		volumeDragging = volumePressed = true;
		_SetVolume(x);
		_Capture(B_LOCK_WINDOW_FOCUS);
	} else if (kBalanceArea.Contains(x, y)) {
		balanceDragging = balancePressed = true;
		_SetBalance(x);
		_Capture(B_LOCK_WINDOW_FOCUS);
	} else if (kPositionArea.Contains(x, y)) {
		seeking = true;
		_Seek(x);
		_Capture(B_LOCK_WINDOW_FOCUS);
	} else if (kTitleStrip.Contains(x, y)) {
		// Tested before the small buttons, so a secondary press on any of them opens the menu
		// instead of acting.
		if (secondary)
			ShowMenu(where);
		else if (kMenuButton.Contains(x, y))
			ShowMenu(BPoint(6 * scale, 14 * scale));
		else if (kMinimiseButton.Contains(x, y))
			Window()->Minimize(true);
		else if (kCloseButton.Contains(x, y))
			// Closing the player leaves skin mode: hidden on its own, it could leave no window
			// to come back through while the music plays on.
			target.SendMessage('SkCl');
		else {
			dragging = true;
			// Kept in screen coordinates, because the view moves with its window during the drag
			// and its own coordinates would shift under the pointer.
			dragStartScreen = ConvertToScreen(where);
			windowStart = Window()->Frame().LeftTop();
			_Capture(B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
		}
	} else if (int32 id = ButtonAt(x, y); id >= 0) {
		// Only remembered here; MouseUp sends the message if the release is over the same button.
		pressed = id;
		Invalidate();
		_Capture(B_LOCK_WINDOW_FOCUS);
		if (secondary)
			ShowMenu(where);
	} else {
		pressed = -1;
		if (secondary)
			ShowMenu(where);
	}
}

void SkinMainView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	const float x = where.x / scale;
	if (dragging) {
		// The window's start plus the pointer's whole travel: from (100, 100), a pointer that went
		// 10 right and 5 up gives (110, 95). Starting afresh each time keeps earlier snaps from
		// adding up, so the window comes free once the pointer has gone far enough.
		BPoint p = ConvertToScreen(where) + windowStart - dragStartScreen;
		if (dock != nullptr)
			p = dock->Move(Window(), p);
		else
			p = SkinDock::SnapToScreen(p, Window()->Frame(), BScreen(B_MAIN_SCREEN_ID).Frame());
		// With a dock, Move has already placed the docked windows to match this position.
		Window()->MoveTo(p);
	} else if (volumeDragging)
		_SetVolume(x);
	else if (balanceDragging)
		_SetBalance(x);
	else if (seeking)
		_Seek(x);
}

void SkinMainView::MouseUp(BPoint where)
{
	if (dragging) {
		dragging = false;
		// The window now stands at its final place, so what it touches can be worked out again for
		// the next drag.
		if (dock != nullptr)
			dock->UpdateDock();
	} else if (volumeDragging) {
		volumeDragging = volumePressed = false;
		Invalidate(_Pixels(107, 57, 175, 72));
	} else if (balanceDragging) {
		balanceDragging = balancePressed = false;
		Invalidate(_Pixels(177, 57, 215, 72));
	} else if (seeking)
		seeking = false;
	else {
		int32 id = ButtonAt(where.x / scale, where.y / scale);
		// Sliding off the button before releasing cancels the press. A press that began on no
		// button left pressed at -1 and fires nothing either.
		if (id >= 0 && id == pressed)
			FireButton(id);
		pressed = -1;
		Invalidate();
	}
}

void SkinMainView::ShowMenu(BPoint point)
{
	BPopUpMenu* menu = MakeMenu();
	// The menu opens asynchronously, so Go returns at once and the menu deletes itself when it
	// closes. It must not be deleted or used here afterwards.
	menu->SetAsyncAutoDestruct(true);
	menu->Go(ConvertToScreen(point), true, true, true);
}

BPopUpMenu* SkinMainView::MakeMenu() const
{
	BPopUpMenu* menu = new BPopUpMenu("main", false, false);
	// The label follows the state, but both choices send the same message.
	menu->AddItem(new BMenuItem(playing && !paused ? "Pause" : "Play", new BMessage('PlPs')));
	menu->AddItem(new BMenuItem("Next", new BMessage('Next')));
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("Add Station\xe2\x80\xa6", new BMessage('StAd')));
	menu->AddSeparatorItem();
	AddSkinMenuItems(menu, scale, skin->smooth);
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED)));
	// Comes after the last item, as it reaches only items already in the menu.
	menu->SetTargetForItems(target);
	return menu;
}
