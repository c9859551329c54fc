/*
 * Turns a menu's items into row copies and runs them in a window until one report goes out. Open
 * copies and measures the items, registers the window for forwarded input and shows it. Pointer
 * input from RowsView and from kMsgMenuPointer meets in _Pointer, and keys meet in _Key; both move
 * fHighlight or end in _Finish. _Finish calls _Report and then Quit, while QuitRequested calls
 * _Report alone. Once _Report sets fFinished, later input and reports do nothing.
 */
#include "interface/MenuWindow.h"

#include <Menu.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <SeparatorItem.h>
#include <View.h>

#include "interface/MenuTracking.h"
#include "interface/WindowPort.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

constexpr float kMarkWidth = 20; // room for the check mark left of the label
constexpr float kShortcutGap = 24;
constexpr float kRightMargin = 10;
// A BRect covers one pixel more than its height, so a separator's 8 gives 9 pixels in the same
// way.
constexpr float kRowHeight = 19; // 20 pixels
constexpr float kSeparatorHeight = 8;
constexpr float kMinWidth = 80;

// Centres ascent plus descent in the row. With top 1, height 19, ascent 10 and descent 3 this is 1
// + (20 + 7) / 2 = 14.5, floored to the whole pixel 14.
float Baseline(BRect frame)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	return floorf(frame.top + (frame.Height() + 1 + height.ascent - height.descent) / 2);
}

} // namespace

// Fills the window; hands its input to the window.
class MenuWindow::RowsView : public BView
{
public:
	RowsView(BRect frame, MenuWindow* owner)
	    : BView(frame, "menu rows", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE), fOwner(owner)
	{
		SetViewUIColor(B_MENU_BACKGROUND_COLOR);
	}

	void Draw(BRect update) override
	{
		for (size_t i = 0; i < fOwner->fRows.size(); i++) {
			const Row& row = fOwner->fRows[i];
			if (!row.frame.Intersects(update))
				continue;
			DrawRow(this, row.frame, row.label.c_str(), row.shortcut.c_str(), row.separator,
			        row.marked, row.enabled, row.submenu, (int32)i == fOwner->fHighlight);
		}
		// A frame a shade darker than the menu, as Haiku's menus have.
		BRect bounds = Bounds();
		SetHighColor(tint_color(ui_color(B_MENU_BACKGROUND_COLOR), B_DARKEN_2_TINT));
		StrokeRect(bounds);
	}

	void MouseDown(BPoint where) override { _Forward(B_MOUSE_DOWN, where); }
	void MouseUp(BPoint where) override { _Forward(B_MOUSE_UP, where); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		// An exit carries no position to _Pointer: it clears the highlight and leaves fMoved as it
		// was.
		if (transit == B_EXITED_VIEW) {
			fOwner->_Highlight(-1);
			return;
		}
		_Forward(B_MOUSE_MOVED, where);
	}
	void KeyDown(const char* bytes, int32) override { fOwner->_Key(bytes); }

private:
	void _Forward(uint32 what, BPoint where)
	{
		int32 buttons = 0;
		if (Window()->CurrentMessage() != nullptr)
			Window()->CurrentMessage()->FindInt32("buttons", &buttons);
		// The view fills the window from its origin, so parent coordinates are the window
		// coordinates _Pointer expects.
		fOwner->_Pointer(what, ConvertToParent(where), (uint32)buttons);
	}

	MenuWindow* fOwner;
};

// Adds up the columns DrawRow uses. A label 61.3 wide with a shortcut 30 wide needs 20 + 62 + 24 +
// 30 + 10 = 146; short rows are widened to kMinWidth.
void MenuWindow::RowSize(const char* label, const char* shortcut, bool separator, float* width,
                         float* height)
{
	if (separator) {
		*width = kMinWidth;
		*height = kSeparatorHeight;
		return;
	}
	float w = kMarkWidth + ceilf(be_plain_font->StringWidth(label));
	if (shortcut != nullptr && shortcut[0] != '\0')
		w += kShortcutGap + ceilf(be_plain_font->StringWidth(shortcut));
	*width = std::max(kMinWidth, w + kRightMargin);
	*height = kRowHeight;
}

void MenuWindow::DrawRow(BView* view, BRect frame, const char* label, const char* shortcut,
                         bool separator, bool marked, bool enabled, bool submenu, bool highlighted)
{
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	if (separator) {
		view->SetHighColor(background);
		view->FillRect(frame);
		// A dark line with a light one below it looks engraved. For top 41 and height 8 they fall
		// on y 45 and 46.
		float y = floorf(frame.top + frame.Height() / 2);
		view->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
		view->StrokeLine(BPoint(frame.left + 1, y), BPoint(frame.right - 1, y));
		view->SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
		view->StrokeLine(BPoint(frame.left + 1, y + 1), BPoint(frame.right - 1, y + 1));
		return;
	}
	// A disabled row is never lit, even when the caller passes highlighted.
	bool lit = highlighted && enabled;
	view->SetHighColor(lit ? ui_color(B_MENU_SELECTED_BACKGROUND_COLOR) : background);
	view->FillRect(frame);

	rgb_color text =
	    lit ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR) : ui_color(B_MENU_ITEM_TEXT_COLOR);
	if (!enabled)
		text = tint_color(background, B_DISABLED_LABEL_TINT);
	view->SetHighColor(text);
	// B_OP_OVER draws the glyphs without painting their background over the row fill. The mode
	// goes back to B_OP_COPY at the end, as the pen size does after the mark, so the next row
	// starts from the same state.
	view->SetDrawingMode(B_OP_OVER);
	view->SetFont(be_plain_font);
	float baseline = Baseline(frame);
	if (marked) {
		// A check mark in the margin.
		float x = frame.left + 5, y = baseline - 4;
		view->SetPenSize(2);
		view->StrokeLine(BPoint(x, y), BPoint(x + 3, y + 3));
		view->StrokeLine(BPoint(x + 3, y + 3), BPoint(x + 9, y - 5));
		view->SetPenSize(1);
	}
	view->DrawString(label, BPoint(frame.left + kMarkWidth, baseline));
	// The shortcut and the submenu arrow share the right edge, so a row with a shortcut shows no
	// arrow.
	if (shortcut != nullptr && shortcut[0] != '\0') {
		float width = view->StringWidth(shortcut);
		view->DrawString(shortcut, BPoint(frame.right - kRightMargin - width, baseline));
	} else if (submenu) {
		float x = frame.right - kRightMargin, y = baseline - 4;
		view->FillTriangle(BPoint(x - 4, y - 4), BPoint(x - 4, y + 4), BPoint(x, y));
	}
	view->SetDrawingMode(B_OP_COPY);
}

MenuWindow* MenuWindow::Open(BMenu* menu, BPoint where, const Options& options)
{
	// Null tells the caller that no window took over options.adopt, so the pop-up is still the
	// caller's to delete.
	if (menu == nullptr || menu->CountItems() == 0)
		return nullptr;

	std::vector<Row> rows;
	float width = kMinWidth, top = 1;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		// Every item gets a row, separators included, so a row index is also the item's index in
		// the menu. _Report and BPopUpMenu::Go rely on this.
		BMenuItem* item = menu->ItemAt(i);
		Row row;
		row.label = item->Label();
		row.shortcut = item->ShortcutLabel();
		row.separator = dynamic_cast<BSeparatorItem*>(item) != nullptr;
		row.marked = item->IsMarked();
		row.enabled = item->IsEnabled() && !row.separator;
		row.submenu = item->Submenu() != nullptr;
		if (item->Message() != nullptr)
			row.message = std::make_unique<BMessage>(*item->Message());
		row.target = item->_ResolvedTarget();
		if (!row.target.IsValid())
			row.target = options.defaultTarget;
		row.source = item;
		float w, h;
		RowSize(row.label.c_str(), row.shortcut.c_str(), row.separator, &w, &h);
		width = std::max(width, w);
		// The right edge waits until the widest row is known. Tops advance by h + 1 so that rows
		// touch without overlapping: three plain rows start at 1, 21 and 41 and leave top at 61,
		// the line of the bottom border.
		row.frame = BRect(1, top, 1, top + h);
		top += h + 1;
		rows.push_back(std::move(row));
	}
	for (Row& row : rows)
		row.frame.right = 1 + width;

	// The window is the rows and a one-pixel frame; it stays on the screen.
	BRect frame(0, 0, width + 2, top);
	BRect screen = BScreen().Frame();
	float x = roundf(where.x), y = roundf(where.y);
	// Right and bottom are corrected first, left and top last, so a menu larger than the screen
	// still shows its top left corner. On a screen ending at 1023, a frame of width 102 asked for
	// at 1000 moves to 921.
	if (x + frame.Width() > screen.right)
		x = screen.right - frame.Width();
	if (y + frame.Height() > screen.bottom)
		y = screen.bottom - frame.Height();
	x = std::max(x, screen.left);
	y = std::max(y, screen.top);
	frame.OffsetTo(x, y);

	const char* title = menu->Name() != nullptr && menu->Name()[0] != '\0' ? menu->Name() : "menu";
	MenuWindow* window = new MenuWindow(frame, title, options);
	window->fMenu = menu;
	window->fRows = std::move(rows);
	menu_tracking::Register(window, options.ownerWindow, options.ownerBar);
	// Show starts the window's own thread, so the rows, the menu pointer and the registration must
	// be in place before it.
	window->Show();
	return window;
}

MenuWindow::MenuWindow(BRect frame, const char* title, const Options& options)
    : BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
              B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK),
      fOptions(options), fMenu(nullptr), fView(nullptr), fHighlight(-1),
      fButtonHeld(options.buttonHeld), fMoved(false), fFinished(false)
{
	fView = new RowsView(Bounds(), this);
	AddChild(fView);
	fView->MakeFocus(true);
}

MenuWindow::~MenuWindow()
{
	// _Report has done this on the usual path; here it covers a window destroyed without
	// reporting.
	menu_tracking::Unregister(this);
	// Deleted this late because _Report still marks an item in the adopted menu. For a menu that
	// was not adopted this is null and does nothing.
	delete fOptions.adopt;
}

void MenuWindow::WindowActivated(bool active)
{
	// Left open, it would float over the application the user went to. A click into one of
	// our own windows closes it as a click outside, which also keeps the click from them.
	bool focusStaysHere = false;
	if (CurrentMessage() != nullptr)
		CurrentMessage()->FindBool(wf::kFieldFocusStaysHere, &focusStaysHere);
	if (!active && !focusStaysHere)
		_Finish(-1);
}

// Returning true lets the looper quit by itself, so this calls _Report and not _Finish, which
// would call Quit as well.
bool MenuWindow::QuitRequested()
{
	// The application is quitting (or the window manager closes us): report, then go.
	_Report(-1);
	return true;
}

void MenuWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgMenuClose:
		_Finish(-1);
		break;
	case kMsgMenuPointer: {
		int32 what = 0, buttons = 0;
		BPoint screen;
		// A forwarded event without its kind or position is dropped, while missing buttons count
		// as 0. Positions travel in screen coordinates because the sender is another window with
		// its own origin.
		if (message->FindInt32("what", &what) != B_OK ||
		    message->FindPoint("screen", &screen) != B_OK)
			break;
		message->FindInt32("buttons", &buttons);
		_Pointer((uint32)what, ConvertFromScreen(screen), (uint32)buttons);
		break;
	}
	case kMsgMenuKey: {
		const char* bytes = nullptr;
		if (message->FindString("bytes", &bytes) == B_OK && bytes != nullptr)
			_Key(bytes);
		break;
	}
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

int32 MenuWindow::_RowAt(BPoint where) const
{
	for (size_t i = 0; i < fRows.size(); i++) {
		const BRect& f = fRows[i].frame;
		// The lower edge is half open: a row from 1 to 20 takes y up to but not including 21,
		// where the next row begins. Disabled rows and separators answer -1, the same as no row.
		if (where.y >= f.top && where.y < f.bottom + 1 && where.x >= 0 && where.x <= Bounds().right)
			return fRows[i].enabled ? (int32)i : -1;
	}
	return -1;
}

void MenuWindow::_Highlight(int32 index)
{
	if (index == fHighlight || fFinished)
		return;
	// Only the row losing the highlight and the one gaining it are redrawn; -1 stands for none and
	// must not index fRows.
	if (fHighlight >= 0)
		fView->Invalidate(fRows[fHighlight].frame);
	fHighlight = index;
	if (fHighlight >= 0)
		fView->Invalidate(fRows[fHighlight].frame);
}

void MenuWindow::_Pointer(uint32 what, BPoint where, uint32 buttons)
{
	if (fFinished)
		return;
	bool inside = Bounds().Contains(where);
	int32 row = inside ? _RowAt(where) : -1;
	switch (what) {
	case B_MOUSE_MOVED:
		if (inside)
			fMoved = true;
		_Highlight(row);
		break;
	case B_MOUSE_DOWN:
		// A new press means the opening one is over, so the release that follows counts as a
		// click.
		fButtonHeld = false;
		_Highlight(row);
		break;
	case B_MOUSE_UP:
		if (fButtonHeld) {
			// The release of the press that opened the menu chooses only after the pointer
			// went onto an item; otherwise the menu stays open for a click.
			fButtonHeld = false;
			// A release before the pointer has moved inside the menu leaves it open, wherever it
			// happens. After such a move, a row is chosen and a release outside closes.
			if (row >= 0 && fMoved)
				_Finish(row);
			else if (!inside && fMoved)
				_Finish(-1);
			break;
		}
		// A release inside but on a separator or disabled row matches neither case, so the menu
		// stays open.
		if (row >= 0)
			_Finish(row);
		else if (!inside)
			_Finish(-1);
		break;
	}
}

// Looks for the next enabled row, wrapping at the ends: with 3 rows, going up from 0 gives (0 - 1
// + 3) % 3 = 2. Without a highlight, down starts at the first row and up at the last. At most
// count rows are tried, so a menu with nothing enabled ends the loop unchanged.
void MenuWindow::_Step(int32 direction)
{
	int32 count = (int32)fRows.size();
	int32 index = fHighlight;
	for (int32 n = 0; n < count; n++) {
		index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
		if (fRows[index].enabled) {
			_Highlight(index);
			return;
		}
	}
}

void MenuWindow::_Key(const char* bytes)
{
	// Only single-byte keys are handled; longer UTF-8 sequences and empty strings are ignored.
	if (fFinished || bytes == nullptr || bytes[0] == '\0' || bytes[1] != '\0')
		return;
	switch (bytes[0]) {
	case B_ESCAPE:
		_Finish(-1);
		break;
	case B_DOWN_ARROW:
		_Step(1);
		break;
	case B_UP_ARROW:
		_Step(-1);
		break;
	case B_ENTER:
	case B_SPACE:
		if (fHighlight >= 0)
			_Finish(fHighlight);
		break;
	}
}

void MenuWindow::_Finish(int32 chosen)
{
	if (fFinished)
		return;
	// The report reads fRows and fOptions, so it must come before Quit ends the window.
	_Report(chosen);
	Quit();
}

void MenuWindow::_Report(int32 chosen)
{
	if (fFinished)
		return;
	// Set before anything is sent, so a second call cannot report twice.
	fFinished = true;
	menu_tracking::Unregister(this);

	// With a bar set, the bar hears of every close, with -1 for no choice, and the item's message
	// is left to it. Without one, only a choice sends something, and only if the item had a
	// message.
	if (fOptions.bar.IsValid()) {
		BMessage done(kMsgMenuDone);
		done.AddPointer("menu", fMenu);
		done.AddInt32("index", chosen);
		fOptions.bar.SendMessage(&done);
	} else if (chosen >= 0 && fOptions.deliver && fRows[chosen].message != nullptr) {
		// Works on a copy, so the added fields do not end up in the row's own message.
		BMessage message(*fRows[chosen].message);
		message.AddInt64("when", system_time());
		message.AddPointer("source", fRows[chosen].source);
		message.AddInt32("index", chosen);
		fRows[chosen].target.SendMessage(&message);
	}
	// Only an adopted menu is marked here; for a waiting Go the mark is set in Go, on the caller's
	// thread.
	if (fOptions.adopt != nullptr && chosen >= 0 && fOptions.adopt->IsRadioMode()) {
		if (BMenuItem* item = fOptions.adopt->ItemAt(chosen))
			item->SetMarked(true);
	}
	if (fOptions.outcome != nullptr) {
		// chosen and done change under one lock, so a waiter that sees done also sees the final
		// choice. The shared pointer keeps the outcome alive whichever side ends first.
		std::lock_guard<std::mutex> guard(fOptions.outcome->lock);
		fOptions.outcome->chosen = chosen;
		fOptions.outcome->done = true;
		fOptions.outcome->changed.notify_all();
	}
}

} // namespace wf
