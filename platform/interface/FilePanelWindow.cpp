/*
 * Shows one folder as a list, lets the user walk through folders, and sends the target a message
 * when a file is opened or the panel is cancelled. Buttons and list invocations arrive in
 * MessageReceived(), while DispatchMessage() takes typed characters before the list sees them.
 * Each change of folder goes through SetFolder(), which sets fFolder and calls _List(). That
 * rebuilds fEntries and the list rows in the same order, so a row number is also an index into
 * fEntries.
 */
#include "interface/FilePanelWindow.h"

#include <AppDefs.h>
#include <Button.h>
#include <Entry.h>
#include <ListView.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringItem.h>
#include <StringView.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace wf {
namespace {

enum
{
	kMsgUp = '_FUP',
	kMsgOpen = '_FOP',
	kMsgCancel = '_FCN',
};

constexpr float kWidth = 500;
constexpr float kHeight = 340;

// The root already ends in a slash: "/" and "tmp" give "/tmp", not "//tmp".
std::string Join(const std::string& folder, const std::string& name)
{
	return folder == "/" ? "/" + name : folder + "/" + name;
}

// Names are compared and matched whatever their case, as Tracker does.
std::string Lowered(std::string text)
{
	// The cast matters: tolower() is undefined for negative values, which bytes above 127 can be
	// as char.
	for (char& c : text)
		c = (char)tolower((unsigned char)c);
	return text;
}

} // namespace

FilePanelWindow::FilePanelWindow(const std::string& folder, BMessenger target, BMessage message,
                                 bool hideWhenDone)
    : BWindow(BRect(0, 0, kWidth - 1, kHeight - 1), "Open", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE | B_CLOSE_ON_ESCAPE),
      fTarget(target), fMessage(message), fHideWhenDone(hideWhenDone), fMayQuit(false),
      fLastTyped(0)
{
	BRect bounds = Bounds();
	BView* panel = new BView(bounds, "panel", B_FOLLOW_ALL, 0);
	panel->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	AddChild(panel);

	fPath = new BStringView(BRect(10, 8, bounds.right - 90, 26), "path", "",
	                        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	panel->AddChild(fPath);
	BButton* up = new BButton(BRect(bounds.right - 80, 5, bounds.right - 10, 29), "up", "Up",
	                          new BMessage(kMsgUp), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	panel->AddChild(up);

	fList =
	    new BListView(BRect(11, 38, bounds.right - 12 - B_V_SCROLL_BAR_WIDTH, bounds.bottom - 50),
	                  "entries", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
	// Invoking a row sends the same message as the Open button, so both end in _Open() with the
	// current selection.
	fList->SetInvocationMessage(new BMessage(kMsgOpen));
	panel->AddChild(new BScrollView("scroll", fList, B_FOLLOW_ALL, 0, false, true));

	BButton* cancel = new BButton(
	    BRect(bounds.right - 180, bounds.bottom - 38, bounds.right - 100, bounds.bottom - 12),
	    "cancel", "Cancel", new BMessage(kMsgCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	panel->AddChild(cancel);
	fOpen = new BButton(
	    BRect(bounds.right - 90, bounds.bottom - 38, bounds.right - 10, bounds.bottom - 12), "open",
	    "Open", new BMessage(kMsgOpen), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	panel->AddChild(fOpen);
	SetDefaultButton(fOpen);

	SetSizeLimits(300, 32767, 200, 32767);
	CenterOnScreen();
	// SetFolder() fills fPath and fList, so it must come after both are created.
	SetFolder(folder);
	fList->MakeFocus(true);
}

FilePanelWindow::~FilePanelWindow()
{
	// The list still exists here, because BWindow's destructor, which takes down the views, runs
	// after this body.
	_ClearList();
}

void FilePanelWindow::_ClearList()
{
	// The list does not own its items, and still looks at them while it lets them go.
	std::vector<BListItem*> items;
	for (int32 i = 0; i < fList->CountItems(); i++)
		items.push_back(fList->ItemAt(i));
	fList->MakeEmpty();
	for (BListItem* item : items)
		delete item;
}

void FilePanelWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// A quit request through the queue is the window's close button or Escape: it only
	// hides the panel. The application quitting asks QuitRequested directly, and the window goes.
	if (message->what == B_QUIT_REQUESTED && handler == this && !fMayQuit) {
		_Cancel();
		return;
	}
	// Only printable characters without Command or Control start a name search. Arrows, Enter,
	// space and Escape are not above B_SPACE and go on to the list as usual. The uint8 cast keeps
	// bytes above 127, as in UTF-8 letters, from looking negative and being left out.
	if (message->what == B_KEY_DOWN && CurrentFocus() == fList) {
		const char* bytes = nullptr;
		int32 modifiers = message->GetInt32("modifiers", 0);
		if (message->FindString("bytes", &bytes) == B_OK && (uint8)bytes[0] > B_SPACE &&
		    bytes[0] != B_DELETE && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) == 0) {
			_TypeAhead(bytes, message->GetInt64("when", system_time()));
			return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}

void FilePanelWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgUp: {
		// The parent of "/home/user" is "/home"; the parent of "/" is "/" itself, so at the root
		// nothing happens.
		std::filesystem::path parent = std::filesystem::path(fFolder).parent_path();
		if (!parent.empty() && parent.string() != fFolder)
			SetFolder(parent.string());
		break;
	}
	case kMsgOpen:
		_Open(fList->CurrentSelection());
		break;
	case kMsgCancel:
		_Cancel();
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

// Makes the path absolute and resolves "." and ".." by text alone: "/home/user/../" becomes
// "/home/", then "/home". The final slash has to go, or the parent found by Up would be the same
// folder again. The argument may refer to fFolder itself, since the new path is complete before
// fFolder is overwritten.
void FilePanelWindow::SetFolder(const std::string& folder)
{
	std::error_code error;
	std::filesystem::path path = std::filesystem::absolute(folder, error);
	fFolder = error ? folder : path.lexically_normal().string();
	if (fFolder.size() > 1 && fFolder.back() == '/')
		fFolder.pop_back();
	_List();
}

void FilePanelWindow::_List()
{
	fEntries.clear();
	std::error_code error;
	std::filesystem::directory_iterator it(fFolder, error), end;
	// An error when opening the folder skips the loop, and one while stepping ends it with the
	// entries found so far. An entry whose kind cannot be read is listed as a file.
	for (; !error && it != end; it.increment(error)) {
		std::error_code kindError;
		bool folder = it->is_directory(kindError);
		fEntries.push_back({it->path().filename().string(), folder && !kindError});
	}
	// Folders first, then by name.
	std::sort(fEntries.begin(), fEntries.end(), [](const Entry& a, const Entry& b) {
		if (a.folder != b.folder)
			return a.folder;
		// The exact name breaks ties, so "README" comes before "readme" in each listing instead of
		// the order being left to chance.
		std::string left = Lowered(a.name), right = Lowered(b.name);
		return left != right ? left < right : a.name < b.name;
	});
	_ClearList();
	for (const Entry& entry : fEntries)
		fList->AddItem(new BStringItem((entry.name + (entry.folder ? "/" : "")).c_str()));
	fPath->SetText(fFolder.c_str());
	// A name typed here is looked for here only.
	fTyped.clear();
}

// An index of -1, which the list gives when nothing is selected, is ignored. A folder is entered;
// a file is sent to the target.
void FilePanelWindow::_Open(int32 index)
{
	if (index < 0 || index >= (int32)fEntries.size())
		return;
	const Entry& entry = fEntries[index];
	// Built before SetFolder() runs, because that clears fEntries and leaves entry pointing at
	// nothing.
	std::string path = Join(fFolder, entry.name);
	if (entry.folder) {
		SetFolder(path);
		return;
	}
	entry_ref ref;
	ref.set_path(path.c_str());
	// Adding the ref to a copy keeps fMessage as it was, so refs from earlier choices do not pile
	// up.
	BMessage answer(fMessage);
	answer.AddRef("refs", &ref);
	fTarget.SendMessage(&answer);
	if (fHideWhenDone && !IsHidden())
		Hide();
}

// Times are in microseconds. "d" followed by "o" within a second looks for "do"; after a longer
// pause "o" starts afresh. The search goes from the top, so a matching folder wins over a matching
// file. Without a match the selection stays, but the typed text is kept.
void FilePanelWindow::_TypeAhead(const char* bytes, bigtime_t when)
{
	if (when - fLastTyped > 1000000)
		fTyped.clear();
	fLastTyped = when;
	fTyped += bytes;
	std::string typed = Lowered(fTyped);
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (Lowered(fEntries[i].name).compare(0, typed.size(), typed) == 0) {
			fList->Select((int32)i);
			fList->ScrollToSelection();
			return;
		}
	}
}

void FilePanelWindow::_Cancel()
{
	BMessage cancel(B_CANCEL);
	// Carries the code of the message a chosen file would have sent, so the target can tell which
	// request was cancelled.
	cancel.AddInt32("old_what", (int32)fMessage.what);
	fTarget.SendMessage(&cancel);
	if (!IsHidden())
		Hide();
}

} // namespace wf
