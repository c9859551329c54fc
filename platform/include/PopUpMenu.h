// BPopUpMenu: a menu that opens at a point of the screen, on request.
// Go opens it in its own window. With async, Go returns at once; the chosen item's message
// (when deliversMessage) reaches its target from the menu's window, and with
// SetAsyncAutoDestruct(true) the menu deletes itself once it has closed: the caller must not
// touch it after Go. Without async, Go waits until the menu closes (a window calling it goes
// on drawing and handling pointer input meanwhile) and returns the chosen item or null.
// openAnyway keeps the menu open when no mouse button is held; without it, Go opens nothing
// then. Radio mode and the label from the marked item are on unless the constructor says no.
#ifndef WF_POP_UP_MENU_H
#define WF_POP_UP_MENU_H

#include <Menu.h>

class BPopUpMenu : public BMenu
{
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
	           menu_layout layout = B_ITEMS_IN_COLUMN);
	~BPopUpMenu() override;

	BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
	              bool async = false);
	BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
	              bool async = false);

	void SetAsyncAutoDestruct(bool on) { fAutoDestruct = on; }
	bool AsyncAutoDestruct() const { return fAutoDestruct; }

private:
	bool fAutoDestruct;
};

#endif
