// BMenu: a list of BMenuItems, laid out in a column (a menu that opens) or a row (a menu bar).
// The menu owns its items. A menu that hangs from an item or a pop-up opens in a borderless
// window of its own, placed inside the screen; it closes when an item is chosen, on Escape,
// or on a click outside it. What that window shows is a copy of the items taken when it
// opens, so the menu itself stays with the thread that owns it (see BMenuItem).
// In radio mode choosing an item marks it and unmarks the others; with the label taken from
// the marked item, the item the menu hangs from shows the marked item's label.
#ifndef WF_MENU_H
#define WF_MENU_H

#include <Messenger.h>
#include <View.h>

#include <vector>

class BMenuItem;
class BMenuBar;

enum menu_layout
{
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX,
};

class BMenu : public BView
{
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	~BMenu() override;

	void Draw(BRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;
	void AttachedToWindow() override;

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// Removes without deleting; the caller owns the result.
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItem(BMenuItem* item);
	// Removes and deletes.
	bool RemoveItems(int32 index, int32 count, bool deleteItems = true);

	int32 CountItems() const { return (int32)fItems.size(); }
	BMenuItem* ItemAt(int32 index) const;
	int32 IndexOf(const BMenuItem* item) const;
	// Searches this menu and its submenus, depth first.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;
	int32 FindMarkedIndex() const;
	BMenu* SubmenuAt(int32 index) const;
	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;

	// Sets the target of every item (not of the submenus' items).
	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger messenger);

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	// Turning it on also turns on radio mode.
	void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }

	menu_layout Layout() const { return fLayout; }

protected:
	// Lays the items out from (0, 0) and returns the size they take (as BRect widths).
	void _LayoutItems(float* width, float* height);
	// Chooses an item: radio marks, the label from the marked item, then Invoke.
	void _InvokeItem(BMenuItem* item);
	// The item whose Command-key shortcut is key with modifiers, enabled, in this menu or
	// a submenu; null when none.
	BMenuItem* _FindShortcut(uint32 key, uint32 modifiers) const;
	// The menu bar at the top of this menu's chain, or null.
	BMenuBar* _RootBar() const;
	void _ItemChanged();

	static constexpr float kRowHeight = 20;

private:
	friend class BMenuItem;
	friend class BMenuBar;
	friend class BPopUpMenu;
	friend class BWindow;

	std::vector<BMenuItem*> fItems;
	menu_layout fLayout;
	BMenuItem* fSuperitem;
	bool fEnabled;
	bool fRadioMode;
	bool fLabelFromMarked;
};

#endif
