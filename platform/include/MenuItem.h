// BMenuItem: one entry of a BMenu: a label, a message to send when it is chosen, an optional
// Command-key shortcut, a check mark, an enabled state, or a submenu that opens from it.
// An item belongs to the menu it was added to (which deletes it); it owns its message and its
// submenu. Touch it only on the thread that owns its menu (the window of a menu bar, the
// caller of a pop-up menu's Go).
// Invoke sends a copy of the message, with "when" (int64), "source" (pointer) and "index"
// (int32) added, to the item's target; without a target, to the window of the menu bar the
// item is in. Disabled items and items without a message send nothing.
#ifndef WF_MENU_ITEM_H
#define WF_MENU_ITEM_H

#include <Message.h>
#include <Messenger.h>
#include <Rect.h>

#include <string>

class BMenu;
class BView;

namespace wf {
class MenuWindow;
}

class BMenuItem
{
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens submenu; its label is the submenu's name.
	BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	virtual ~BMenuItem();

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetEnabled(bool enabled);
	// False also when a menu above it is disabled.
	bool IsEnabled() const;
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	// The Command key is always part of a shortcut; modifiers may add Shift, Control, Option.
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;

	BMenu* Submenu() const { return fSubmenu; }
	BMenu* Menu() const { return fSuper; }
	// In the menu's coordinates; valid once the menu has been laid out.
	BRect Frame() const { return fFrame; }

	BMessage* Message() const { return fMessage; }
	void SetMessage(BMessage* message);
	uint32 Command() const { return fMessage != nullptr ? fMessage->what : 0; }
	status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	status_t SetTarget(BMessenger messenger);
	BHandler* Target(BLooper** looper = nullptr) const;
	BMessenger Messenger() const { return fTarget; }

	// Sends message (or the item's own when null) as described above.
	virtual status_t Invoke(BMessage* message = nullptr);

	// The shortcut as the menu shows it ("Alt+K"), empty without one.
	std::string ShortcutLabel() const;

protected:
	virtual void GetContentSize(float* width, float* height);

private:
	friend class BMenu;
	friend class BMenuBar;
	friend class wf::MenuWindow;

	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

	// The messenger Invoke uses: the target, else the menu bar's window.
	BMessenger _ResolvedTarget() const;

	std::string fLabel;
	BMessage* fMessage;
	BMessenger fTarget;
	bool fHasTarget;
	char fShortcut;
	uint32 fModifiers;
	bool fMarked;
	bool fEnabled;
	BMenu* fSubmenu;
	BMenu* fSuper;
	BRect fFrame;
};

#endif
