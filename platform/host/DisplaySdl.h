// The display server on a real screen through SDL2's video subsystem (X11, or Wayland through
// XWayland). Every SDL video call happens on the thread that calls Pump(), the main thread;
// other threads queue requests and wake it with an SDL user event. A present copies the
// window's pixels straight into SDL's window surface, under a lock the main thread also holds
// whenever it asks SDL for that surface (which may replace it) or shows it; only while SDL's
// surface does not have the window's size (before the window exists there, during a resize)
// are they kept in a copy of their own.
// InitCheck() fails when SDL cannot open the display; Get() then falls back to headless.
#ifndef WF_HOST_DISPLAY_SDL_H
#define WF_HOST_DISPLAY_SDL_H

#include "DisplayServer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <string>
#include <thread>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace wf {

class DisplaySdl : public DisplayServer
{
public:
	DisplaySdl();
	~DisplaySdl() override;

	status_t InitCheck() const { return fInitStatus; }

	const char* Name() const override { return "sdl"; }
	bool IsHeadless() const override { return false; }

	void Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width, int32 height,
	             int32 left, int32 top, int32 right, int32 bottom) override;
	void Sync(int32 id, bigtime_t timeout) override;
	void GetScreenFrame(int32* left, int32* top, int32* width, int32* height) override;
	void Pump(bigtime_t timeout) override;
	void Wake() override;
	void SetClipboardText(const char* text) override;

	// Main thread: copies what the screen shows of a window into a B_RGB32 buffer of
	// width × height; false when the window is unknown or of another size.
	bool ReadBack(int32 id, uint8* bits, int32 bytesPerRow, int32 width, int32 height);

protected:
	void _Created(int32 id, Record& record) override;
	void _Destroyed(int32 id) override;
	void _Changed(int32 id, Record& record, int32 what) override;

private:
	struct Request
	{
		int32 what;
		int32 id;
		DisplayWindowSettings settings;
		bool minimized;
	};
	enum
	{
		kCreate = 100,
		kClipboard,
		kDestroy
	};

	// A window's picture while it waits for a surface, in pages of its own that go back to
	// the system when released: a block of that size that malloc had handed out late in a
	// run would stay in the arena of the thread that freed it (malloc_trim leaves an arena's
	// top alone), for good.
	class WaitingPixels
	{
	public:
		WaitingPixels() = default;
		~WaitingPixels() { Release(); }
		WaitingPixels(const WaitingPixels&) = delete;
		WaitingPixels& operator=(const WaitingPixels&) = delete;

		// False (and empty) when the pages cannot be had.
		bool Allocate(size_t size);
		void Release();
		bool IsEmpty() const { return fData == nullptr; }
		uint8* Data() const { return fData; }

	private:
		uint8* fData = nullptr;
		size_t fSize = 0;
	};

	struct Pixels
	{
		// SDL's window surface as the main thread last took it. Presents go into it while
		// it is known to be SDL's current one and of the window's size (`confirmed`);
		// otherwise the window's whole picture waits in a copy until the main thread has
		// taken a surface of its size.
		uint8* surface = nullptr;
		int32 pitch = 0, surfaceWidth = 0, surfaceHeight = 0;
		uint32 format = 0;
		bool confirmed = false;
		WaitingPixels waiting;
		int32 width = 0, height = 0; // of the window's pixels, last presented
		bool dirty = false;
		int32 left = 0, top = 0, right = -1, bottom = -1;
		// On X, once the window exists there and its visual has our pixels' layout: small
		// changes are put by the presenting thread itself (see fPut).
		unsigned long xWindow = 0;
		// A segment shared with the server that changes are copied into, so that their
		// pixels do not travel through the socket. It is filled as a ring: each change goes
		// after the last, and only the last change of a round asks the server to say when
		// it has read it, so the socket is read once a round rather than once a change.
		uint32 shmSeg = 0;
		uint8* shmData = nullptr;
		size_t shmNext = 0;      // where the next change goes
		size_t shmLargest = 0;   // the largest change of this round
		int32 shmWaiting = 0;    // completions asked for and not yet come
		bool shmUnasked = false; // changes after the last one that asked
	};

	struct Native
	{
		SDL_Window* window = nullptr;
		uint32 sdlId = 0;
		unsigned long xWindow = 0; // on X
		// Positions and sizes we asked for and SDL has not reported back yet: their
		// echoes are not the user's doing.
		std::deque<std::pair<int32, int32>> pendingMoves;
		std::deque<std::pair<int32, int32>> pendingSizes;
		// Until the window's first frame is on the screen, its size limits, the move that
		// puts it back where asked once it is mapped (with the settings they take) and, on
		// X, _SetUpX wait: each costs round trips (the limits and the move a move of the
		// window too), which the first frame has no need to wait for (see _ApplyDeferred).
		bool presented = false;
		bool xSetUpDue = false; // _SetUpX
		bool limitsDue = false;
		bool moveDue = false;
		DisplayWindowSettings due;
	};

	static void _Expect(std::deque<std::pair<int32, int32>>& pending, int32 a, int32 b);
	static bool _IsEcho(std::deque<std::pair<int32, int32>>& pending, int32 a, int32 b);
	// On X: where the X server has the window's left-top corner now; false without X.
	bool _XPosition(unsigned long xWindow, int32* x, int32* y);

	void _ApplyRequests();
	// Main thread, with fPixelLock: asks SDL for the window's surface (SDL makes a new one
	// after a resize) and notes it; false when there is none.
	bool _TakeSurface(Pixels& pixels, SDL_Window* window);
	static uint8* _SurfaceAt(const Pixels& pixels, int32 x, int32 y);
	// Main thread: SDL may replace window id's surface at its next asking.
	void _SurfaceInDoubt(int32 id);
	void _PresentDirty();
	// After presenting: what waited for the first frames of the windows (Native), and the
	// first reading of the desktop's clipboard once no window shown waits for its first
	// frame any more.
	void _ApplyDeferred();
	// On X, once the window's first frame is up: keeps crossings from SDL and, where the
	// window's visual has our pixels' layout, lets small changes go on our own connection.
	void _SetUpX(int32 id, unsigned long xWindow);
	// On X: opens the connection for our own puts, once; false when there is none.
	bool _OpenPutConnection();
	// With fPixelLock: sends a rectangle of the surface to X on that connection, waiting for
	// nothing.
	void _PutPixels(Pixels& pixels, int32 left, int32 top, int32 width, int32 height);
	// With fPixelLock: where in the window's segment a change of `bytes` goes; false when it
	// must travel in the request (no segment, or the server has not read the last round).
	bool _PlaceInSegment(Pixels& pixels, size_t bytes, size_t* offset);
	// With fPixelLock: gives pixels a shared segment; false when the server takes none.
	bool _MakeSegment(Pixels& pixels);
	void _DropSegment(Pixels& pixels);
	// With fPixelLock: notes the segments the server is done with, from what XCB has
	// queued, or with read also from what waits in the socket.
	void _TakeCompletions(bool read);
	// With fPixelLock: returns when the server has done every put sent so far.
	void _SyncPuts();
	// On X: waits for X, a wake-up or the timeout; true when SDL has events to pump.
	bool _WaitForX(int waitMs);
	void _HandleEvent(const SDL_Event& event);
	void _HandleRawEvent(const SDL_Event& event);
	void _PointerEvent(int32 kind, int32 id, float screenX, float screenY, uint32 buttons,
	                   bigtime_t when);
	// Keeps the pointer with an X window while a button is held; 0 lets it go.
	void _GrabPointer(unsigned long xWindow, unsigned long time);
	void _KeepGrab();
	// WM_NAME in the encodings ICCCM names (STRING, else COMPOUND_TEXT): SDL writes it in the
	// locale's, which for UTF-8 Xlib labels "UTF-8" and other clients cannot read.
	void _SetXTitle(unsigned long xWindow, const std::string& title);
	void _SetSizeLimits(SDL_Window* window, const DisplayWindowSettings& settings);
	void _ReadClipboard();
	int32 _IdFor(uint32 sdlWindowId);
	int32 _IdForX(unsigned long xWindow);
	static uint32 _Modifiers(uint16 sdlModifiers);

	status_t fInitStatus;
	uint32 fWakeEvent;
	std::atomic<bool> fWakePending{false};
	// On X the display thread waits in poll() on X's descriptor and this eventfd.
	int fWakeFd = -1;
	std::atomic<bool> fOwnWait{false};

	std::deque<Request> fRequests; // guarded by fLock

	std::mutex fPixelLock;
	std::map<int32, Pixels> fPixels; // guarded by fPixelLock
	// Signalled when the main thread has put pixels that waited for it (Sync).
	std::condition_variable fPixelsPut;
	int32 fSyncWaiters = 0;                     // guarded by fPixelLock
	std::atomic<std::thread::id> fPumpThread{}; // where Sync must not wait
	// A second connection to X (XCB, for pixels only), used under fPixelLock by the thread
	// that presents: a window drawing 25 times a second then wakes no display thread, and
	// SDL's update (a round trip per present) is left for large changes. Its requests are
	// never answered; the errors it may get (a window just destroyed) are dropped. A large
	// change still goes through SDL, after the server has done this connection's puts.
	void* fPut = nullptr; // xcb_connection_t
	uint32 fPutGc = 0;
	int fShmCompletion = -1;     // the shared-memory extension's completion event; -1: no segments
	std::vector<uint8> fPutRows; // a rectangle's rows, packed for the request
	bool fPutPending = false;    // puts not yet known to be done by the server
	bool fPutTried = false;      // main thread

	// Main thread only.
	std::map<int32, Native> fNative;
	bool fClipboardDue = true;
	int32 fLastKey = 0;
	bool fSuppressText = false;
	// On X the pointer comes from the raw X events, which carry the screen position at the
	// time of the event (SDL's window coordinates go stale while the window moves), and a
	// held pointer stays with its window through a grab of our own: SDL ungrabs the pointer
	// when the keyboard focus changes or the pointer crosses into the window, which would end
	// X's grab in the middle of a drag. Crossings are not asked for; after a focus change
	// during a press the grab is taken again.
	bool fRawPointer = false;
	void* fXDisplay = nullptr; // SDL's connection to X
	unsigned long fXGrab = 0;  // the X window holding the pointer grab, 0 for none
};

} // namespace wf

#endif
