// BFilePanel: a window for choosing a file. It lists a folder's entries (folders first, all
// entries shown: nothing is filtered), goes into a folder on a double click, Enter or Open,
// and up with "Up". Choosing a file sends a copy of the panel's message (B_REFS_RECEIVED
// unless given) with the file's entry_ref in "refs" to the target (the application unless
// given), then hides the panel when it hides when done. Cancel or closing the window hides
// it and sends B_CANCEL with "old_what". The panel is not modal. Only B_OPEN_PANEL is
// made; the starting folder is the user's home folder unless given.
// The BFilePanel belongs to whoever made it and is used on that thread; its window runs on
// its own and goes with the panel.
#ifndef WF_FILE_PANEL_H
#define WF_FILE_PANEL_H

#include <Entry.h>
#include <Message.h>
#include <Messenger.h>
#include <StorageDefs.h>

class BWindow;
class BRefFilter;

namespace wf {
class FilePanelWindow;
}

enum file_panel_mode
{
	B_OPEN_PANEL,
	B_SAVE_PANEL,
};

enum file_panel_button
{
	B_CANCEL_BUTTON,
	B_DEFAULT_BUTTON,
};

class BFilePanel
{
public:
	// target and message are copied; the caller keeps them.
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
	           const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
	           bool allowMultipleSelection = true, BMessage* message = nullptr,
	           BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
	virtual ~BFilePanel();

	void Show();
	void Hide();
	bool IsShowing() const;
	BWindow* Window() const;

	void SetTarget(BMessenger target);
	BMessenger Messenger() const { return fTarget; }
	// Copied; the caller keeps message.
	void SetMessage(BMessage* message);
	void SetPanelDirectory(const entry_ref* directory);
	void SetPanelDirectory(const char* path);
	void GetPanelDirectory(entry_ref* directory) const;
	void SetHideWhenDone(bool on);
	bool HidesWhenDone() const { return fHideWhenDone; }
	file_panel_mode PanelMode() const { return fMode; }
	void Refresh();

private:
	BFilePanel(const BFilePanel&) = delete;
	BFilePanel& operator=(const BFilePanel&) = delete;

	// The window, locked when it is still there (the application may have closed it).
	wf::FilePanelWindow* _Lock() const;

	file_panel_mode fMode;
	BMessenger fTarget;
	bool fHideWhenDone;
	BMessenger fWindowMessenger;
	wf::FilePanelWindow* fWindow; // followed only while _Lock holds it
};

#endif
