// Private to the kits: how the display server joins BApplication's main loop.
//
// The server installs one ApplicationHooks with BApplication::SetHooks() before Run().
// Run() then never blocks on its queue itself: when the queue is empty it calls
// WaitForEvents(), and every message queued for the application calls Wake().
#ifndef WF_APPLICATION_HOOKS_H
#define WF_APPLICATION_HOOKS_H

#include <OS.h>

class BWindow;

namespace BPrivate {

class ApplicationHooks
{
public:
	virtual ~ApplicationHooks() {}

	// Main thread. Handles pending display events, then blocks until a display event or
	// Wake(), at most timeout microseconds (B_INFINITE_TIMEOUT: no limit).
	virtual void WaitForEvents(bigtime_t timeout) = 0;
	// Any thread. Makes the current or the next WaitForEvents() return soon (a wake that
	// comes before WaitForEvents() blocks must not be lost).
	virtual void Wake() = 0;
	// Application thread, from BApplication::QuitRequested(): asks each window to quit
	// and quits those that agree; true when all did.
	virtual bool QuitAllWindows() { return true; }
	virtual int32 CountWindows() { return 0; }
	virtual BWindow* WindowAt(int32 index) { return NULL; }
	// Main thread: at the start of Run() and when its loop has ended.
	virtual void RunStarting() {}
	virtual void RunEnded() {}
};

} // namespace BPrivate

#endif
