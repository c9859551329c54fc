// The display server: the process's one connection to a screen, playing the part of Haiku's
// app_server. Two backends implement it: DisplaySdl (real windows) and DisplayHeadless (a
// virtual screen for tests). Get() picks one on first use: WF_DISPLAY=headless|sdl decides;
// without it, no DISPLAY and no WAYLAND_DISPLAY means headless.
//
// Threads: window requests (CreateWindow … Present) may come from any thread and are applied
// in order; the SDL backend carries them out on the thread that calls Pump(), the main thread,
// which is also the only thread making SDL video calls. Input is turned into DisplayInput
// records and handed to the window's DisplayClient on the pumping thread (or, headless, on
// the injecting thread) while the server's lock is held: a client only queues the event, and
// after DestroyWindow returns its client is never called again.
// Failures: CreateWindow returns a negative id when no window can be made; requests for an
// unknown id are ignored.
#ifndef WF_HOST_DISPLAY_SERVER_H
#define WF_HOST_DISPLAY_SERVER_H

#include <SupportDefs.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace wf {

struct DisplayInput
{
	enum Kind
	{
		kMouseDown,
		kMouseUp,
		kMouseMoved,
		kWheel,
		kKeyDown,
		kKeyUp,
		kCloseRequest,
		kActivated,
		kDeactivated,
		kMovedByUser,
		kResizedByUser,
	};

	int32 kind = kMouseMoved;
	// Screen coordinates. The window turns them into its own when it handles the event,
	// since it may have moved in between.
	float screenX = 0, screenY = 0;
	// A pointer event that reaches the window only because one of its views listens to
	// every pointer event (BView::SetEventMask); it is over another window or none.
	bool listenerOnly = false;
	// A deactivation because another window of this program took the focus.
	bool focusStaysHere = false;
	uint32 buttons = 0;
	uint32 modifiers = 0;
	int32 clicks = 0;
	float wheelX = 0, wheelY = 0; // positive y scrolls down, as "be:wheel_delta_y"
	int32 key = 0;                // host scan code
	int32 rawChar = 0;            // the character without modifiers
	char bytes[8] = {};           // UTF-8 of the key, NUL-terminated
	int32 width = 0, height = 0;  // kResizedByUser: new size in pixels
	bigtime_t when = 0;
};

// Implemented by BWindow. Called with the server's lock held: queue, never block.
class DisplayClient
{
public:
	virtual ~DisplayClient() = default;
	virtual void DisplayEvent(const DisplayInput& input) = 0;
};

// A window's largest width and height when it has no limit: what X's sizes hold.
constexpr int32 kNoSizeLimit = 32768;

struct DisplayWindowSettings
{
	std::string title;
	int32 left = 0, top = 0;
	int32 width = 1, height = 1; // pixels
	bool borderless = false;
	bool resizable = true;
	bool floating = false;
	// The sizes (pixels) the window manager lets the user resize the window between.
	int32 minWidth = 1, minHeight = 1;
	int32 maxWidth = kNoSizeLimit, maxHeight = kNoSizeLimit;
};

class DisplayServer
{
public:
	// The process's server, made on first call (which should come from the main thread);
	// never destroyed at exit, as window threads may still be closing then.
	static DisplayServer* Get();
	// Replaces the process's server (tests); the previous one is deleted. Takes ownership.
	static void Install(DisplayServer* server);

	virtual ~DisplayServer();

	virtual const char* Name() const = 0;
	virtual bool IsHeadless() const = 0;

	// Any thread.
	int32 CreateWindow(DisplayClient* client, const DisplayWindowSettings& settings);
	void DestroyWindow(int32 id);
	void ShowWindow(int32 id);
	void HideWindow(int32 id);
	void MoveWindow(int32 id, int32 left, int32 top);
	void ResizeWindow(int32 id, int32 width, int32 height);
	void SetTitle(int32 id, const char* title);
	void SetSizeLimits(int32 id, int32 minWidth, int32 minHeight, int32 maxWidth, int32 maxHeight);
	void MinimizeWindow(int32 id, bool minimize);
	// The clipboard's text (UTF-8), from any thread. SDL: the desktop's clipboard, as last
	// seen by the main thread (which looks again at each paste key); headless: the process's
	// own.
	virtual void SetClipboardText(const char* text);
	std::string ClipboardText();
	void ActivateWindow(int32 id);
	// Hands the window's pixels to the screen: rect (left, top, right, bottom, inclusive)
	// of a B_RGB32 buffer of width × height pixels has changed.
	virtual void Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width, int32 height,
	                     int32 left, int32 top, int32 right, int32 bottom) = 0;
	// Returns once what window id has presented so far is on the screen, or after
	// `timeout` microseconds (the thread that puts it may be waiting for the caller). At
	// once where a present is done when it returns (headless), and on the pumping thread.
	virtual void Sync(int32 id, bigtime_t timeout) {}

	// The screen's left-top corner on the desktop and its size in pixels.
	virtual void GetScreenFrame(int32* left, int32* top, int32* width, int32* height) = 0;
	// Pointer position on the screen and the buttons held, as last seen.
	void GetPointer(float* x, float* y, uint32* buttons);
	uint32 Modifiers();
	// While the buttons held now stay down, the keyboard focus stays with window id: keys go
	// to it and activation changes wait until the release. Ignored when no button is held
	// by that window (the press may have ended before the window asked).
	void LockFocus(int32 id);
	// Whether window id receives every pointer event, also those over other windows.
	void ListenToPointer(int32 id, bool listen);

	// Main thread: carries out queued requests and input for up to timeout microseconds,
	// returning early when woken or after work was done. A timeout < 0 waits until woken.
	virtual void Pump(bigtime_t timeout) = 0;
	// Any thread: makes a Pump in progress return.
	virtual void Wake() = 0;

	static constexpr bigtime_t kDoubleClickSpeed = 500000;
	static constexpr float kDoubleClickSlop = 4;

protected:
	struct Record
	{
		DisplayClient* client = nullptr;
		DisplayWindowSettings settings;
		bool visible = false;
		bool minimized = false;
		uint64 stacking = 0; // higher is nearer the front
		bool pointerListener = false;
	};

	DisplayServer();

	// Backend hooks, called with fLock held in request order.
	virtual void _Created(int32 id, Record& record) = 0;
	virtual void _Destroyed(int32 id) = 0;
	virtual void _Changed(int32 id, Record& record, int32 what) = 0;
	enum
	{
		kShow,
		kHide,
		kMove,
		kResize,
		kTitle,
		kSizeLimits,
		kMinimize,
		kActivate
	};

	// Input entry points shared by the backends. window is the window the event belongs to
	// (the one under the pointer, or an injected target), or -1 for none. Pointer events go
	// to the window that took the press while any button is held.
	void _Pointer(int32 kind, int32 window, float screenX, float screenY, uint32 buttons,
	              bigtime_t when, float wheelX = 0, float wheelY = 0);
	void _Key(int32 kind, int32 window, int32 key, int32 rawChar, const char* bytes,
	          uint32 modifiers, bigtime_t when);
	void _WindowEvent(int32 window, const DisplayInput& input);
	// Moves the keyboard focus, telling both windows (for servers without a window manager).
	// While the focus is locked the move waits for the release.
	void _SetFocus(int32 window);
	// Ends a focus lock and makes the focus change that waited for it.
	void _UnlockFocus();
	// The topmost visible window containing a screen point, or -1.
	int32 _WindowAt(float screenX, float screenY);

	std::mutex fLock;
	std::map<int32, Record> fWindows;
	int32 fNextId = 1;
	uint64 fNextStacking = 1;
	int32 fFocusWindow = -1;

	float fPointerX = 0, fPointerY = 0;
	uint32 fButtons = 0;
	uint32 fModifiers = 0;
	int32 fGrabWindow = -1;
	int32 fFocusLock = -1;      // the window holding the focus through a press
	bool fFocusWaiting = false; // a focus change waits for the lock's end ...
	int32 fWaitingFocus = -1;   // ... to this window (-1: none has it)
	std::string fClipboard;

	// Double-click counting, as the server does it for every window.
	bigtime_t fLastClickTime = 0;
	uint32 fLastClickButtons = 0;
	float fLastClickX = 0, fLastClickY = 0;
	int32 fClicks = 0;
};

} // namespace wf

#endif
