// Private to the kits: the window of a BFilePanel. It keeps the folder, the target and the
// message; the panel changes them only under the window's lock. Folder listings read the
// file system on the window's thread; a folder that cannot be read lists nothing. Typing
// in the list selects the first entry whose name starts with what was typed (case aside);
// a pause of a second starts a new name.
#ifndef WF_INTERFACE_FILE_PANEL_WINDOW_H
#define WF_INTERFACE_FILE_PANEL_WINDOW_H

#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include <string>
#include <vector>

class BButton;
class BListView;
class BStringView;

namespace wf {

class FilePanelWindow : public BWindow
{
public:
	FilePanelWindow(const std::string& folder, BMessenger target, BMessage message,
	                bool hideWhenDone);
	~FilePanelWindow() override;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	// Under the window's lock.
	void SetFolder(const std::string& folder);
	const std::string& Folder() const { return fFolder; }
	void SetTarget(BMessenger target) { fTarget = target; }
	void SetMessage(const BMessage& message) { fMessage = message; }
	void SetHideWhenDone(bool on) { fHideWhenDone = on; }
	// Lets the panel's destructor close the window for good.
	void AllowQuit() { fMayQuit = true; }

private:
	struct Entry
	{
		std::string name;
		bool folder;
	};

	void _List();
	void _ClearList();
	void _Open(int32 index);
	void _Cancel();
	void _TypeAhead(const char* bytes, bigtime_t when);

	std::string fFolder;
	BMessenger fTarget;
	BMessage fMessage;
	bool fHideWhenDone;
	bool fMayQuit;
	std::vector<Entry> fEntries;
	std::string fTyped;
	bigtime_t fLastTyped;
	BStringView* fPath;
	BListView* fList;
	BButton* fOpen;
};

} // namespace wf

#endif
