/*
 * Holds the ordered items of a menu and links menus into a tree: an item points up to its menu
 * through fSuper, and a submenu points up to its item through fSuperitem. Adding, removing or
 * changing items ends in _ItemChanged(), which lays out and repaints only while the view is in a
 * window. A choice goes through _InvokeItem(), which marks the item in radio mode and then sends
 * its message. Searches by label, command or shortcut descend into submenus.
 */
#include <Menu.h>

#include <MenuBar.h>
#include <MenuItem.h>
#include <SeparatorItem.h>
#include <Window.h>

#include "interface/MenuWindow.h"

#include <algorithm>
#include <cctype>
#include <cstring>

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(name, B_WILL_DRAW), fLayout(layout), fSuperitem(nullptr), fEnabled(true),
      fRadioMode(false), fLabelFromMarked(false)
{
	SetViewUIColor(B_MENU_BACKGROUND_COLOR);
}

BMenu::~BMenu()
{
	// The menu owns its items, and an item deletes its submenu, so the whole tree below goes too.
	// fSuper is cleared first so that no item points at a menu being destroyed.
	for (BMenuItem* item : fItems) {
		item->fSuper = nullptr;
		delete item;
	}
}

void BMenu::AttachedToWindow()
{
	float width, height;
	// _ItemChanged() skips the layout outside a window, so the item frames are computed here; the
	// size itself is not used.
	_LayoutItems(&width, &height);
	BView::AttachedToWindow();
}

void BMenu::GetPreferredSize(float* width, float* height)
{
	float w, h;
	_LayoutItems(&w, &h);
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = h;
}

void BMenu::_LayoutItems(float* width, float* height)
{
	float w = 0, top = 0;
	for (BMenuItem* item : fItems) {
		float rowWidth, rowHeight;
		std::string shortcut = item->ShortcutLabel();
		wf::MenuWindow::RowSize(item->Label(), shortcut.c_str(),
		                        dynamic_cast<BSeparatorItem*>(item) != nullptr, &rowWidth,
		                        &rowHeight);
		// rowHeight is the distance between inclusive edges, so a row of 17 covers 0 to 17 and the
		// next starts at 18. Two such rows give a total height of 36 - 1 = 35; an empty menu gives
		// 0.
		item->fFrame = BRect(0, top, 0, top + rowHeight);
		top += rowHeight + 1;
		w = std::max(w, rowWidth);
	}
	// The widest row is known only after the first pass, and the rows all share its width.
	for (BMenuItem* item : fItems)
		item->fFrame.right = w;
	*width = w;
	*height = std::max(0.0f, top - 1);
}

void BMenu::Draw(BRect updateRect)
{
	for (BMenuItem* item : fItems) {
		if (!item->fFrame.Intersects(updateRect))
			continue;
		std::string shortcut = item->ShortcutLabel();
		wf::MenuWindow::DrawRow(this, item->fFrame, item->Label(), shortcut.c_str(),
		                        dynamic_cast<BSeparatorItem*>(item) != nullptr, item->IsMarked(),
		                        item->IsEnabled(), item->Submenu() != nullptr, false);
	}
}

void BMenu::_ItemChanged()
{
	if (Window() == nullptr)
		return;
	float width, height;
	_LayoutItems(&width, &height);
	Invalidate();
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An item that already belongs to a menu is refused, so it never has two owners. An index
	// equal to the count appends.
	if (item == nullptr || item->fSuper != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fSuper = this;
	// Marking again, now that fSuper is set, clears the other marks so that radio mode keeps a
	// single one.
	if (item->IsMarked() && fRadioMode)
		item->SetMarked(true);
	_ItemChanged();
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr)
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// The item's constructor linked the two, and its destructor deletes the submenu. Both
		// links are cut first, so a refused submenu stays with the caller.
		item->fSubmenu = nullptr;
		submenu->fSuperitem = nullptr;
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	// The caller owns the returned item and, with fSuper cleared, may add it to another menu.
	item->fSuper = nullptr;
	_ItemChanged();
	return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	return RemoveItem(IndexOf(item)) != nullptr;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	// The whole range must fit, or nothing is removed.
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		// The index stays the same because the later items move up into the gap.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	return index >= 0 && index < CountItems() ? fItems[index] : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : (int32)(it - fItems.begin());
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		if (strcmp(item->Label(), label) == 0)
			return item;
		// An item's submenu is searched before the items that follow it, so the first match in
		// reading order wins.
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		if (item->Message() != nullptr && item->Message()->what == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

int32 BMenu::FindMarkedIndex() const
{
	// Without a marked item the search is for null, which gives -1.
	return IndexOf(FindMarked());
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		// A failure does not stop the loop; the last one is returned.
		if (status != B_OK)
			result = status;
	}
	return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems)
		item->SetTarget(messenger);
	return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	// The item that opens this menu is drawn by the menu above, which must repaint as well.
	if (fSuperitem != nullptr && fSuperitem->Menu() != nullptr)
		fSuperitem->Menu()->_ItemChanged();
	_ItemChanged();
}

bool BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	// A disabled menu disables the menus below it, so the check climbs through the menus above.
	return fSuperitem == nullptr || fSuperitem->Menu() == nullptr ||
	       fSuperitem->Menu()->IsEnabled();
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	// A label that follows the mark relies on there being a single mark.
	if (!on)
		fLabelFromMarked = false;
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	if (on) {
		fRadioMode = true;
		// Marking the item again copies its label to the item above; both mode flags must be set
		// before this.
		if (BMenuItem* marked = FindMarked())
			marked->SetMarked(true);
	}
}

void BMenu::_InvokeItem(BMenuItem* item)
{
	if (item == nullptr || !item->IsEnabled())
		return;
	// The mark is set before the message goes out, so a receiver that looks for the marked item
	// finds the new one.
	if (fRadioMode)
		item->SetMarked(true);
	item->Invoke();
}

BMenuItem* BMenu::_FindShortcut(uint32 key, uint32 modifiers) const
{
	for (BMenuItem* item : fItems) {
		// The key is compared with the lowercase shortcut, so 'S' matches only a key given as 's'.
		// The modifiers must match exactly, including B_COMMAND_KEY, which SetShortcut() adds.
		if (item->fShortcut != 0 && (uint32)tolower((unsigned char)item->fShortcut) == key &&
		    item->fModifiers == modifiers && item->IsEnabled())
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->_FindShortcut(key, modifiers))
				return found;
		}
	}
	return nullptr;
}

BMenuBar* BMenu::_RootBar() const
{
	const BMenu* menu = this;
	while (menu->Supermenu() != nullptr)
		menu = menu->Supermenu();
	// The topmost menu need not be a bar; then the result is null.
	return dynamic_cast<BMenuBar*>(const_cast<BMenu*>(menu));
}
