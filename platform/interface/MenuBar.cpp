/*
 * Draws menu titles side by side and opens the submenu of a pressed title in a menu window.
 * fOpenIndex names the title shown open, or is -1: _Open() sets it, and the kMsgMenuDone message
 * that reports the end of the menu resets it. That message also carries the chosen index, and the
 * bar invokes the item itself in MessageReceived(). The menu_tracking calls close a menu that is
 * open, also when the bar goes away.
 */
#include <MenuBar.h>

#include <MenuItem.h>
#include <Window.h>

#include "interface/MenuTracking.h"
#include "interface/MenuWindow.h"

#include <cmath>

namespace {

constexpr float kBarHeight = 19; // 20 pixels
constexpr float kTitlePadding = 8;

} // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(name, layout), fResizeToFit(resizeToFit), fOpenIndex(-1)
{
	SetResizingMode(resizingMode);
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());
}

BMenuBar::~BMenuBar()
{
	// The record of the open menu holds a pointer to this bar, which must be cleared before the
	// bar is gone.
	wf::menu_tracking::CloseFor(this);
}

void BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	// BMenu's layout has just placed the items as a column in the same fFrame fields, so the row
	// of titles must be computed after it.
	_Fit();
	// The first bar attached becomes the key menu bar; later ones leave it in place.
	if (Window()->KeyMenuBar() == nullptr)
		Window()->SetKeyMenuBar(this);
}

void BMenuBar::DetachedFromWindow()
{
	wf::menu_tracking::CloseFor(this);
	fOpenIndex = -1;
	if (Window()->KeyMenuBar() == this)
		Window()->SetKeyMenuBar(nullptr);
	BMenu::DetachedFromWindow();
}

void BMenuBar::GetPreferredSize(float* width, float* height)
{
	float x = 0;
	// Must match the widths in _Fit(): a label 30.4 wide takes 31 + 16 = 47.
	for (int32 i = 0; i < CountItems(); i++)
		x += ceilf(StringWidth(ItemAt(i)->Label())) + 2 * kTitlePadding;
	if (width != nullptr)
		*width = x;
	if (height != nullptr)
		*height = kBarHeight;
}

void BMenuBar::_Fit()
{
	// Titles side by side from the left, each as wide as its label and the padding.
	float x = 0;
	for (int32 i = 0; i < CountItems(); i++) {
		BMenuItem* item = ItemAt(i);
		float width = ceilf(StringWidth(item->Label())) + 2 * kTitlePadding;
		// Edges are inclusive, so a title 47 wide covers 0 to 46 and the next starts at 47 without
		// a gap.
		item->fFrame = BRect(x, 0, x + width - 1, kBarHeight);
		x += width;
	}
	if (fResizeToFit && Bounds().Height() != kBarHeight)
		ResizeTo(Bounds().Width(), kBarHeight);
}

void BMenuBar::Draw(BRect updateRect)
{
	// A changed item makes BMenu write column frames again before the repaint, so the titles are
	// placed anew here.
	_Fit();
	BRect bounds = Bounds();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	SetHighColor(background);
	FillRect(bounds);
	SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));

	font_height metrics;
	GetFontHeight(&metrics);
	// Centres the text in the bar's 20 pixels: with ascent 11 and descent 3 the baseline is (20 +
	// 11 - 3) / 2 = 14.
	float baseline = floorf((kBarHeight + 1 + metrics.ascent - metrics.descent) / 2);
	SetDrawingMode(B_OP_OVER);
	for (int32 i = 0; i < CountItems(); i++) {
		BMenuItem* item = ItemAt(i);
		BRect frame = item->Frame();
		// The highlight stops above the dark line along the bottom.
		frame.bottom = bounds.bottom - 1;
		bool open = i == fOpenIndex;
		if (open) {
			SetHighColor(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
			FillRect(frame);
		}
		rgb_color text =
		    open ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR) : ui_color(B_MENU_ITEM_TEXT_COLOR);
		if (!item->IsEnabled())
			text = tint_color(background, B_DISABLED_LABEL_TINT);
		SetHighColor(text);
		DrawString(item->Label(), BPoint(frame.left + kTitlePadding, baseline));
	}
	SetDrawingMode(B_OP_COPY);
}

int32 BMenuBar::_TitleAt(BPoint where) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		BRect frame = ItemAt(i)->Frame();
		// The bar's full height counts, so a press on the bottom line still hits the title above
		// it.
		if (where.x >= frame.left && where.x <= frame.right && where.y >= 0 &&
		    where.y <= Bounds().bottom)
			return i;
	}
	return -1;
}

void BMenuBar::MouseDown(BPoint where)
{
	int32 index = _TitleAt(where);
	if (index >= 0 && index == fOpenIndex) {
		// A click on the open title closes its menu.
		wf::menu_tracking::CloseAll();
		return;
	}
	if (index < 0) {
		wf::menu_tracking::CloseAll();
		return;
	}
	// Tells the menu whether the button is still down, so that pressing a title, dragging and
	// releasing on an item can work as one gesture.
	int32 buttons = 0;
	if (Window()->CurrentMessage() != nullptr)
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	_Open(index, buttons != 0);
}

void BMenuBar::_Open(int32 index, bool buttonHeld)
{
	BMenuItem* item = ItemAt(index);
	// A title without a submenu, or a disabled one, does nothing when pressed.
	if (item == nullptr || item->Submenu() == nullptr || !item->IsEnabled())
		return;
	fOpenIndex = index;
	Invalidate();
	wf::MenuWindow::Options options;
	options.ownerWindow = Window();
	options.ownerBar = this;
	options.bar = BMessenger(this);
	options.buttonHeld = buttonHeld;
	// The menu's corner goes just below the bar, at the title's left edge.
	BPoint where = ConvertToScreen(BPoint(item->Frame().left, Bounds().bottom + 1));
	// The title was marked open beforehand; if no menu window opens, no report will come to reset
	// it, so it is undone here.
	if (wf::MenuWindow::Open(item->Submenu(), where, options) == nullptr) {
		fOpenIndex = -1;
		Invalidate();
	}
}

void BMenuBar::MessageReceived(BMessage* message)
{
	if (message->what != wf::kMsgMenuDone) {
		BMenu::MessageReceived(message);
		return;
	}
	void* menu = nullptr;
	int32 chosen = -1;
	message->FindPointer("menu", &menu);
	message->FindInt32("index", &chosen);
	// Only the menu that is open now closes the title; an earlier one may report late.
	BMenu* open = fOpenIndex >= 0 ? SubmenuAt(fOpenIndex) : nullptr;
	// IsOpen() covers the same menu having been opened again before the earlier report arrived:
	// the title then stays open.
	if (open != nullptr && open == menu && !wf::menu_tracking::IsOpen()) {
		fOpenIndex = -1;
		Invalidate();
	}
	// The menu may have been removed meanwhile: choose only from one that is still ours.
	for (int32 i = 0; i < CountItems() && chosen >= 0; i++) {
		BMenu* submenu = SubmenuAt(i);
		// The pointer from the message is only compared; the calls go through the submenu found in
		// the bar.
		if (submenu != nullptr && submenu == menu) {
			// An index no longer in the menu gives a null item, which _InvokeItem() ignores.
			submenu->_InvokeItem(submenu->ItemAt(chosen));
			break;
		}
	}
}
