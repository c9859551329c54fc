// What tests use to drive windows on the headless display server: find windows and views,
// inject pointer and key input at window coordinates (the virtual pointer moves with it, so
// GetMouse agrees), wait until a window has handled everything posted so far, and read back
// a window's pixels. Every injection returns after the window has handled it and drawn what
// it invalidated. Call from a test thread, never from a window's own thread.
// Failures are values: null windows and views, false, empty pixel lists.
#ifndef WF_TESTING_WINDOW_TESTING_H
#define WF_TESTING_WINDOW_TESTING_H

#include <InterfaceDefs.h>
#include <Point.h>
#include <SupportDefs.h>

#include <vector>

class BView;
class BWindow;

namespace wf {
class DisplayHeadless;
}

namespace wf::testing {

// Installs a fresh headless server for the process (before any window exists).
DisplayHeadless* UseHeadlessDisplay(int32 width = 1920, int32 height = 1080);
// The installed headless server, or null when another one runs.
DisplayHeadless* Headless();

BWindow* FindWindow(const char* title);
// Waits up to timeout for a window with the title to exist.
BWindow* WaitForWindow(const char* title, bigtime_t timeout = 10000000);
// Looks the view up under the window's lock.
BView* FindView(BWindow* window, const char* name);

// A point of a view in its window's coordinates (under the window's lock), for injecting
// input at it; the view's centre when no point is given.
BPoint WindowPointOf(BView* view);
BPoint WindowPointOf(BView* view, BPoint viewPoint);
// Clicks the centre of the named view; false when the window has no such view.
bool ClickView(BWindow* window, const char* name, uint32 buttons = B_PRIMARY_MOUSE_BUTTON);

// Returns once the window has handled everything posted before the call.
bool WaitUntilIdle(BWindow* window);
// Returns once the window has been destroyed (it is no longer in the window list); the
// pointer is only compared, never followed.
bool WaitUntilGone(BWindow* window, bigtime_t timeout = 10000000);

// Pointer input at window coordinates; when < 0 uses the current time.
void MouseDown(BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON,
               bigtime_t when = -1);
void MouseMoved(BWindow* window, BPoint where, uint32 buttons = 0, bigtime_t when = -1);
void MouseUp(BWindow* window, BPoint where, uint32 buttonsStillHeld = 0, bigtime_t when = -1);
void Click(BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON,
           bigtime_t when = -1);
// Pointer input at a screen position (what is B_MOUSE_DOWN, B_MOUSE_MOVED or B_MOUSE_UP) for
// the window under it or the one holding the pointer, as a real pointer's. It does not wait:
// a test may queue several while a window is busy, then wait for that window.
void ScreenPointer(uint32 what, BPoint screenWhere, uint32 buttons);
// Positive deltaY scrolls down, as "be:wheel_delta_y".
void Wheel(BWindow* window, float deltaY, float deltaX = 0);

// A key press and release typing bytes (one character, UTF-8, or a byte code such as
// B_ENTER), to the window's focus view; when < 0 uses the current time.
void KeyPress(BWindow* window, const char* bytes, uint32 modifiers = 0, bigtime_t when = -1);
void KeyPress(BWindow* window, char byteCode, uint32 modifiers = 0);
// One key press per UTF-8 character, all stamped when (the current time when < 0).
void Type(BWindow* window, const char* text, bigtime_t when = -1);
// The window manager's close button.
void RequestClose(BWindow* window);

// The window's back buffer as 0xAARRGGBB words, row by row; empty on failure.
std::vector<uint32> ReadPixels(BWindow* window, int32* width, int32* height);
// Writes the window's pixels as PNG.
bool SavePng(BWindow* window, const char* path);

} // namespace wf::testing

#endif
