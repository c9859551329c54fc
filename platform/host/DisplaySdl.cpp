#include "DisplaySdl.h"

#include <InterfaceDefs.h>
#include <OS.h>

#include <SDL.h>

#include "SdlInit.h"
#include "Utf8.h"
#include "Utf8Locale.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

// Last: Xlib's macros (None, Status, Bool …) must not reach the kits' headers.
#define SDL_VIDEO_DRIVER_X11 1
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace wf {

namespace {

// The largest change put on our own connection rather than through SDL's shared memory.
constexpr size_t kPutBytes = 64 * 1024;

int (*gXErrorHandler)(Display*, XErrorEvent*) = nullptr;

// X reports errors after the fact. SDL wakes its event wait by sending an event to a window
// of ours, which another thread may just have destroyed; Xlib's own handler would end the
// process for that. A window that is gone is no error of ours.
int IgnoreGoneWindows(Display* display, XErrorEvent* error)
{
	if (error->error_code == BadWindow)
		return 0;
	return gXErrorHandler != nullptr ? gXErrorHandler(display, error) : 0;
}

// Copies width × height B_RGB32 pixels into pixels of an SDL format; from and to point at
// the rectangles' first pixels.
void CopyPixels(const uint8* from, size_t fromPitch, uint8* to, size_t toPitch, uint32 format,
                int32 width, int32 height)
{
	if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
		for (int32 y = 0; y < height; y++)
			memcpy(to + y * toPitch, from + y * fromPitch, (size_t)width * 4);
		return;
	}
	SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, from, (int)fromPitch, format, to,
	                  (int)toPitch);
}

uint32 ButtonsFromSdl(uint32 state)
{
	uint32 buttons = 0;
	if (state & SDL_BUTTON_LMASK)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_RMASK)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_MMASK)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	return buttons;
}

// Haiku's byte code for keys that type no text; 0 for the others.
int32 SpecialKeyByte(SDL_Keycode key)
{
	switch (key) {
	case SDLK_RETURN:
	case SDLK_KP_ENTER:
		return B_ENTER;
	case SDLK_BACKSPACE:
		return B_BACKSPACE;
	case SDLK_TAB:
		return B_TAB;
	case SDLK_ESCAPE:
		return B_ESCAPE;
	case SDLK_LEFT:
		return B_LEFT_ARROW;
	case SDLK_RIGHT:
		return B_RIGHT_ARROW;
	case SDLK_UP:
		return B_UP_ARROW;
	case SDLK_DOWN:
		return B_DOWN_ARROW;
	case SDLK_INSERT:
		return B_INSERT;
	case SDLK_DELETE:
		return B_DELETE;
	case SDLK_HOME:
		return B_HOME;
	case SDLK_END:
		return B_END;
	case SDLK_PAGEUP:
		return B_PAGE_UP;
	case SDLK_PAGEDOWN:
		return B_PAGE_DOWN;
	default:
		if (key >= SDLK_F1 && key <= SDLK_F12)
			return B_FUNCTION_KEY;
		return 0;
	}
}

} // namespace

DisplaySdl::DisplaySdl() : fInitStatus(B_ERROR), fWakeEvent(0)
{
	// Made on the thread that pumps it, which may ask for a Sync before its first Pump.
	fPumpThread = std::this_thread::get_id();
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	// Haiku windows take the first click when asked; the skinned windows rely on it.
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
	// Elsewhere than on X, SDL's capture keeps a held pointer with its window.
	SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
	// Window surfaces stay plain shared memory: an accelerated one makes SDL load OpenGL and
	// recreate the X window at its first position, losing any move made before it and
	// leaving a window id that no longer exists.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	// A radio player must not keep the display awake: without this SDL suspends the desktop's
	// screen saver for as long as the video subsystem is up.
	SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
	// Xlib reads the locale when SDL opens the display and sets each title.
	UseUtf8CharacterType();
	if (InitSdlSubSystem(SDL_INIT_VIDEO) != 0)
		return;
	fWakeEvent = SDL_RegisterEvents(1);
	fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fWakeEvent == (uint32)-1) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		return;
	}
	SDL_StartTextInput();
	const char* driver = SDL_GetCurrentVideoDriver();
	fRawPointer = driver != nullptr && strcmp(driver, "x11") == 0;
	if (fRawPointer) {
		SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
		SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
		int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreGoneWindows);
		if (previous != IgnoreGoneWindows)
			gXErrorHandler = previous;
	}
	fInitStatus = B_OK;
}

DisplaySdl::~DisplaySdl()
{
	if (fWakeFd >= 0)
		close(fWakeFd);
	if (fInitStatus != B_OK)
		return;
	for (auto& [id, native] : fNative)
		SDL_DestroyWindow(native.window);
	if (fPut != nullptr) {
		for (auto& [id, pixels] : fPixels)
			_DropSegment(pixels);
		xcb_disconnect(static_cast<xcb_connection_t*>(fPut));
	}
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void DisplaySdl::Present(int32 id, const uint8* bits, int32 bytesPerRow, int32 width, int32 height,
                         int32 left, int32 top, int32 right, int32 bottom)
{
	left = std::max<int32>(left, 0);
	top = std::max<int32>(top, 0);
	right = std::min<int32>(right, width - 1);
	bottom = std::min<int32>(bottom, height - 1);
	if (left > right || top > bottom)
		return;
	{
		std::lock_guard<std::mutex> lock(fPixelLock);
		auto it = fPixels.find(id);
		if (it == fPixels.end())
			return;
		Pixels& pixels = it->second;
		if (pixels.width != width || pixels.height != height) {
			// The picture of the old size is gone: all of this one is new.
			pixels.width = width;
			pixels.height = height;
			pixels.confirmed = false;
			pixels.dirty = false;
			pixels.waiting.Release();
		}
		if (!pixels.confirmed && pixels.waiting.IsEmpty()) {
			if (!pixels.waiting.Allocate((size_t)width * height * 4))
				return;
			left = 0;
			top = 0;
			right = width - 1;
			bottom = height - 1;
		}
		int32 w = right - left + 1;
		int32 h = bottom - top + 1;
		const uint8* from = bits + (size_t)top * bytesPerRow + (size_t)left * 4;
		if (!pixels.waiting.IsEmpty()) {
			CopyPixels(from, bytesPerRow, pixels.waiting.Data() + ((size_t)top * width + left) * 4,
			           (size_t)width * 4, SDL_PIXELFORMAT_ARGB8888, w, h);
		} else {
			CopyPixels(from, bytesPerRow, _SurfaceAt(pixels, left, top), pixels.pitch,
			           pixels.format, w, h);
			if (pixels.xWindow != 0 && (size_t)w * h * 4 <= kPutBytes) {
				_PutPixels(pixels, left, top, w, h);
				return;
			}
		}
		if (pixels.dirty) {
			pixels.left = std::min(pixels.left, left);
			pixels.top = std::min(pixels.top, top);
			pixels.right = std::max(pixels.right, right);
			pixels.bottom = std::max(pixels.bottom, bottom);
		} else {
			pixels.dirty = true;
			pixels.left = left;
			pixels.top = top;
			pixels.right = right;
			pixels.bottom = bottom;
		}
	}
	Wake();
}

void DisplaySdl::Sync(int32 id, bigtime_t timeout)
{
	if (fPumpThread.load() == std::this_thread::get_id())
		return;
	std::unique_lock<std::mutex> lock(fPixelLock);
	auto pending = [&] {
		auto it = fPixels.find(id);
		return it != fPixels.end() && (it->second.dirty || !it->second.waiting.IsEmpty());
	};
	if (!pending())
		return;
	fSyncWaiters++;
	fPixelsPut.wait_for(lock, std::chrono::microseconds(timeout), [&] { return !pending(); });
	fSyncWaiters--;
}

void DisplaySdl::GetScreenFrame(int32* left, int32* top, int32* width, int32* height)
{
	SDL_Rect bounds;
	if (SDL_GetDisplayBounds(0, &bounds) != 0) {
		*left = 0;
		*top = 0;
		*width = 1920;
		*height = 1080;
		return;
	}
	*left = bounds.x;
	*top = bounds.y;
	*width = bounds.w;
	*height = bounds.h;
}

void DisplaySdl::Wake()
{
	if (fWakePending.exchange(true))
		return;
	if (fOwnWait) {
		// SDL's wake-up goes through the X server (an event sent to a window of its own);
		// ours is one write to a descriptor the display thread polls next to X's.
		uint64_t one = 1;
		while (write(fWakeFd, &one, sizeof(one)) < 0 && errno == EINTR) {
		}
		return;
	}
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = fWakeEvent;
	SDL_PushEvent(&event);
}

void DisplaySdl::Pump(bigtime_t timeout)
{
	fPumpThread = std::this_thread::get_id();
	_ApplyRequests();
	_PresentDirty();
	_ApplyDeferred();

	SDL_Event event;
	// Rounded up: a timer due in under a millisecond must not be waited for by spinning.
	int waitMs = timeout < 0 ? -1 : (int)std::min<bigtime_t>((timeout + 999) / 1000, 1000000);
	bool got;
	if (fOwnWait)
		got = _WaitForX(waitMs) && SDL_PollEvent(&event) != 0;
	else
		got = waitMs < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, waitMs) != 0;
	while (got) {
		if (event.type == fWakeEvent)
			fWakePending = false;
		else
			_HandleEvent(event);
		got = SDL_PollEvent(&event) != 0;
	}

	_ApplyRequests();
	_PresentDirty();
	_ApplyDeferred();
}

void DisplaySdl::_ApplyDeferred()
{
	bool waiting = false;
	for (auto& [id, native] : fNative) {
		if (!native.presented) {
			waiting = waiting || native.moveDue;
			continue;
		}
		if (native.xSetUpDue) {
			native.xSetUpDue = false;
			_SetUpX(id, native.xWindow);
		}
		if (native.limitsDue) {
			native.limitsDue = false;
			_SetSizeLimits(native.window, native.due);
		}
		if (native.moveDue) {
			native.moveDue = false;
			_Expect(native.pendingMoves, native.due.left, native.due.top);
			SDL_SetWindowPosition(native.window, native.due.left, native.due.top);
		}
	}
	if (fClipboardDue && !waiting) {
		fClipboardDue = false;
		_ReadClipboard();
	}
}

void DisplaySdl::_SetUpX(int32 id, unsigned long xWindow)
{
	Display* display = static_cast<Display*>(fXDisplay);
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, xWindow, &attributes) == 0)
		return;
	// SDL lets the pointer go on every crossing into the window, which a window dragged
	// along under the pointer makes all the time.
	XSelectInput(display, xWindow,
	             attributes.your_event_mask & ~(EnterWindowMask | LeaveWindowMask));
	const Visual* visual = attributes.visual;
	if (attributes.depth != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
	    visual->blue_mask != 0xff || !_OpenPutConnection())
		return;
	std::lock_guard<std::mutex> lock(fPixelLock);
	auto pixels = fPixels.find(id);
	if (pixels != fPixels.end())
		pixels->second.xWindow = xWindow;
}

bool DisplaySdl::_WaitForX(int waitMs)
{
	// SDL's pumping costs a few reads of X's socket; a wake-up for pixels or requests alone
	// (a window presenting 25 times a second) needs none of it. X's descriptor tells whether
	// the server sent anything once Xlib's queue and SDL's are empty and our requests are out.
	Display* display = static_cast<Display*>(fXDisplay);
	XFlush(display);
	if (XEventsQueued(display, QueuedAlready) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
		return true;
	pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {fWakeFd, POLLIN, 0}};
	int ready = poll(fds, 2, waitMs);
	if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
		uint64_t count;
		if (read(fWakeFd, &count, sizeof(count)) > 0)
			fWakePending = false;
	}
	// A timeout pumps too: SDL does some of its work (focus changes) only when pumped.
	return ready <= 0 || fds[0].revents != 0;
}

bool DisplaySdl::ReadBack(int32 id, uint8* bits, int32 bytesPerRow, int32 width, int32 height)
{
	auto native = fNative.find(id);
	if (native == fNative.end())
		return false;
	std::lock_guard<std::mutex> lock(fPixelLock);
	auto pixels = fPixels.find(id);
	if (pixels == fPixels.end() || !_TakeSurface(pixels->second, native->second.window) ||
	    pixels->second.surfaceWidth != width || pixels->second.surfaceHeight != height)
		return false;
	return SDL_ConvertPixels(width, height, pixels->second.format, pixels->second.surface,
	                         pixels->second.pitch, SDL_PIXELFORMAT_ARGB8888, bits,
	                         bytesPerRow) == 0;
}

void DisplaySdl::SetClipboardText(const char* text)
{
	std::lock_guard<std::mutex> lock(fLock);
	fClipboard = text != nullptr ? text : "";
	Request request = {kClipboard, -1, {}, false};
	request.settings.title = fClipboard;
	fRequests.push_back(request);
	Wake();
}

void DisplaySdl::_ReadClipboard()
{
	char* text = SDL_GetClipboardText();
	std::lock_guard<std::mutex> lock(fLock);
	fClipboard = text != nullptr ? text : "";
	SDL_free(text);
}

void DisplaySdl::_Created(int32 id, Record& record)
{
	{
		std::lock_guard<std::mutex> lock(fPixelLock);
		fPixels[id];
	}
	fRequests.push_back({kCreate, id, record.settings, false});
	Wake();
}

void DisplaySdl::_Destroyed(int32 id)
{
	{
		std::lock_guard<std::mutex> lock(fPixelLock);
		auto it = fPixels.find(id);
		if (it != fPixels.end()) {
			_DropSegment(it->second);
			fPixels.erase(it);
		}
	}
	fRequests.push_back({kDestroy, id, {}, false});
	Wake();
}

void DisplaySdl::_Changed(int32 id, Record& record, int32 what)
{
	fRequests.push_back({what, id, record.settings, record.minimized});
	Wake();
}

void DisplaySdl::_ApplyRequests()
{
	std::deque<Request> requests;
	{
		std::lock_guard<std::mutex> lock(fLock);
		requests.swap(fRequests);
	}
	for (size_t i = 0; i < requests.size(); i++) {
		const Request& request = requests[i];
		if (request.what == kCreate) {
			// Moves, resizes and size limits asked for before the window was made go into its
			// making (a window is given its limits and centred before it is shown): each costs
			// SDL round trips and a move of the window, and under a window manager a wait
			// until the manager has done it.
			DisplayWindowSettings s = request.settings;
			while (i + 1 < requests.size() && requests[i + 1].id == request.id &&
			       (requests[i + 1].what == kMove || requests[i + 1].what == kResize ||
			        requests[i + 1].what == kSizeLimits))
				s = requests[++i].settings;
			uint32 flags = SDL_WINDOW_HIDDEN;
			if (s.borderless)
				flags |= SDL_WINDOW_BORDERLESS;
			if (s.resizable)
				flags |= SDL_WINDOW_RESIZABLE;
			if (s.floating)
				flags |= SDL_WINDOW_UTILITY;
			SDL_Window* window =
			    SDL_CreateWindow(s.title.c_str(), s.left, s.top, s.width, s.height, flags);
			if (window != nullptr) {
				Native& native = fNative[request.id];
				native.window = window;
				native.sdlId = SDL_GetWindowID(window);
				SDL_SysWMinfo info;
				SDL_VERSION(&info.version);
				if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
					native.xWindow = info.info.x11.window;
					native.xSetUpDue = true;
					fXDisplay = info.info.x11.display;
					fOwnWait = fWakeFd >= 0;
				}
				_SetXTitle(native.xWindow, s.title);
				native.limitsDue = true;
				native.due = s;
				_Expect(native.pendingMoves, s.left, s.top);
				_Expect(native.pendingSizes, s.width, s.height);
			}
			continue;
		}
		if (request.what == kClipboard) {
			SDL_SetClipboardText(request.settings.title.c_str());
			continue;
		}
		auto it = fNative.find(request.id);
		if (it == fNative.end())
			continue;
		Native& native = it->second;
		SDL_Window* window = native.window;
		const DisplayWindowSettings& s = request.settings;
		// X ends the grab of a window that is unmapped.
		if ((request.what == kDestroy || request.what == kHide) && fXGrab != 0 &&
		    fXGrab == it->second.xWindow)
			fXGrab = 0;
		switch (request.what) {
		case kDestroy:
			SDL_DestroyWindow(window);
			fNative.erase(it);
			break;
		case kShow:
			SDL_ShowWindow(window);
			if (!native.presented) {
				native.moveDue = true;
				native.due = s;
				break;
			}
			_Expect(native.pendingMoves, s.left, s.top);
			SDL_SetWindowPosition(window, s.left, s.top);
			break;
		case kHide:
			SDL_HideWindow(window);
			break;
		case kMove:
			native.moveDue = false; // this move puts it there
			_Expect(native.pendingMoves, s.left, s.top);
			SDL_SetWindowPosition(window, s.left, s.top);
			break;
		case kResize:
			_Expect(it->second.pendingSizes, s.width, s.height);
			_SurfaceInDoubt(request.id);
			SDL_SetWindowSize(window, s.width, s.height);
			break;
		case kTitle:
			SDL_SetWindowTitle(window, s.title.c_str());
			_SetXTitle(it->second.xWindow, s.title);
			break;
		case kSizeLimits:
			if (!native.presented) {
				native.limitsDue = true;
				native.due = s;
				break;
			}
			_SetSizeLimits(window, s);
			break;
		case kMinimize:
			if (request.minimized)
				SDL_MinimizeWindow(window);
			else
				SDL_RestoreWindow(window);
			break;
		case kActivate:
			SDL_RaiseWindow(window);
			break;
		}
	}
}

void DisplaySdl::_SetSizeLimits(SDL_Window* window, const DisplayWindowSettings& s)
{
	// Handed to the window manager as size hints: it stops a resize by the user at them. SDL
	// refuses a minimum above the maximum it has, and the other way round. Each limit handed
	// over costs a round trip and a move of the window, so one that SDL holds already, or
	// none for a window that never had one, is left alone.
	int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
	SDL_GetWindowMinimumSize(window, &minWidth, &minHeight);
	SDL_GetWindowMaximumSize(window, &maxWidth, &maxHeight);
	const bool noMaximum = maxWidth == 0 && maxHeight == 0;
	const bool setMinimum =
	    (minWidth != s.minWidth || minHeight != s.minHeight) &&
	    !(minWidth == 0 && minHeight == 0 && s.minWidth <= 1 && s.minHeight <= 1);
	const bool setMaximum =
	    (maxWidth != s.maxWidth || maxHeight != s.maxHeight) &&
	    !(noMaximum && s.maxWidth >= kNoSizeLimit && s.maxHeight >= kNoSizeLimit);
	bool maximumFirst =
	    (maxWidth > 0 && s.minWidth > maxWidth) || (maxHeight > 0 && s.minHeight > maxHeight);
	if (setMaximum && maximumFirst)
		SDL_SetWindowMaximumSize(window, s.maxWidth, s.maxHeight);
	if (setMinimum)
		SDL_SetWindowMinimumSize(window, s.minWidth, s.minHeight);
	if (setMaximum && !maximumFirst)
		SDL_SetWindowMaximumSize(window, s.maxWidth, s.maxHeight);
}

uint8* DisplaySdl::_SurfaceAt(const Pixels& pixels, int32 x, int32 y)
{
	return pixels.surface + (size_t)y * pixels.pitch + (size_t)x * SDL_BYTESPERPIXEL(pixels.format);
}

bool DisplaySdl::WaitingPixels::Allocate(size_t size)
{
	Release();
	void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (data == MAP_FAILED)
		return false;
	fData = static_cast<uint8*>(data);
	fSize = size;
	return true;
}

void DisplaySdl::WaitingPixels::Release()
{
	if (fData != nullptr)
		munmap(fData, fSize);
	fData = nullptr;
	fSize = 0;
}

bool DisplaySdl::_TakeSurface(Pixels& pixels, SDL_Window* window)
{
	SDL_Surface* surface = SDL_GetWindowSurface(window);
	if (surface == nullptr) {
		pixels.surface = nullptr;
		pixels.confirmed = false;
		return false;
	}
	if (surface->pixels != pixels.surface || surface->w != pixels.surfaceWidth ||
	    surface->h != pixels.surfaceHeight)
		pixels.confirmed = false; // a new surface holds none of the picture
	pixels.surface = static_cast<uint8*>(surface->pixels);
	pixels.pitch = surface->pitch;
	pixels.surfaceWidth = surface->w;
	pixels.surfaceHeight = surface->h;
	pixels.format = surface->format->format;
	return true;
}

void DisplaySdl::_SurfaceInDoubt(int32 id)
{
	std::lock_guard<std::mutex> lock(fPixelLock);
	auto it = fPixels.find(id);
	if (it != fPixels.end())
		it->second.confirmed = false;
}

void DisplaySdl::_PresentDirty()
{
	std::lock_guard<std::mutex> lock(fPixelLock);
	for (auto& [id, pixels] : fPixels) {
		if (!pixels.dirty && pixels.waiting.IsEmpty())
			continue;
		auto native = fNative.find(id);
		if (native == fNative.end() || !_TakeSurface(pixels, native->second.window))
			continue;
		if (!pixels.waiting.IsEmpty() && pixels.surfaceWidth == pixels.width &&
		    pixels.surfaceHeight == pixels.height) {
			// The surface has the window's size at last: the picture goes in whole, and later
			// presents go straight into the surface.
			CopyPixels(pixels.waiting.Data(), (size_t)pixels.width * 4, pixels.surface,
			           pixels.pitch, pixels.format, pixels.width, pixels.height);
			pixels.waiting.Release();
			pixels.confirmed = true;
			pixels.dirty = true;
			pixels.left = 0;
			pixels.top = 0;
			pixels.right = pixels.width - 1;
			pixels.bottom = pixels.height - 1;
		}
		if (!pixels.dirty)
			continue;
		int32 right =
		    std::min<int32>(pixels.right, std::min(pixels.surfaceWidth, pixels.width) - 1);
		int32 bottom =
		    std::min<int32>(pixels.bottom, std::min(pixels.surfaceHeight, pixels.height) - 1);
		pixels.dirty = false;
		if (pixels.left > right || pixels.top > bottom)
			continue;
		int32 w = right - pixels.left + 1;
		int32 h = bottom - pixels.top + 1;
		native->second.presented = true;
		if (!pixels.waiting.IsEmpty()) {
			// Until then it shows what of the picture fits.
			CopyPixels(pixels.waiting.Data() +
			               ((size_t)pixels.top * pixels.width + pixels.left) * 4,
			           (size_t)pixels.width * 4, _SurfaceAt(pixels, pixels.left, pixels.top),
			           pixels.pitch, pixels.format, w, h);
		}
		if (pixels.xWindow != 0 && (size_t)w * h * 4 <= kPutBytes) {
			_PutPixels(pixels, pixels.left, pixels.top, w, h);
			continue;
		}
		if (fPutPending) {
			// SDL's put must not land under an older one of ours.
			_SyncPuts();
		}
		SDL_Rect rect = {pixels.left, pixels.top, w, h};
		SDL_UpdateWindowSurfaceRects(native->second.window, &rect, 1);
	}
	if (fSyncWaiters > 0)
		fPixelsPut.notify_all();
}

bool DisplaySdl::_OpenPutConnection()
{
	if (fPutTried)
		return fPut != nullptr;
	fPutTried = true;
	int screenNumber = 0;
	xcb_connection_t* connection =
	    xcb_connect(DisplayString(static_cast<Display*>(fXDisplay)), &screenNumber);
	if (xcb_connection_has_error(connection) != 0) {
		xcb_disconnect(connection);
		return false;
	}
	// Our pixels go as they are: 32 bits each, least significant byte first.
	const xcb_setup_t* setup = xcb_get_setup(connection);
	xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
	for (int i = 0; i < screenNumber && screen.rem > 0; i++)
		xcb_screen_next(&screen);
	bool fits = screen.rem > 0 && screen.data->root_depth == 24 &&
	            setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
	bool packed = false;
	for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0;
	     xcb_format_next(&format))
		packed = packed || (format.data->depth == 24 && format.data->bits_per_pixel == 32);
	if (!fits || !packed) {
		xcb_disconnect(connection);
		return false;
	}
	const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
	std::lock_guard<std::mutex> lock(fPixelLock);
	fPutGc = xcb_generate_id(connection);
	xcb_create_gc(connection, fPutGc, screen.data->root, 0, nullptr);
	if (shm != nullptr && shm->present)
		fShmCompletion = shm->first_event + XCB_SHM_COMPLETION;
	fPut = connection;
	return true;
}

bool DisplaySdl::_MakeSegment(Pixels& pixels)
{
	auto* connection = static_cast<xcb_connection_t*>(fPut);
	int id = shmget(IPC_PRIVATE, kPutBytes, IPC_CREAT | 0600);
	if (id < 0)
		return false;
	void* data = shmat(id, nullptr, 0);
	uint32 segment = xcb_generate_id(connection);
	xcb_generic_error_t* error = nullptr;
	if (data != (void*)-1)
		error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 1));
	// Gone once both sides have let go of it.
	shmctl(id, IPC_RMID, nullptr);
	if (data == (void*)-1 || error != nullptr) {
		// A server elsewhere, or one that cannot: the pixels go in the requests.
		free(error);
		if (data != (void*)-1)
			shmdt(data);
		fShmCompletion = -1;
		return false;
	}
	pixels.shmSeg = segment;
	pixels.shmData = static_cast<uint8*>(data);
	pixels.shmNext = 0;
	pixels.shmLargest = 0;
	pixels.shmWaiting = 0;
	pixels.shmUnasked = false;
	return true;
}

void DisplaySdl::_DropSegment(Pixels& pixels)
{
	if (pixels.shmSeg == 0)
		return;
	// The server reads what was put before it detaches.
	auto* connection = static_cast<xcb_connection_t*>(fPut);
	xcb_shm_detach(connection, pixels.shmSeg);
	xcb_flush(connection);
	shmdt(pixels.shmData);
	pixels.shmSeg = 0;
	pixels.shmData = nullptr;
}

void DisplaySdl::_TakeCompletions(bool read)
{
	auto* connection = static_cast<xcb_connection_t*>(fPut);
	// Besides completions only errors come, of puts to windows that are gone. One read of
	// the socket brings all that waits there.
	for (xcb_generic_event_t* event = read ? xcb_poll_for_event(connection)
	                                       : xcb_poll_for_queued_event(connection);
	     event != nullptr; event = xcb_poll_for_queued_event(connection)) {
		if ((event->response_type & 0x7f) == fShmCompletion) {
			uint32 segment = reinterpret_cast<xcb_shm_completion_event_t*>(event)->shmseg;
			for (auto& [id, pixels] : fPixels) {
				if (pixels.shmSeg == segment && pixels.shmWaiting > 0)
					pixels.shmWaiting--;
			}
		}
		free(event);
	}
}

bool DisplaySdl::_PlaceInSegment(Pixels& pixels, size_t bytes, size_t* offset)
{
	if (fShmCompletion < 0 || (pixels.shmSeg == 0 && !_MakeSegment(pixels)))
		return false;
	if (pixels.shmNext + bytes <= kPutBytes) {
		*offset = pixels.shmNext;
		return true;
	}
	// The ring starts over: the server must have read all of it. A change larger than any
	// of the round came after the last one that asked; only a round trip tells then.
	if (pixels.shmUnasked)
		_SyncPuts();
	if (pixels.shmWaiting > 0)
		_TakeCompletions(false);
	if (pixels.shmWaiting > 0)
		_TakeCompletions(true); // the round's completion, a frame or more ago, waits in the socket
	if (pixels.shmWaiting > 0)
		return false;
	pixels.shmNext = 0;
	pixels.shmLargest = 0;
	pixels.shmUnasked = false;
	*offset = 0;
	return true;
}

void DisplaySdl::_PutPixels(Pixels& pixels, int32 left, int32 top, int32 width, int32 height)
{
	auto* connection = static_cast<xcb_connection_t*>(fPut);
	size_t rowBytes = (size_t)width * 4;
	// On X the surface has our pixels' layout (the put connection is used only then).
	const uint8* data = _SurfaceAt(pixels, left, top);
	size_t offset = 0;
	if (_PlaceInSegment(pixels, rowBytes * height, &offset)) {
		for (int32 y = 0; y < height; y++)
			memcpy(pixels.shmData + offset + y * rowBytes, data + (size_t)y * pixels.pitch,
			       rowBytes);
		pixels.shmNext = offset + rowBytes * height;
		pixels.shmLargest = std::max(pixels.shmLargest, rowBytes * height);
		// The last of the round when a change as large as the round's largest would not fit.
		bool ask = pixels.shmNext + pixels.shmLargest > kPutBytes;
		xcb_shm_put_image(connection, pixels.xWindow, fPutGc, width, height, 0, 0, width, height,
		                  left, top, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, ask ? 1 : 0, pixels.shmSeg,
		                  (uint32)offset);
		pixels.shmWaiting += ask ? 1 : 0;
		pixels.shmUnasked = !ask;
		xcb_flush(connection);
		fPutPending = true;
		return;
	}
	if ((size_t)pixels.pitch != rowBytes) {
		fPutRows.resize(rowBytes * height);
		for (int32 y = 0; y < height; y++)
			memcpy(fPutRows.data() + y * rowBytes, data + (size_t)y * pixels.pitch, rowBytes);
		data = fPutRows.data();
	}
	xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixels.xWindow, fPutGc, width, height,
	              left, top, 0, 24, rowBytes * height, data);
	xcb_flush(connection);
	fPutPending = true;
}

void DisplaySdl::_SyncPuts()
{
	auto* connection = static_cast<xcb_connection_t*>(fPut);
	free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
	_TakeCompletions(true);
	fPutPending = false;
}

void DisplaySdl::_Expect(std::deque<std::pair<int32, int32>>& pending, int32 a, int32 b)
{
	// A window manager may fold several requests into one event; old ones expire.
	if (pending.size() >= 16)
		pending.pop_front();
	pending.emplace_back(a, b);
}

bool DisplaySdl::_IsEcho(std::deque<std::pair<int32, int32>>& pending, int32 a, int32 b)
{
	for (auto it = pending.begin(); it != pending.end(); ++it) {
		if (it->first == a && it->second == b) {
			pending.erase(pending.begin(), it + 1);
			return true;
		}
	}
	return false;
}

bool DisplaySdl::_XPosition(unsigned long xWindow, int32* x, int32* y)
{
	Display* display = static_cast<Display*>(fXDisplay);
	Window child;
	int rootX, rootY;
	if (display == nullptr || xWindow == 0 ||
	    !XTranslateCoordinates(display, xWindow, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
	                           &child))
		return false;
	*x = rootX;
	*y = rootY;
	return true;
}

int32 DisplaySdl::_IdForX(unsigned long xWindow)
{
	for (auto& [id, native] : fNative) {
		if (native.xWindow == xWindow)
			return id;
	}
	return -1;
}

int32 DisplaySdl::_IdFor(uint32 sdlWindowId)
{
	for (auto& [id, native] : fNative) {
		if (native.sdlId == sdlWindowId)
			return id;
	}
	return -1;
}

uint32 DisplaySdl::_Modifiers(uint16 mod)
{
	uint32 modifiers = 0;
	if (mod & KMOD_LSHIFT)
		modifiers |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	if (mod & KMOD_RSHIFT)
		modifiers |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
	// Haiku's default keyboard: Alt is the command key (shortcuts), Ctrl the control key,
	// the Windows key the option key.
	if (mod & KMOD_LALT)
		modifiers |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
	if (mod & KMOD_RALT)
		modifiers |= B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
	if (mod & KMOD_LCTRL)
		modifiers |= B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
	if (mod & KMOD_RCTRL)
		modifiers |= B_CONTROL_KEY | B_RIGHT_CONTROL_KEY;
	if (mod & KMOD_LGUI)
		modifiers |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
	if (mod & KMOD_RGUI)
		modifiers |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
	if (mod & KMOD_CAPS)
		modifiers |= B_CAPS_LOCK;
	if (mod & KMOD_NUM)
		modifiers |= B_NUM_LOCK;
	return modifiers;
}

void DisplaySdl::_HandleRawEvent(const SDL_Event& event)
{
	const SDL_SysWMmsg* message = event.syswm.msg;
	if (!fRawPointer || message == nullptr || message->subsystem != SDL_SYSWM_X11)
		return;
	const XEvent& raw = message->msg.x11.event;
	if ((raw.type == FocusIn || raw.type == FocusOut) && fXGrab != 0) {
		_KeepGrab();
		return;
	}
	if (raw.type != MotionNotify && raw.type != ButtonPress && raw.type != ButtonRelease)
		return;
	// The X state is the buttons held before the event.
	unsigned int state = raw.type == MotionNotify ? raw.xmotion.state : raw.xbutton.state;
	uint32 buttons = ((state & Button1Mask) != 0 ? B_PRIMARY_MOUSE_BUTTON : 0) |
	                 ((state & Button3Mask) != 0 ? B_SECONDARY_MOUSE_BUTTON : 0) |
	                 ((state & Button2Mask) != 0 ? B_TERTIARY_MOUSE_BUTTON : 0);
	int32 kind = DisplayInput::kMouseMoved;
	if (raw.type != MotionNotify) {
		// Buttons 4 to 7 are the wheel, which SDL reports.
		uint32 bit = raw.xbutton.button == Button1   ? B_PRIMARY_MOUSE_BUTTON
		             : raw.xbutton.button == Button3 ? B_SECONDARY_MOUSE_BUTTON
		             : raw.xbutton.button == Button2 ? B_TERTIARY_MOUSE_BUTTON
		                                             : 0;
		if (bit == 0)
			return;
		kind = raw.type == ButtonPress ? DisplayInput::kMouseDown : DisplayInput::kMouseUp;
		buttons = raw.type == ButtonPress ? (buttons | bit) : (buttons & ~bit);
		if (kind == DisplayInput::kMouseUp) {
			// A quick click can be released before the focus change it caused is handled;
			// _KeepGrab then ended the press already, and this release is the same one.
			std::lock_guard<std::mutex> lock(fLock);
			if ((fButtons & bit) == 0)
				return;
		}
	}
	int32 id = _IdForX(raw.xany.window);
	float x = raw.type == MotionNotify ? raw.xmotion.x_root : raw.xbutton.x_root;
	float y = raw.type == MotionNotify ? raw.xmotion.y_root : raw.xbutton.y_root;
	if (kind == DisplayInput::kMouseDown && fXGrab == 0 && id >= 0)
		_GrabPointer(raw.xany.window, raw.xbutton.time);
	else if (kind == DisplayInput::kMouseUp && buttons == 0)
		_GrabPointer(0, raw.xbutton.time);
	_PointerEvent(kind, id, x, y, buttons, system_time());
}

static bool IsTrackedRelease(const XEvent& event)
{
	return event.type == ButtonRelease && event.xbutton.button >= Button1 &&
	       event.xbutton.button <= Button3;
}

// An XCheckIfEvent predicate that takes nothing from the queue.
static Bool NoteTrackedRelease(Display*, XEvent* event, XPointer found)
{
	if (IsTrackedRelease(*event))
		*reinterpret_cast<bool*>(found) = true;
	return False;
}

// Whether a button release waits to be handled: in SDL's queue, or still in Xlib's.
static bool ReleaseQueued(Display* display)
{
	int count = SDL_PeepEvents(NULL, 0, SDL_PEEKEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT);
	if (count > 0) {
		std::vector<SDL_Event> queued(count);
		count = SDL_PeepEvents(queued.data(), count, SDL_PEEKEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT);
		for (int i = 0; i < count; i++) {
			const SDL_SysWMmsg* message = queued[i].syswm.msg;
			if (message != NULL && message->subsystem == SDL_SYSWM_X11 &&
			    IsTrackedRelease(message->msg.x11.event))
				return true;
		}
	}
	bool found = false;
	XEvent unused;
	XCheckIfEvent(display, &unused, NoteTrackedRelease, reinterpret_cast<XPointer>(&found));
	return found;
}

void DisplaySdl::_KeepGrab()
{
	// SDL let the pointer go when the focus changed. Take it again, and if the buttons went
	// up meanwhile, end the press here, unless the release is still to come from the queue
	// (a quick drag: its last moves wait there before it, and must not come after a release).
	Display* display = static_cast<Display*>(fXDisplay);
	Window window = fXGrab;
	_GrabPointer(window, CurrentTime);
	Window root, child;
	int rootX, rootY, x, y;
	unsigned int state;
	if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &state) ||
	    (state & (Button1Mask | Button2Mask | Button3Mask)) != 0)
		return;
	// Events sent before the query's reply are queued by now, so a release missing from the
	// queues went elsewhere. A queued one ends the press in its turn; the grab, though, must
	// go now: an ungrab with the release's own time would come before the grab just taken,
	// and X would ignore it.
	const bool releaseQueued = ReleaseQueued(display);
	_GrabPointer(0, CurrentTime);
	if (releaseQueued)
		return;
	const int32 id = _IdForX(window);
	const float releasedX = (float)rootX, releasedY = (float)rootY;
	uint32 held;
	bool moved;
	{
		std::lock_guard<std::mutex> lock(fLock);
		held = fButtons;
		moved = fPointerX != releasedX || fPointerY != releasedY;
	}
	// The moves made while SDL had let go went elsewhere too: the press first follows the
	// pointer to where it was released, so that a drag ends there.
	if (held != 0 && moved)
		_PointerEvent(DisplayInput::kMouseMoved, id, releasedX, releasedY, held, system_time());
	_PointerEvent(DisplayInput::kMouseUp, id, releasedX, releasedY, 0, system_time());
}

void DisplaySdl::_SetXTitle(unsigned long xWindow, const std::string& title)
{
	Display* display = static_cast<Display*>(fXDisplay);
	if (display == nullptr || xWindow == 0)
		return;
	char* list[] = {const_cast<char*>(title.c_str())};
	XTextProperty property;
	if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) != Success)
		return;
	XSetWMName(display, xWindow, &property);
	XFree(property.value);
	XFlush(display);
}

void DisplaySdl::_GrabPointer(unsigned long xWindow, unsigned long time)
{
	Display* display = static_cast<Display*>(fXDisplay);
	if (display == nullptr)
		return;
	fXGrab = xWindow;
	if (xWindow == 0) {
		XUngrabPointer(display, time);
		return;
	}
	XGrabPointer(display, xWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
	             GrabModeAsync, GrabModeAsync, None, None, time);
}

void DisplaySdl::_PointerEvent(int32 kind, int32 id, float screenX, float screenY, uint32 buttons,
                               bigtime_t when)
{
	if (kind == DisplayInput::kMouseDown && id >= 0 &&
	    SDL_GetKeyboardFocus() != fNative[id].window) {
		// A click gives the window the keyboard, as on Haiku, also where no window manager
		// does it (or after the focused window went away).
		SDL_SetWindowInputFocus(fNative[id].window);
	}
	std::lock_guard<std::mutex> lock(fLock);
	fModifiers = _Modifiers(SDL_GetModState());
	_Pointer(kind, id, screenX, screenY, buttons, when);
}

void DisplaySdl::_HandleEvent(const SDL_Event& event)
{
	bigtime_t when = system_time();
	switch (event.type) {
	case SDL_SYSWMEVENT:
		_HandleRawEvent(event);
		break;
	case SDL_MOUSEMOTION:
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		if (fRawPointer)
			break; // the raw X events said it already
		bool motion = event.type == SDL_MOUSEMOTION;
		int32 id = _IdFor(motion ? event.motion.windowID : event.button.windowID);
		int32 kind = motion                              ? DisplayInput::kMouseMoved
		             : event.type == SDL_MOUSEBUTTONDOWN ? DisplayInput::kMouseDown
		                                                 : DisplayInput::kMouseUp;
		// The window's position as SDL last heard of it, as near as SDL lets us get.
		int wx = 0, wy = 0;
		if (id >= 0)
			SDL_GetWindowPosition(fNative[id].window, &wx, &wy);
		float x = (float)(wx + (motion ? event.motion.x : event.button.x));
		float y = (float)(wy + (motion ? event.motion.y : event.button.y));
		uint32 buttons = 0;
		if (motion) {
			buttons = ButtonsFromSdl(event.motion.state);
		} else {
			// As held before this event (SDL's own state may be further on by now).
			{
				std::lock_guard<std::mutex> lock(fLock);
				buttons = fButtons;
			}
			uint32 bit = event.button.button == SDL_BUTTON_LEFT    ? B_PRIMARY_MOUSE_BUTTON
			             : event.button.button == SDL_BUTTON_RIGHT ? B_SECONDARY_MOUSE_BUTTON
			                                                       : B_TERTIARY_MOUSE_BUTTON;
			buttons = kind == DisplayInput::kMouseDown ? (buttons | bit) : (buttons & ~bit);
		}
		_PointerEvent(kind, id, x, y, buttons, when);
		break;
	}
	case SDL_MOUSEWHEEL: {
		int32 id = _IdFor(event.wheel.windowID);
		float dy = event.wheel.preciseY;
		float dx = event.wheel.preciseX;
		if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
			dy = -dy;
			dx = -dx;
		}
		std::lock_guard<std::mutex> lock(fLock);
		// SDL counts away from the user as positive; Haiku counts downwards.
		_Pointer(DisplayInput::kWheel, id, fPointerX, fPointerY, fButtons, when, dx, -dy);
		break;
	}
	case SDL_KEYDOWN:
	case SDL_KEYUP: {
		int32 id = _IdFor(event.key.windowID);
		SDL_Keycode sym = event.key.keysym.sym;
		int32 special = SpecialKeyByte(sym);
		int32 kind = event.type == SDL_KEYDOWN ? DisplayInput::kKeyDown : DisplayInput::kKeyUp;
		// The modifiers the key was pressed with, not SDL's present ones: one pump takes in
		// every event X has queued, so on a busy machine Control may be up again by the time
		// its V is handled (and a paste's read of the clipboard pumps X once more).
		uint32 modifiers = _Modifiers(event.key.keysym.mod);
		// SDL tells of another program's copy only when it takes the clipboard from us: a
		// paste (Alt+V or Control+V) reads the clipboard afresh before the key goes out.
		if (kind == DisplayInput::kKeyDown && sym == SDLK_v &&
		    (event.key.keysym.mod & (KMOD_ALT | KMOD_CTRL)) != 0)
			_ReadClipboard();
		std::lock_guard<std::mutex> lock(fLock);
		fLastKey = event.key.keysym.scancode;
		if (kind == DisplayInput::kKeyDown)
			fSuppressText = false;
		char bytes[8] = {};
		if (special != 0) {
			bytes[0] = (char)special;
			_Key(kind, id, fLastKey, special, bytes, modifiers, when);
		} else if (sym >= 'a' && sym <= 'z' && (modifiers & B_CONTROL_KEY) != 0 &&
		           (modifiers & B_COMMAND_KEY) == 0) {
			// Control and a letter types the control character, as Haiku's keymap does.
			bytes[0] = (char)(sym - 'a' + 1);
			_Key(kind, id, fLastKey, sym, bytes, modifiers, when);
			if (kind == DisplayInput::kKeyDown)
				fSuppressText = true;
		} else if (sym >= 32 && sym < 127 &&
		           ((modifiers & B_COMMAND_KEY) != 0 || kind == DisplayInput::kKeyUp)) {
			// Shortcuts type no text: the key itself is reported, as Haiku does.
			bytes[0] = (char)sym;
			_Key(kind, id, fLastKey, sym, bytes, modifiers, when);
			if (kind == DisplayInput::kKeyDown)
				fSuppressText = true;
		} else if (kind == DisplayInput::kKeyUp) {
			_Key(kind, id, fLastKey, 0, bytes, modifiers, when);
		} else {
			fModifiers = modifiers;
		}
		break;
	}
	case SDL_TEXTINPUT: {
		if (fSuppressText)
			break;
		int32 id = _IdFor(event.text.windowID);
		std::lock_guard<std::mutex> lock(fLock);
		// Those of the key that typed it (SDL's present ones may be ahead, as above).
		uint32 modifiers = fModifiers;
		const char* text = event.text.text;
		// One B_KEY_DOWN per character, as typed on Haiku.
		for (size_t i = 0; text[i] != '\0';) {
			char bytes[kUtf8CharacterBytes];
			i += CopyUtf8Character(text + i, bytes);
			int32 raw = (uint8)bytes[0] < 0x80 ? bytes[0] : 0;
			_Key(DisplayInput::kKeyDown, id, fLastKey, raw, bytes, modifiers, when);
		}
		break;
	}
	case SDL_CLIPBOARDUPDATE:
		// Another program (or we) took the clipboard: keep a copy any thread can read.
		_ReadClipboard();
		break;
	case SDL_WINDOWEVENT: {
		int32 id = _IdFor(event.window.windowID);
		DisplayInput input;
		input.when = when;
		switch (event.window.event) {
		case SDL_WINDOWEVENT_CLOSE:
			input.kind = DisplayInput::kCloseRequest;
			break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			input.kind = DisplayInput::kActivated;
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			input.kind = DisplayInput::kDeactivated;
			// X sends the focus's leaving and its arrival together; SDL has taken in both.
			input.focusStaysHere =
			    SDL_GetKeyboardFocus() != nullptr &&
			    SDL_GetKeyboardFocus() != SDL_GetWindowFromID(event.window.windowID);
			break;
		case SDL_WINDOWEVENT_MOVED:
			input.kind = DisplayInput::kMovedByUser;
			input.screenX = (float)event.window.data1;
			input.screenY = (float)event.window.data2;
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			// SDL gives the window a new surface when next asked.
			_SurfaceInDoubt(id);
			input.kind = DisplayInput::kResizedByUser;
			input.width = event.window.data1;
			input.height = event.window.data2;
			break;
		case SDL_WINDOWEVENT_EXPOSED: {
			// The window manager lost our pixels: show the surface again.
			std::lock_guard<std::mutex> lock(fPixelLock);
			auto it = fPixels.find(id);
			if (it != fPixels.end() && it->second.width > 0) {
				it->second.dirty = true;
				it->second.left = 0;
				it->second.top = 0;
				it->second.right = it->second.width - 1;
				it->second.bottom = it->second.height - 1;
			}
			return;
		}
		default:
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		auto record = fWindows.find(id);
		if (record == fWindows.end())
			return;
		// Our own requests come back as events too, maybe after later ones were made: only
		// changes nobody asked for are news.
		auto native = fNative.find(id);
		if (native == fNative.end())
			return;
		if (input.kind == DisplayInput::kMovedByUser) {
			std::deque<std::pair<int32, int32>>& pending = native->second.pendingMoves;
			if (_IsEcho(pending, (int32)input.screenX, (int32)input.screenY))
				return;
			// SDL turns a move into screen coordinates through the parent the window has
			// when SDL reads the event: one sent before the window manager took the window
			// into its frame and read after counts the frame's position twice. Where X has
			// the window now is what counts; when that is a move of ours, its echo is
			// still to come.
			int32 x, y;
			if (_XPosition(native->second.xWindow, &x, &y) &&
			    (x != (int32)input.screenX || y != (int32)input.screenY)) {
				if (std::find(pending.begin(), pending.end(), std::make_pair(x, y)) !=
				    pending.end())
					return;
				input.screenX = (float)x;
				input.screenY = (float)y;
			}
		}
		if (input.kind == DisplayInput::kResizedByUser &&
		    _IsEcho(native->second.pendingSizes, input.width, input.height))
			return;
		_WindowEvent(id, input);
		break;
	}
	default:
		break;
	}
}

} // namespace wf
