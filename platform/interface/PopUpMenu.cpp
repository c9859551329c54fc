/*
 * Opens a pop-up menu in a MenuWindow and either returns at once or waits for the choice. Both Go
 * overloads end in the second one, which fills the options from the calling thread and the pointer
 * state. An asynchronous Go leaves the result to the window; a synchronous one shares a
 * MenuOutcome with it and turns the chosen index back into an item.
 */
#include <PopUpMenu.h>

#include <MenuItem.h>
#include <Window.h>

#include "host/DisplayServer.h"
#include "interface/MenuWindow.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout), fAutoDestruct(false)
{
	SetRadioMode(radioMode);
	if (labelFromMarked)
		SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu()
{
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, BRect, bool async)
{
	return Go(where, deliversMessage, openAnyway, async);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
	float x, y;
	uint32 buttons = 0;
	wf::DisplayServer::Get()->GetPointer(&x, &y, &buttons);
	// Null when the calling thread is not a window's; then items without a target get no default
	// one, and the wait below uses the condition variable.
	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));

	wf::MenuWindow::Options options;
	options.ownerWindow = caller;
	options.deliver = deliversMessage;
	options.buttonHeld = buttons != 0;
	if (caller != nullptr)
		options.defaultTarget = BMessenger(caller);

	// Without openAnyway, the menu opens only while a mouse button is down.
	bool open = openAnyway || buttons != 0;
	if (async) {
		options.adopt = fAutoDestruct ? this : nullptr;
		// If no window opened, nobody else will delete an auto-destructing menu, so it deletes
		// itself here. No member may be touched afterwards.
		if (!open || wf::MenuWindow::Open(this, where, options) == nullptr) {
			if (fAutoDestruct)
				delete this;
		}
		return nullptr;
	}

	if (!open)
		return nullptr;
	auto outcome = std::make_shared<wf::MenuOutcome>();
	options.outcome = outcome;
	if (wf::MenuWindow::Open(this, where, options) == nullptr)
		return nullptr;
	auto done = [&outcome] {
		std::lock_guard<std::mutex> guard(outcome->lock);
		return outcome->done;
	};
	if (caller != nullptr) {
		// The caller's window goes on drawing, and its pointer input reaches the menu.
		caller->_WaitWhile(done, true);
	} else {
		std::unique_lock<std::mutex> guard(outcome->lock);
		// The predicate covers a menu that closed before the wait began, as well as spurious
		// wakeups.
		outcome->changed.wait(guard, [&outcome] { return outcome->done; });
	}
	// A menu closed without a choice leaves chosen at -1, for which ItemAt gives null.
	BMenuItem* item = ItemAt(outcome->chosen);
	if (item != nullptr && IsRadioMode())
		item->SetMarked(true);
	return item;
}
