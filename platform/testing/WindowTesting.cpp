/*
 * Drives windows on the headless display from a test thread. Input helpers look up the installed
 * headless server, turn the window into its id and inject an event; those aimed at a given window,
 * except the close request, then wait until it is idle. Without a headless server they do nothing.
 * Finders and waiters poll the window list, and view lookups and coordinate conversions hold the
 * window's lock only for their own duration.
 */
#include "WindowTesting.h"

#include "PngFile.h"

#include <AppDefs.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include "host/DisplayHeadless.h"
#include "host/Utf8.h"
#include "interface/WindowPort.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace wf::testing {

namespace {

DisplayHeadless* gHeadless = nullptr;

void InjectPointer(BWindow* window, int32 kind, BPoint where, uint32 buttons, bigtime_t when)
{
	DisplayHeadless* headless = Headless();
	if (headless == nullptr || window == nullptr)
		return;
	headless->InjectMouse(WindowPort::IdOf(window), kind, where.x, where.y, buttons, when);
	WaitUntilIdle(window);
}

} // namespace

DisplayHeadless* UseHeadlessDisplay(int32 width, int32 height)
{
	gHeadless = new DisplayHeadless(width, height);
	DisplayServer::Install(gHeadless);
	return gHeadless;
}

DisplayHeadless* Headless()
{
	// Comparing with the installed server means a pointer kept from an earlier UseHeadlessDisplay
	// is not handed out once another server has replaced it.
	return DisplayServer::Get() == gHeadless ? gHeadless : nullptr;
}

BWindow* FindWindow(const char* title)
{
	return title != nullptr ? WindowPort::FindByTitle(title) : nullptr;
}

BWindow* WaitForWindow(const char* title, bigtime_t timeout)
{
	bigtime_t limit = system_time() + timeout;
	while (true) {
		// The lookup comes before the time check, so even a timeout of 0 looks once.
		if (BWindow* window = FindWindow(title))
			return window;
		if (system_time() > limit)
			return nullptr;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

BView* FindView(BWindow* window, const char* name)
{
	if (window == nullptr || !window->Lock())
		return nullptr;
	// The lock covers the lookup only; the caller must make sure the view still exists when it
	// uses the pointer.
	BView* view = window->FindView(name);
	window->Unlock();
	return view;
}

BPoint WindowPointOf(BView* view, BPoint viewPoint)
{
	BWindow* window = view != nullptr ? view->Window() : nullptr;
	if (window == nullptr || !window->Lock())
		return viewPoint;
	// Going through screen coordinates covers a view at any nesting depth, with the offsets and
	// scrolling of its parents included.
	BPoint where = window->ConvertFromScreen(view->ConvertToScreen(viewPoint));
	window->Unlock();
	return where;
}

BPoint WindowPointOf(BView* view)
{
	BWindow* window = view != nullptr ? view->Window() : nullptr;
	if (window == nullptr || !window->Lock())
		return BPoint();
	BRect bounds = view->Bounds();
	// Rounded down to a whole pixel: bounds from 0 to 9 have their middle at 4.5 and give 4.
	BPoint centre(floorf((bounds.left + bounds.right) / 2),
	              floorf((bounds.top + bounds.bottom) / 2));
	window->Unlock();
	return WindowPointOf(view, centre);
}

bool ClickView(BWindow* window, const char* name, uint32 buttons)
{
	BView* view = FindView(window, name);
	if (view == nullptr)
		return false;
	Click(window, WindowPointOf(view), buttons);
	return true;
}

bool WaitUntilIdle(BWindow* window)
{
	return window != nullptr && WindowPort::Sync(window);
}

// Takes a bare pointer that may already be dangling, so nothing here may call into the window; on
// timeout it returns false.
bool WaitUntilGone(BWindow* window, bigtime_t timeout)
{
	bigtime_t limit = system_time() + timeout;
	while (true) {
		bool listed = false;
		for (int32 i = 0; i < WindowPort::CountWindows(); i++)
			listed |= WindowPort::WindowAt(i) == window;
		if (!listed)
			return true;
		if (system_time() > limit)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

void MouseDown(BWindow* window, BPoint where, uint32 buttons, bigtime_t when)
{
	InjectPointer(window, DisplayInput::kMouseDown, where, buttons, when);
}

void MouseMoved(BWindow* window, BPoint where, uint32 buttons, bigtime_t when)
{
	InjectPointer(window, DisplayInput::kMouseMoved, where, buttons, when);
}

void MouseUp(BWindow* window, BPoint where, uint32 buttonsStillHeld, bigtime_t when)
{
	InjectPointer(window, DisplayInput::kMouseUp, where, buttonsStillHeld, when);
}

void Click(BWindow* window, BPoint where, uint32 buttons, bigtime_t when)
{
	MouseDown(window, where, buttons, when);
	// A given time puts the release one microsecond after the press, 5000 and 5001 for instance; a
	// negative one stays -1, so both events take the current time.
	MouseUp(window, where, 0, when < 0 ? -1 : when + 1);
}

void ScreenPointer(uint32 what, BPoint screenWhere, uint32 buttons)
{
	DisplayHeadless* headless = Headless();
	if (headless == nullptr)
		return;
	// Any code other than B_MOUSE_DOWN and B_MOUSE_UP counts as a move.
	int32 kind = what == B_MOUSE_DOWN ? DisplayInput::kMouseDown
	             : what == B_MOUSE_UP ? DisplayInput::kMouseUp
	                                  : DisplayInput::kMouseMoved;
	headless->InjectScreenMouse(kind, screenWhere.x, screenWhere.y, buttons);
}

void Wheel(BWindow* window, float deltaY, float deltaX)
{
	DisplayHeadless* headless = Headless();
	if (headless == nullptr || window == nullptr)
		return;
	// The injection takes the horizontal delta first, the reverse of this function's own
	// parameters.
	headless->InjectWheel(WindowPort::IdOf(window), deltaX, deltaY);
	WaitUntilIdle(window);
}

void KeyPress(BWindow* window, const char* bytes, uint32 modifiers, bigtime_t when)
{
	DisplayHeadless* headless = Headless();
	if (headless == nullptr || window == nullptr || bytes == nullptr)
		return;
	int32 id = WindowPort::IdOf(window);
	// Only a one-byte character has a raw code: "a" gives 97, while "é" starts with byte 0xC3 and
	// gives 0. The text itself still travels in bytes.
	int32 raw = (uint8)bytes[0] < 0x80 ? bytes[0] : 0;
	headless->InjectKey(id, DisplayInput::kKeyDown, raw, raw, bytes, modifiers, when);
	// Press and release are both queued before the single wait, so the window has handled the pair
	// when this returns.
	headless->InjectKey(id, DisplayInput::kKeyUp, raw, raw, bytes, modifiers, when);
	WaitUntilIdle(window);
}

void KeyPress(BWindow* window, char byteCode, uint32 modifiers)
{
	char bytes[2] = {byteCode, '\0'};
	KeyPress(window, bytes, modifiers);
}

void Type(BWindow* window, const char* text, bigtime_t when)
{
	if (text == nullptr)
		return;
	for (size_t i = 0; text[i] != '\0';) {
		char bytes[kUtf8CharacterBytes];
		// The returned length moves i to the next character: for "aé" it advances by 1, then by 2.
		i += CopyUtf8Character(text + i, bytes);
		KeyPress(window, bytes, 0, when);
	}
}

void RequestClose(BWindow* window)
{
	DisplayHeadless* headless = Headless();
	// Returns without waiting for the window; a test that expects it to close follows with
	// WaitUntilGone.
	if (headless != nullptr && window != nullptr)
		headless->InjectCloseRequest(WindowPort::IdOf(window));
}

std::vector<uint32> ReadPixels(BWindow* window, int32* width, int32* height)
{
	std::vector<uint32> pixels;
	int32 w = 0, h = 0;
	if (window == nullptr || !WindowPort::CopyPixels(window, &pixels, &w, &h))
		pixels.clear();
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = h;
	return pixels;
}

bool SavePng(BWindow* window, const char* path)
{
	int32 width = 0, height = 0;
	std::vector<uint32> pixels = ReadPixels(window, &width, &height);
	// An empty pixel list stops here, so a failed read writes no file.
	return !pixels.empty() && WritePng(path, pixels.data(), width, height);
}

} // namespace wf::testing
