/*
 * Keeps the open menu in the single record gOpen, guarded by gLock. Register() fills it and
 * Unregister() empties it; the closing calls only post a request, so IsOpen() stays true until the
 * menu window is unregistered. Intercept() turns input of other windows into messages for the
 * menu.
 */
#include "interface/MenuTracking.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include <mutex>

namespace wf::menu_tracking {
namespace {

struct OpenMenu
{
	BWindow* window = nullptr; // compared only
	BMessenger messenger;
	BWindow* ownerWindow = nullptr;
	const BView* ownerBar = nullptr;
};

std::mutex gLock;
OpenMenu gOpen;

} // namespace

void Register(BWindow* menuWindow, BWindow* ownerWindow, const BView* ownerBar)
{
	std::lock_guard<std::mutex> guard(gLock);
	// Registering the same window again must not close it.
	if (gOpen.window != nullptr && gOpen.window != menuWindow)
		gOpen.messenger.SendMessage(kMsgMenuClose);
	gOpen.window = menuWindow;
	gOpen.messenger = BMessenger(menuWindow);
	gOpen.ownerWindow = ownerWindow;
	gOpen.ownerBar = ownerBar;
}

void Unregister(BWindow* menuWindow)
{
	std::lock_guard<std::mutex> guard(gLock);
	// A replaced menu may unregister late and must not wipe the record of its successor.
	if (gOpen.window == menuWindow)
		gOpen = OpenMenu();
}

void CloseFor(const BView* bar)
{
	std::lock_guard<std::mutex> guard(gLock);
	if (gOpen.window != nullptr && gOpen.ownerBar == bar) {
		gOpen.messenger.SendMessage(kMsgMenuClose);
		// The bar is going: the menu must not report back to it.
		gOpen.ownerBar = nullptr;
	}
}

void CloseAll()
{
	std::lock_guard<std::mutex> guard(gLock);
	if (gOpen.window != nullptr)
		gOpen.messenger.SendMessage(kMsgMenuClose);
}

bool IsOpen()
{
	std::lock_guard<std::mutex> guard(gLock);
	return gOpen.window != nullptr;
}

bool Intercept(BWindow* window, BMessage* message)
{
	std::lock_guard<std::mutex> guard(gLock);
	// The menu's window handles its own input.
	if (gOpen.window == nullptr || gOpen.window == window)
		return false;

	BPoint where;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);
	switch (message->what) {
	case B_MOUSE_DOWN:
		// A press on the owning bar goes through, so that its MouseDown() can close the menu or
		// open another title.
		if (message->FindPoint("where", &where) == B_OK && window == gOpen.ownerWindow &&
		    gOpen.ownerBar != nullptr && window->FindView(where) == gOpen.ownerBar)
			return false;
		gOpen.messenger.SendMessage(kMsgMenuClose);
		return true;
	case B_MOUSE_MOVED:
	case B_MOUSE_UP: {
		// Plain hovering stays with the window under the pointer.
		if (message->what == B_MOUSE_MOVED && buttons == 0)
			return false;
		if (message->FindPoint("where", &where) != B_OK)
			return false;
		BMessage forward(kMsgMenuPointer);
		forward.AddInt32("what", (int32)message->what);
		// Screen coordinates are needed because the menu window has a different origin.
		forward.AddPoint("screen", window->ConvertToScreen(where));
		forward.AddInt32("buttons", buttons);
		gOpen.messenger.SendMessage(&forward);
		return true;
	}
	case B_KEY_DOWN: {
		const char* bytes = nullptr;
		// A key without readable bytes is still swallowed, though nothing is forwarded.
		if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
			return true;
		BMessage forward(kMsgMenuKey);
		forward.AddString("bytes", bytes);
		gOpen.messenger.SendMessage(&forward);
		return true;
	}
	case B_KEY_UP:
		// The press did not reach the window, so the release must not either.
		return true;
	default:
		return false;
	}
}

} // namespace wf::menu_tracking
