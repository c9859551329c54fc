// Private to the kits: the one menu that is open in the process, and the input of other
// windows that belongs to it. Opening a menu closes the one that was open. While a menu is
// open, a press in any other window closes it (and goes nowhere else) unless it lands on the
// menu bar the menu hangs from; pointer moves with a button held, releases and key presses
// go to the menu, so pressing on a title or a pop-up's spot and dragging onto an item works.
// Any thread; the calls only post to the menu's window.
#ifndef WF_INTERFACE_MENU_TRACKING_H
#define WF_INTERFACE_MENU_TRACKING_H

#include <SupportDefs.h>

class BMessage;
class BView;
class BWindow;

namespace wf {

// Private message codes of menu windows and menu bars.
enum
{
	kMsgMenuPointer = '_MPT', // "what", "screen", "buttons": pointer input from elsewhere
	kMsgMenuKey = '_MKY',     // "bytes": a key pressed elsewhere
	kMsgMenuClose = '_MCL',   // close without a choice
	kMsgMenuDone = '_MCD',    // to the menu bar: "menu" (pointer), "index" (-1: none)
};

namespace menu_tracking {

// ownerWindow and ownerBar are only compared, never followed; both may be null.
void Register(BWindow* menuWindow, BWindow* ownerWindow, const BView* ownerBar);
void Unregister(BWindow* menuWindow);
// Closes the open menu if it hangs from bar (which is going away).
void CloseFor(const BView* bar);
// Closes whatever menu is open.
void CloseAll();
bool IsOpen();
// Called by window for its pointer and key messages; true when the message went to the
// open menu instead and window must not handle it.
bool Intercept(BWindow* window, BMessage* message);

} // namespace menu_tracking
} // namespace wf

#endif
