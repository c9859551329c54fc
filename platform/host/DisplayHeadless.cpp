/*
 * Simulates a screen in memory. Injected input is stamped with a time, turned into screen
 * coordinates where needed and passed to the base class's _Pointer, _Key and _WindowEvent, while
 * Present only counts calls per window. Window records, present counts and the wake flag are
 * shared between threads under fLock. Pump sleeps on a condition variable until Wake sets the flag
 * or the time runs out.
 */
#include "DisplayHeadless.h"

#include <OS.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace wf {

DisplayHeadless::DisplayHeadless(int32 width, int32 height) : fWidth(width), fHeight(height)
{
	// One non-positive dimension discards both. WF_HEADLESS_SCREEN=800x600 gives that size; text
	// that does not parse, or a side outside 1 to 16384, leaves 1920 × 1080.
	if (fWidth <= 0 || fHeight <= 0) {
		fWidth = 1920;
		fHeight = 1080;
		const char* size = getenv("WF_HEADLESS_SCREEN");
		int w = 0, h = 0;
		if (size != nullptr && sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 &&
		    h <= 16384) {
			fWidth = w;
			fHeight = h;
		}
	}
}

DisplayHeadless::~DisplayHeadless()
{
}

void DisplayHeadless::Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width,
                              int32 height, int32 left, int32 top, int32 right, int32 bottom)
{
	std::lock_guard<std::mutex> lock(fLock);
	// The pixels are ignored. An id without an entry is not counted, so a late present cannot
	// bring back a destroyed window's count.
	auto it = fPresents.find(id);
	if (it != fPresents.end())
		it->second++;
}

void DisplayHeadless::GetScreenFrame(int32* left, int32* top, int32* width, int32* height)
{
	*left = 0;
	*top = 0;
	*width = fWidth;
	*height = fHeight;
}

void DisplayHeadless::Pump(bigtime_t timeout)
{
	// The predicate checks fWoken before sleeping, so a Wake() that came before this call makes it
	// return at once, and a spurious wake-up does not end the wait.
	std::unique_lock<std::mutex> lock(fLock);
	// Beyond a day is "until woken" (and would overflow the clock arithmetic).
	if (timeout < 0 || timeout > 86400000000LL)
		fWakeCondition.wait(lock, [this] { return fWoken; });
	else
		fWakeCondition.wait_for(lock, std::chrono::microseconds(timeout),
		                        [this] { return fWoken; });
	// Cleared under the same lock: any number of Wake() calls before this point count as one.
	fWoken = false;
}

void DisplayHeadless::Wake()
{
	{
		// Setting the flag under the lock keeps it from slipping in between Pump's check and its
		// sleep, where the notification would be lost.
		std::lock_guard<std::mutex> lock(fLock);
		fWoken = true;
	}
	fWakeCondition.notify_all();
}

void DisplayHeadless::InjectMouse(int32 id, int32 kind, float x, float y, uint32 buttons,
                                  bigtime_t when)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	// Only a press that starts a grab moves the focus; a second button pressed while a window
	// holds the pointer leaves it alone.
	if (kind == DisplayInput::kMouseDown && fGrabWindow < 0)
		_SetFocus(id);
	// Window to screen: with the window's left at 100, an x of 5 becomes 105.
	float screenX = it->second.settings.left + x;
	float screenY = it->second.settings.top + y;
	_Pointer(kind, id, screenX, screenY, buttons, when < 0 ? system_time() : when);
}

void DisplayHeadless::InjectScreenMouse(int32 kind, float screenX, float screenY, uint32 buttons,
                                        bigtime_t when)
{
	std::lock_guard<std::mutex> lock(fLock);
	// The id may be negative when no window is there; the focus then stays, but the pointer event
	// still goes on to _Pointer.
	int32 id = _WindowAt(screenX, screenY);
	if (kind == DisplayInput::kMouseDown && fGrabWindow < 0 && id >= 0)
		_SetFocus(id);
	_Pointer(kind, id, screenX, screenY, buttons, when < 0 ? system_time() : when);
}

void DisplayHeadless::InjectWheel(int32 id, float deltaX, float deltaY, bigtime_t when)
{
	std::lock_guard<std::mutex> lock(fLock);
	// A wheel event has no position of its own: it takes the pointer's last position and held
	// buttons.
	_Pointer(DisplayInput::kWheel, id, fPointerX, fPointerY, fButtons,
	         when < 0 ? system_time() : when, deltaX, deltaY);
}

void DisplayHeadless::InjectKey(int32 id, int32 kind, int32 key, int32 rawChar, const char* bytes,
                                uint32 modifiers, bigtime_t when)
{
	std::lock_guard<std::mutex> lock(fLock);
	_Key(kind, id, key, rawChar, bytes, modifiers, when < 0 ? system_time() : when);
}

void DisplayHeadless::InjectCloseRequest(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	DisplayInput input;
	input.kind = DisplayInput::kCloseRequest;
	input.when = system_time();
	_WindowEvent(id, input);
}

void DisplayHeadless::InjectFrameChange(int32 id, int32 left, int32 top, int32 width, int32 height)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	// Held to the window's size limits, as a window manager holds a resize by the user.
	const DisplayWindowSettings& s = it->second.settings;
	// Clamping comes before the comparison below: with a maximum of 400, asking for 500 on a
	// window already 400 wide reports no resize.
	width = std::clamp(width, s.minWidth, s.maxWidth);
	height = std::clamp(height, s.minHeight, s.maxHeight);
	DisplayInput input;
	input.when = system_time();
	// A change of both position and size goes out as two events, the move first; a frame that
	// stays the same sends none.
	if (left != it->second.settings.left || top != it->second.settings.top) {
		input.kind = DisplayInput::kMovedByUser;
		input.screenX = (float)left;
		input.screenY = (float)top;
		_WindowEvent(id, input);
	}
	if (width != it->second.settings.width || height != it->second.settings.height) {
		input.kind = DisplayInput::kResizedByUser;
		input.width = width;
		input.height = height;
		_WindowEvent(id, input);
	}
}

bool DisplayHeadless::GetWindowState(int32 id, DisplayWindowSettings* settings, bool* visible,
                                     bool* minimized)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return false;
	// Each output pointer may be null when the caller does not need that value.
	if (settings != nullptr)
		*settings = it->second.settings;
	if (visible != nullptr)
		*visible = it->second.visible;
	if (minimized != nullptr)
		*minimized = it->second.minimized;
	return true;
}

int32 DisplayHeadless::PresentCount(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fPresents.find(id);
	// 0 also stands for an unknown or destroyed window.
	return it != fPresents.end() ? it->second : 0;
}

void DisplayHeadless::_Created(int32 id, Record& record)
{
	// Takes no lock itself: the caller must hold fLock, which guards fPresents. The zero entry is
	// what lets Present start counting.
	fPresents[id] = 0;
}

void DisplayHeadless::_Destroyed(int32 id)
{
	fPresents.erase(id);
}

// Hiding the focused window leaves none focused (-1); hiding another changes nothing. Like the two
// hooks above, it relies on the caller's lock.
void DisplayHeadless::_Changed(int32 id, Record& record, int32 what)
{
	// A window that shows or is clicked first takes the keyboard, as a window manager does.
	if (what == kShow || what == kActivate)
		_SetFocus(id);
	else if (what == kHide && fFocusWindow == id)
		_SetFocus(-1);
}

} // namespace wf
