/*
 * Links windows to the display server and keeps the list of existing windows that other threads
 * search. Server events enter through DisplayEvent, which turns them into messages for the
 * window's own thread. Sync goes the same way and then waits: the window's thread updates its
 * pixels and calls SyncHandled with the cookie, which wakes the waiter. gWindowsLock guards the
 * window list and gSyncLock the waiting syncs.
 */
#include "WindowPort.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "interface/DisplayHooks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace wf {

namespace {

std::mutex gWindowsLock;
std::vector<BWindow*> gWindows;

// Shared by the waiter and the answering thread, so it outlives a waiter that gives up while the
// answer is being given.
struct SyncState
{
	std::mutex lock;
	std::condition_variable condition;
	bool done = false;
};

// Syncs in flight, by cookie. A window that quits drops its queued syncs unanswered; their
// waiters see the window gone and take their entries back, so nothing is left behind.
std::mutex gSyncLock;
std::map<void*, std::shared_ptr<SyncState>> gSyncs;

bool IsListed(BWindow* window)
{
	std::lock_guard<std::mutex> lock(gWindowsLock);
	return std::find(gWindows.begin(), gWindows.end(), window) != gWindows.end();
}

} // namespace

WindowPort::WindowPort(BWindow* window, const DisplayWindowSettings& settings)
    : fWindow(window), fServer(DisplayServer::Get()), fId(-1)
{
	DisplayHooks::Installed(); // windows need the main loop to pump the server
	// The window joins the list only after the server has given it an id.
	fId = fServer->CreateWindow(this, settings);
	std::lock_guard<std::mutex> lock(gWindowsLock);
	gWindows.push_back(window);
}

WindowPort::~WindowPort()
{
	fServer->DestroyWindow(fId);
	std::lock_guard<std::mutex> lock(gWindowsLock);
	gWindows.erase(std::remove(gWindows.begin(), gWindows.end(), fWindow), gWindows.end());
}

void WindowPort::DisplayEvent(const DisplayInput& input)
{
	BMessage message;
	switch (input.kind) {
	case DisplayInput::kMouseDown:
	case DisplayInput::kMouseUp:
	case DisplayInput::kMouseMoved:
	case DisplayInput::kWheel:
		message.what = input.kind == DisplayInput::kMouseDown    ? B_MOUSE_DOWN
		               : input.kind == DisplayInput::kMouseUp    ? B_MOUSE_UP
		               : input.kind == DisplayInput::kMouseMoved ? B_MOUSE_MOVED
		                                                         : B_MOUSE_WHEEL_CHANGED;
		// Only the screen position: the window adds "where" when it handles the message.
		message.AddInt64("when", input.when);
		message.AddPoint("screen_where", BPoint(input.screenX, input.screenY));
		if (input.listenerOnly)
			message.AddBool(kFieldListenerOnly, true);
		message.AddInt32("buttons", (int32)input.buttons);
		message.AddInt32("modifiers", (int32)input.modifiers);
		if (input.kind == DisplayInput::kMouseDown)
			message.AddInt32("clicks", input.clicks);
		if (input.kind == DisplayInput::kWheel) {
			message.AddFloat("be:wheel_delta_x", input.wheelX);
			message.AddFloat("be:wheel_delta_y", input.wheelY);
		}
		break;
	case DisplayInput::kKeyDown:
	case DisplayInput::kKeyUp:
		message.what = input.kind == DisplayInput::kKeyDown ? B_KEY_DOWN : B_KEY_UP;
		message.AddInt64("when", input.when);
		message.AddInt32("modifiers", (int32)input.modifiers);
		message.AddInt32("key", input.key);
		message.AddInt32("raw_char", input.rawChar);
		message.AddString("bytes", input.bytes);
		// A character of two bytes gives two "byte" entries beside the one "bytes" string.
		for (size_t i = 0; input.bytes[i] != '\0'; i++)
			message.AddInt8("byte", (int8)input.bytes[i]);
		break;
	case DisplayInput::kCloseRequest:
		// Only a request: the window's QuitRequested hook decides.
		message.what = B_QUIT_REQUESTED;
		break;
	case DisplayInput::kActivated:
	case DisplayInput::kDeactivated:
		message.what = B_WINDOW_ACTIVATED;
		message.AddBool("active", input.kind == DisplayInput::kActivated);
		if (input.focusStaysHere)
			message.AddBool(kFieldFocusStaysHere, true);
		break;
	case DisplayInput::kMovedByUser:
		message.what = B_WINDOW_MOVED;
		message.AddPoint("where", BPoint(input.screenX, input.screenY));
		break;
	case DisplayInput::kResizedByUser:
		message.what = B_WINDOW_RESIZED;
		// Pixel counts become frame sizes, which are one less: 640 pixels give a width of 639.
		message.AddInt32("width", input.width - 1);
		message.AddInt32("height", input.height - 1);
		break;
	default:
		return;
	}
	// Posting rather than calling makes the window's hooks run on its own thread.
	fWindow->PostMessage(&message);
}

int32 WindowPort::CountWindows()
{
	std::lock_guard<std::mutex> lock(gWindowsLock);
	return (int32)gWindows.size();
}

BWindow* WindowPort::WindowAt(int32 index)
{
	std::lock_guard<std::mutex> lock(gWindowsLock);
	if (index < 0 || index >= (int32)gWindows.size())
		return nullptr;
	// The list lock ends with the return, so the caller has to know by other means that the window
	// still exists.
	return gWindows[index];
}

int32 WindowPort::IdOf(BWindow* window)
{
	return window != nullptr && window->fPort != nullptr ? window->fPort->fId : -1;
}

BWindow* WindowPort::FindByTitle(const char* title)
{
	// Takes the list lock first and then each window's fFrameLock, which guards the title. The
	// match is exact, the window listed earliest wins, and title must not be null.
	std::lock_guard<std::mutex> lock(gWindowsLock);
	for (BWindow* window : gWindows) {
		std::lock_guard<std::mutex> frameLock(window->fFrameLock);
		if (window->fTitle == title)
			return window;
	}
	return nullptr;
}

// Returns true only if the window answered in time. Calling it on the window's own thread cannot
// succeed, since that thread would be waiting for itself.
bool WindowPort::Sync(BWindow* window, bigtime_t timeout)
{
	auto state = std::make_shared<SyncState>();
	void* cookie = state.get();
	{
		std::lock_guard<std::mutex> lock(gSyncLock);
		// Registered before the message is sent, so that even an immediate answer finds its entry.
		gSyncs[cookie] = state;
	}
	auto forget = [cookie] {
		std::lock_guard<std::mutex> lock(gSyncLock);
		gSyncs.erase(cookie);
	};
	BMessage message(kMsgWindowSync);
	message.AddPointer("cookie", cookie);
	// Through a messenger: the window may quit at any moment. It is made while the window
	// is still listed (it leaves the list in its destructor, under the list's lock), so a
	// window that went away already is never touched.
	BMessenger messenger;
	{
		std::lock_guard<std::mutex> lock(gWindowsLock);
		if (std::find(gWindows.begin(), gWindows.end(), window) != gWindows.end())
			messenger = BMessenger(nullptr, window);
	}
	// If the window was not listed, the messenger is still unset, sending fails, and the entry is
	// taken back.
	if (messenger.SendMessage(&message) != B_OK) {
		forget();
		return false;
	}
	// A window that quits meanwhile never answers: look for it now and then.
	bigtime_t limit = system_time() + timeout;
	bool done = false;
	while (true) {
		{
			std::unique_lock<std::mutex> lock(state->lock);
			// Testing the flag as well as waiting catches an answer that came before the wait
			// began. Each round lasts at most 5 ms before the time limit and the window list are
			// checked.
			done = state->condition.wait_for(lock, std::chrono::milliseconds(5),
			                                 [&] { return state->done; });
		}
		if (done || system_time() > limit || !IsListed(window))
			break;
	}
	forget();
	return done;
}

bool WindowPort::CopyPixels(BWindow* window, std::vector<uint32>* pixels, int32* width,
                            int32* height)
{
	if (!window->Lock())
		return false;
	*width = window->fBufferWidth;
	*height = window->fBufferHeight;
	pixels->resize((size_t)*width * *height);
	// A buffer that was never drawn into holds no defined pixels, so it is whitened before
	// copying. Nothing is redrawn here: pending changes show up only after an update, which Sync
	// can bring about.
	window->_WhitenNewBuffer();
	memcpy(pixels->data(), window->fBuffer.get(), pixels->size() * 4);
	window->Unlock();
	return true;
}

void WindowPort::SyncHandled(void* cookie)
{
	std::shared_ptr<SyncState> state;
	{
		std::lock_guard<std::mutex> lock(gSyncLock);
		// The cookie serves only as a key and is never followed as a pointer, because the waiter
		// may have given up and freed its state. An unknown cookie is ignored.
		auto it = gSyncs.find(cookie);
		if (it == gSyncs.end())
			return;
		state = it->second;
	}
	{
		std::lock_guard<std::mutex> lock(state->lock);
		state->done = true;
	}
	state->condition.notify_all();
}

} // namespace wf
