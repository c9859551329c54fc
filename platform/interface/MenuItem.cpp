/*
 * Holds one menu entry with its label, message, shortcut, mark and optional submenu, linked up to
 * its menu through fSuper. Setters that alter what is drawn tell that menu through _ItemChanged().
 * Invoke() finds the target, either the item's own or the window of the menu bar at the root, and
 * sends it a copy of the message.
 */
#include <MenuItem.h>

#include <Menu.h>
#include <MenuBar.h>
#include <OS.h>
#include <Window.h>

#include <cctype>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : fLabel(label != nullptr ? label : ""), fMessage(message), fHasTarget(false), fShortcut(0),
      fModifiers(0), fMarked(false), fEnabled(true), fSubmenu(nullptr), fSuper(nullptr)
{
	if (shortcut != 0)
		SetShortcut(shortcut, modifiers);
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : fLabel(submenu != nullptr && submenu->Name() != nullptr ? submenu->Name() : ""),
      fMessage(message), fHasTarget(false), fShortcut(0), fModifiers(0), fMarked(false),
      fEnabled(true), fSubmenu(submenu), fSuper(nullptr)
{
	if (fSubmenu == nullptr)
		return;
	// This link lets the submenu find its parent menu and update this item's label.
	fSubmenu->fSuperitem = this;
	BMenuItem* marked = fSubmenu->FindMarked();
	if (fSubmenu->fLabelFromMarked && marked != nullptr)
		fLabel = marked->Label();
}

BMenuItem::~BMenuItem()
{
	// The item owns both its message and its submenu; a caller that wants to keep the submenu must
	// clear fSubmenu first.
	delete fMessage;
	delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	if (fSuper != nullptr)
		fSuper->_ItemChanged();
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	if (fSuper != nullptr)
		fSuper->_ItemChanged();
}

bool BMenuItem::IsEnabled() const
{
	if (!fEnabled)
		return false;
	// Only the submenu's own flag is read, since its IsEnabled() would climb back to the menu
	// checked below.
	if (fSubmenu != nullptr && !fSubmenu->fEnabled)
		return false;
	return fSuper == nullptr || fSuper->IsEnabled();
}

void BMenuItem::SetMarked(bool marked)
{
	if (marked && fSuper != nullptr && fSuper->fRadioMode) {
		// One marked item at a time.
		for (BMenuItem* other : fSuper->fItems) {
			// The flag is written directly, as SetMarked() would lay out and repaint the menu once
			// per item.
			if (other != this)
				other->fMarked = false;
		}
		if (fSuper->fLabelFromMarked && fSuper->fSuperitem != nullptr)
			fSuper->fSuperitem->SetLabel(Label());
	}
	// Clearing the mark touches no other item, so a radio menu can end up with none marked.
	fMarked = marked;
	if (fSuper != nullptr)
		fSuper->_ItemChanged();
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	// The command key is part of any shortcut, whether or not the caller passes it; clearing the
	// shortcut clears the modifiers too.
	fModifiers = shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0;
	if (fSuper != nullptr)
		fSuper->_ItemChanged();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

std::string BMenuItem::ShortcutLabel() const
{
	if (fShortcut == 0)
		return std::string();
	// Alt is the command key here, Ctrl the control key, the Windows key the option key.
	std::string label;
	if ((fModifiers & B_SHIFT_KEY) != 0)
		label += "Shift+";
	if ((fModifiers & B_CONTROL_KEY) != 0)
		label += "Ctrl+";
	if ((fModifiers & B_OPTION_KEY) != 0)
		label += "Win+";
	// No test is needed, since SetShortcut() adds the command key: 's' with B_SHIFT_KEY reads
	// "Shift+Alt+S".
	label += "Alt+";
	label += (char)toupper((unsigned char)fShortcut);
	return label;
}

void BMenuItem::SetMessage(BMessage* message)
{
	// Setting the same message again must not delete it, as it would then be stored as a dangling
	// pointer.
	if (message == fMessage)
		return;
	delete fMessage;
	fMessage = message;
}

status_t BMenuItem::SetTarget(const BHandler* handler, const BLooper* looper)
{
	status_t result = B_OK;
	fTarget = BMessenger(handler, looper, &result);
	// After a failed call the item counts as having no target of its own, so the bar's window is
	// used instead.
	fHasTarget = result == B_OK;
	return result;
}

status_t BMenuItem::SetTarget(BMessenger messenger)
{
	fTarget = messenger;
	fHasTarget = true;
	return B_OK;
}

BHandler* BMenuItem::Target(BLooper** looper) const
{
	return _ResolvedTarget().Target(looper);
}

BMessenger BMenuItem::_ResolvedTarget() const
{
	if (fHasTarget)
		return fTarget;
	// The bar is looked up at each use, so the target follows the menu when it moves. A menu tree
	// without a bar in a window yields an invalid messenger, and Invoke() returns B_BAD_VALUE.
	BMenuBar* bar = fSuper != nullptr ? fSuper->_RootBar() : nullptr;
	if (bar != nullptr && bar->Window() != nullptr)
		return BMessenger(bar->Window());
	return BMessenger();
}

status_t BMenuItem::Invoke(BMessage* message)
{
	if (!IsEnabled())
		return B_ERROR;
	// A message passed in takes precedence over the item's own for this one call.
	BMessage* source = message != nullptr ? message : fMessage;
	if (source == nullptr)
		return B_BAD_VALUE;
	BMessenger target = _ResolvedTarget();
	if (!target.IsValid())
		return B_BAD_VALUE;
	// Working on a copy keeps the added fields from piling up in the stored message.
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	// An item outside a menu reports index -1.
	copy.AddInt32("index", fSuper != nullptr ? fSuper->IndexOf(this) : -1);
	return target.SendMessage(&copy);
}

void BMenuItem::GetContentSize(float* width, float* height)
{
	*width = be_plain_font->StringWidth(Label());
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	*height = metrics.ascent + metrics.descent;
}
