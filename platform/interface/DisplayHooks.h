// Joins the display server to BApplication's main loop: while the application's queue is
// empty, Run() lets the server handle its requests and input on the main thread; a message
// for the application wakes it. QuitRequested() asks every window through these hooks.
// Installed once, before main, by a static object; all members follow ApplicationHooks'
// thread rules.
#ifndef WF_INTERFACE_DISPLAY_HOOKS_H
#define WF_INTERFACE_DISPLAY_HOOKS_H

#include "app/ApplicationHooks.h"

namespace wf {

class DisplayHooks : public BPrivate::ApplicationHooks
{
public:
	DisplayHooks();

	void WaitForEvents(bigtime_t timeout) override;
	void Wake() override;
	bool QuitAllWindows() override;
	int32 CountWindows() override;
	BWindow* WindowAt(int32 index) override;
	void RunStarting() override;
	// The application's loop has ended: windows still open close without being asked, as
	// they do when a Haiku application goes away.
	void RunEnded() override;

	// Referenced by the windows so that linking any window brings the hooks along.
	static DisplayHooks* Installed();
};

} // namespace wf

#endif
