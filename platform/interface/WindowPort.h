// A window's side of the display server: creates the server's window, turns the server's
// input into the Interface Kit's messages posted to the window, and keeps the process's list
// of windows. Owned by its BWindow; DisplayEvent is called on the server's thread and only
// posts. Sync() is for tests: it returns once the window has handled every message posted
// before the call and drawn what they invalidated (false if the window is gone or the time
// limit passed).
#ifndef WF_INTERFACE_WINDOW_PORT_H
#define WF_INTERFACE_WINDOW_PORT_H

#include "host/DisplayServer.h"

#include <SupportDefs.h>

#include <string>
#include <vector>

class BWindow;

namespace wf {

// Private message codes of the window.
enum
{
	kMsgWindowUpdate = '_UPD',
	kMsgWindowSync = '_SYN',
	kMsgWindowClose = '_WCL',
};

// A pointer message for the window's pointer listeners only (the pointer is elsewhere).
constexpr char kFieldListenerOnly[] = "_wf:listener_only";
// In B_WINDOW_ACTIVATED: the focus went to another window of this program.
constexpr char kFieldFocusStaysHere[] = "_wf:focus_stays_here";

class WindowPort : public DisplayClient
{
public:
	WindowPort(BWindow* window, const DisplayWindowSettings& settings);
	~WindowPort() override;

	int32 Id() const { return fId; }
	DisplayServer* Server() const { return fServer; }

	void DisplayEvent(const DisplayInput& input) override;

	static int32 CountWindows();
	static BWindow* WindowAt(int32 index);
	static int32 IdOf(BWindow* window);
	// The first window with this title, looked up under the list's lock so that no window
	// goes away while its title is read; null when there is none.
	static BWindow* FindByTitle(const char* title);

	static bool Sync(BWindow* window, bigtime_t timeout = 10000000);
	// Copies the window's back buffer (B_RGB32, width × height, rows of width pixels)
	// under the window's lock; false if the lock cannot be taken.
	static bool CopyPixels(BWindow* window, std::vector<uint32>* pixels, int32* width,
	                       int32* height);
	// Called by the window when it handles kMsgWindowSync.
	static void SyncHandled(void* cookie);

private:
	BWindow* fWindow;
	DisplayServer* fServer;
	int32 fId;
};

} // namespace wf

#endif
