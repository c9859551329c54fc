/*
 * Keeps the program's windows, pointer state and focus, and routes input to the windows' clients.
 * Calls such as MoveWindow take fLock, update the window's record and then tell the subclass
 * through _Created, _Changed or _Destroyed, still under the lock. Input comes the other way:
 * _Pointer, _Key and _WindowEvent update the same state and call DisplayEvent, taking no lock
 * themselves. HideWindow and DestroyWindow can also reach DisplayEvent while holding fLock, so a
 * client must not call the locking methods from there.
 */
#include "DisplayServer.h"

#include "DisplayHeadless.h"
#include "DisplaySdl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace wf {

namespace {

std::mutex gServerLock;
// Not destroyed at exit: a window thread may still be closing its window while the
// process ends. Install deletes the server it replaces.
DisplayServer* gServer = nullptr;

// WF_DISPLAY decides when it is "headless" or "sdl"; with another value, or none, the screen is
// looked for in DISPLAY and WAYLAND_DISPLAY, where an empty string counts as unset.
bool WantsHeadless()
{
	const char* choice = getenv("WF_DISPLAY");
	if (choice != nullptr && strcmp(choice, "headless") == 0)
		return true;
	if (choice != nullptr && strcmp(choice, "sdl") == 0)
		return false;
	const char* x11 = getenv("DISPLAY");
	const char* wayland = getenv("WAYLAND_DISPLAY");
	return (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
}

} // namespace

DisplayServer* DisplayServer::Get()
{
	// Held while the server is being built, so two threads asking first at once get the same one.
	// A server's constructor must therefore not call Get().
	std::lock_guard<std::mutex> lock(gServerLock);
	if (!gServer) {
		if (!WantsHeadless()) {
			// The unique_ptr destroys an SDL server that failed to start; only a working one is
			// released into gServer. This holds for WF_DISPLAY=sdl too, which can still end up
			// headless.
			auto sdl = std::make_unique<DisplaySdl>();
			if (sdl->InitCheck() == B_OK)
				gServer = sdl.release();
		}
		// No usable display: a virtual screen keeps the program working without output.
		if (!gServer)
			gServer = new DisplayHeadless();
	}
	return gServer;
}

// Takes ownership of server. Null makes the next Get() choose one anew, and pointers from earlier
// Get() calls dangle once the old server is deleted.
void DisplayServer::Install(DisplayServer* server)
{
	std::lock_guard<std::mutex> lock(gServerLock);
	// Without this, installing the current server again would delete it and keep the dangling
	// pointer.
	if (server == gServer)
		return;
	delete gServer;
	gServer = server;
}

DisplayServer::DisplayServer()
{
}

DisplayServer::~DisplayServer()
{
}

int32 DisplayServer::CreateWindow(DisplayClient* client, const DisplayWindowSettings& settings)
{
	std::lock_guard<std::mutex> lock(fLock);
	int32 id = fNextId++;
	Record& record = fWindows[id];
	record.client = client;
	record.settings = settings;
	record.settings.width = std::max<int32>(settings.width, 1);
	record.settings.height = std::max<int32>(settings.height, 1);
	_Created(id, record);
	return id;
}

void DisplayServer::DestroyWindow(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	// The record goes first, so the focus change that _UnlockFocus may deliver below no longer
	// finds this window's client.
	if (fWindows.erase(id) == 0)
		return;
	if (fGrabWindow == id)
		fGrabWindow = -1;
	if (fFocusWindow == id)
		fFocusWindow = -1;
	if (fFocusLock == id)
		_UnlockFocus();
	_Destroyed(id);
}

void DisplayServer::ShowWindow(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	it->second.visible = true;
	// Showing a window also raises it: _WindowAt prefers the highest stacking number.
	it->second.stacking = fNextStacking++;
	_Changed(id, it->second, kShow);
}

void DisplayServer::HideWindow(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	it->second.visible = false;
	// A hidden window must not go on receiving the pointer, nor hold back focus changes until a
	// release.
	if (fGrabWindow == id)
		fGrabWindow = -1;
	if (fFocusLock == id)
		_UnlockFocus();
	_Changed(id, it->second, kHide);
}

void DisplayServer::MoveWindow(int32 id, int32 left, int32 top)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	it->second.settings.left = left;
	it->second.settings.top = top;
	_Changed(id, it->second, kMove);
}

void DisplayServer::ResizeWindow(int32 id, int32 width, int32 height)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	it->second.settings.width = std::max<int32>(width, 1);
	it->second.settings.height = std::max<int32>(height, 1);
	_Changed(id, it->second, kResize);
}

void DisplayServer::SetSizeLimits(int32 id, int32 minWidth, int32 minHeight, int32 maxWidth,
                                  int32 maxHeight)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	DisplayWindowSettings& s = it->second.settings;
	s.minWidth = std::max<int32>(minWidth, 1);
	s.minHeight = std::max<int32>(minHeight, 1);
	// The minimum wins over a smaller maximum: limits of 200 and 100 become 200 and 200. The
	// window's present size is left as it is.
	s.maxWidth = std::max(maxWidth, s.minWidth);
	s.maxHeight = std::max(maxHeight, s.minHeight);
	_Changed(id, it->second, kSizeLimits);
}

void DisplayServer::SetTitle(int32 id, const char* title)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	it->second.settings.title = title != nullptr ? title : "";
	_Changed(id, it->second, kTitle);
}

void DisplayServer::MinimizeWindow(int32 id, bool minimize)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	it->second.minimized = minimize;
	_Changed(id, it->second, kMinimize);
}

void DisplayServer::ActivateWindow(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	// Only raises the window in the record; fFocusWindow is not touched here.
	it->second.stacking = fNextStacking++;
	_Changed(id, it->second, kActivate);
}

void DisplayServer::SetClipboardText(const char* text)
{
	std::lock_guard<std::mutex> lock(fLock);
	fClipboard = text != nullptr ? text : "";
}

std::string DisplayServer::ClipboardText()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fClipboard;
}

void DisplayServer::GetPointer(float* x, float* y, uint32* buttons)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (x != nullptr)
		*x = fPointerX;
	if (y != nullptr)
		*y = fPointerY;
	if (buttons != nullptr)
		*buttons = fButtons;
}

uint32 DisplayServer::Modifiers()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fModifiers;
}

// Takes effect only while a button is down and this window has the grab. The lock ends when the
// last button is released, or when the window is hidden or destroyed.
void DisplayServer::LockFocus(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fButtons != 0 && fGrabWindow == id)
		fFocusLock = id;
}

void DisplayServer::ListenToPointer(int32 id, bool listen)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it != fWindows.end())
		it->second.pointerListener = listen;
}

void DisplayServer::_UnlockFocus()
{
	if (fFocusLock < 0)
		return;
	// Cleared before _SetFocus, which would otherwise see the lock and put the change off again.
	fFocusLock = -1;
	if (fFocusWaiting) {
		fFocusWaiting = false;
		_SetFocus(fWaitingFocus);
	}
}

void DisplayServer::_SetFocus(int32 window)
{
	// Only the latest change is remembered during a lock, so windows focused in between hear
	// nothing.
	if (fFocusLock >= 0) {
		fFocusWaiting = true;
		fWaitingFocus = window;
		return;
	}
	if (window == fFocusWindow)
		return;
	DisplayInput input;
	// Looked up before fFocusWindow is overwritten. The old window hears first, and focusStaysHere
	// tells it whether the focus goes to another window of this server; an id without a record,
	// such as -1, means it does not.
	auto old = fWindows.find(fFocusWindow);
	fFocusWindow = window;
	auto now = fWindows.find(window);
	if (old != fWindows.end()) {
		input.kind = DisplayInput::kDeactivated;
		input.focusStaysHere = now != fWindows.end();
		old->second.client->DisplayEvent(input);
		input.focusStaysHere = false;
	}
	if (now != fWindows.end()) {
		input.kind = DisplayInput::kActivated;
		now->second.client->DisplayEvent(input);
	}
}

int32 DisplayServer::_WindowAt(float screenX, float screenY)
{
	int32 found = -1;
	uint64 best = 0;
	for (auto& [id, record] : fWindows) {
		const DisplayWindowSettings& s = record.settings;
		if (!record.visible || record.minimized)
			continue;
		// Right and bottom edges are outside: a window at left 10 of width 100 takes x = 109.5 but
		// not 110.
		if (screenX < s.left || screenY < s.top || screenX >= s.left + s.width ||
		    screenY >= s.top + s.height)
			continue;
		if (found < 0 || record.stacking > best) {
			found = id;
			best = record.stacking;
		}
	}
	return found;
}

void DisplayServer::_Pointer(int32 kind, int32 window, float screenX, float screenY, uint32 buttons,
                             bigtime_t when, float wheelX, float wheelY)
{
	// The buttons that have just gone down, taken before fButtons is replaced: 1 held and 3
	// reported gives 2.
	uint32 pressed = buttons & ~fButtons;
	fPointerX = screenX;
	fPointerY = screenY;
	fButtons = buttons;

	// While a button is held, the window that took the press keeps the pointer, also
	// outside its frame.
	int32 target = fGrabWindow >= 0 ? fGrabWindow : window;
	if (kind == DisplayInput::kMouseDown && fGrabWindow < 0)
		fGrabWindow = window;
	// The target was chosen above, so the window that took the press still gets this release
	// although the grab ends here. Releasing one of two held buttons keeps the grab.
	bool released = kind == DisplayInput::kMouseUp && buttons == 0;
	if (released)
		fGrabWindow = -1;

	DisplayInput input;
	input.kind = kind;
	input.screenX = screenX;
	input.screenY = screenY;
	input.buttons = buttons;
	input.modifiers = fModifiers;
	input.when = when;
	input.wheelX = wheelX;
	input.wheelY = wheelY;

	auto it = fWindows.find(target);
	if (it != fWindows.end()) {
		if (kind == DisplayInput::kMouseDown) {
			bool again = fClicks > 0 && pressed == fLastClickButtons &&
			             when - fLastClickTime <= kDoubleClickSpeed &&
			             std::fabs(screenX - fLastClickX) <= kDoubleClickSlop &&
			             std::fabs(screenY - fLastClickY) <= kDoubleClickSlop;
			// Time and distance are measured from the previous press, not the first, so a quick
			// series counts 1, 2, 3 and on. Another button starts again at 1.
			fClicks = again ? fClicks + 1 : 1;
			fLastClickTime = when;
			fLastClickButtons = pressed;
			fLastClickX = screenX;
			fLastClickY = screenY;
			input.clicks = fClicks;
			if (fFocusWindow != target && fFocusLock < 0) {
				fFocusWindow = target;
				it->second.stacking = fNextStacking++;
			}
		}
		it->second.client->DisplayEvent(input);
	}
	// Listeners hear of the pointer wherever it is; the target is skipped because it has had the
	// event already.
	input.listenerOnly = true;
	for (auto& [id, record] : fWindows) {
		if (record.pointerListener && record.visible && id != target)
			record.client->DisplayEvent(input);
	}
	// Comes after delivery, so the clients see the release before the focus change that waited for
	// it.
	if (released)
		_UnlockFocus();
}

void DisplayServer::_Key(int32 kind, int32 window, int32 key, int32 rawChar, const char* bytes,
                         uint32 modifiers, bigtime_t when)
{
	fModifiers = modifiers;
	// A focus lock outranks the window the event names, and fFocusWindow serves only when neither
	// is given. With the lock on 3, a key for window 5 goes to 3.
	int32 target = fFocusLock >= 0 ? fFocusLock : window >= 0 ? window : fFocusWindow;
	auto it = fWindows.find(target);
	if (it == fWindows.end())
		return;
	DisplayInput input;
	input.kind = kind;
	input.key = key;
	input.rawChar = rawChar;
	input.modifiers = modifiers;
	input.when = when;
	input.screenX = fPointerX;
	input.screenY = fPointerY;
	input.buttons = fButtons;
	if (bytes != nullptr)
		strncpy(input.bytes, bytes, sizeof(input.bytes) - 1);
	it->second.client->DisplayEvent(input);
}

// Brings the record in line with what has already happened on the screen, so it does not call
// _Changed, which would ask the subclass for the same change again.
void DisplayServer::_WindowEvent(int32 window, const DisplayInput& input)
{
	auto it = fWindows.find(window);
	if (it == fWindows.end())
		return;
	bool activation =
	    input.kind == DisplayInput::kActivated || input.kind == DisplayInput::kDeactivated;
	if (activation && fFocusLock >= 0) {
		// The window manager moved the focus during a press that locks it: the windows hear
		// of it after the release.
		int32 focus = fFocusWaiting ? fWaitingFocus : fFocusWindow;
		// A deactivation counts only for the window due to have the focus. With 3 locked,
		// activating 5 and then deactivating 3 leaves 5 waiting; in the other order -1 waits
		// first, then 5.
		if (input.kind == DisplayInput::kActivated || window == focus) {
			fFocusWaiting = true;
			fWaitingFocus = input.kind == DisplayInput::kActivated ? window : -1;
		}
		return;
	}
	if (input.kind == DisplayInput::kActivated)
		fFocusWindow = window;
	else if (input.kind == DisplayInput::kDeactivated && fFocusWindow == window)
		fFocusWindow = -1;
	else if (input.kind == DisplayInput::kMovedByUser) {
		// For this kind of event screenX and screenY carry the window's new left-top corner, not
		// the pointer.
		it->second.settings.left = (int32)input.screenX;
		it->second.settings.top = (int32)input.screenY;
	} else if (input.kind == DisplayInput::kResizedByUser) {
		it->second.settings.width = input.width;
		it->second.settings.height = input.height;
	}
	it->second.client->DisplayEvent(input);
}

} // namespace wf
