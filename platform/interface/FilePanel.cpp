/*
 * Runs a file panel as a thin shell around a FilePanelWindow, which has its own thread and stays
 * hidden until Show(). The other calls that touch the window take its lock through _Lock(), work
 * on it and unlock it again; if the window has gone they leave it alone. The destructor is the
 * exception, as it ends the window instead of unlocking it.
 */
#include <FilePanel.h>

#include <AppDefs.h>
#include <Application.h>

#include "interface/FilePanelWindow.h"

#include <cstdlib>

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message,
                       BRefFilter* filter, bool modal, bool hideWhenDone)
    : fMode(mode), fTarget(target != nullptr ? *target : be_app_messenger),
      fHideWhenDone(hideWhenDone), fWindow(nullptr)
{
	// The start folder is the given directory, else HOME, else the root; an empty HOME counts as
	// unset.
	std::string folder;
	if (directory != nullptr && directory->path() != nullptr)
		folder = directory->path();
	else if (const char* home = getenv("HOME"); home != nullptr && home[0] != '\0')
		folder = home;
	else
		folder = "/";
	// A copy goes to the window, so the caller's message is neither kept nor deleted here.
	BMessage answer(message != nullptr ? *message : BMessage(B_REFS_RECEIVED));
	fWindow = new wf::FilePanelWindow(folder, fTarget, answer, hideWhenDone);
	// The window starts hidden: its first Show starts its thread, and Hide keeps it hidden.
	fWindow->Hide();
	fWindow->Show();
	fWindowMessenger = BMessenger(fWindow);
}

// Locks through the messenger, not the pointer, so a window that no longer exists gives null
// instead of being touched. A caller that gets a window must unlock it.
wf::FilePanelWindow* BFilePanel::_Lock() const
{
	return fWindowMessenger.LockTarget() ? fWindow : nullptr;
}

BFilePanel::~BFilePanel()
{
	if (wf::FilePanelWindow* window = _Lock()) {
		// From here on a quit request is no longer turned into a cancel. Quit() takes the window
		// and its lock away, so no Unlock() follows.
		window->AllowQuit();
		window->Quit();
	}
}

void BFilePanel::Show()
{
	wf::FilePanelWindow* window = _Lock();
	if (window == nullptr)
		return;
	if (window->IsHidden()) {
		// What the folder holds now: files may have come or gone while it was hidden.
		window->SetFolder(window->Folder());
		window->Show();
	}
	window->Activate();
	window->Unlock();
}

void BFilePanel::Hide()
{
	wf::FilePanelWindow* window = _Lock();
	if (window == nullptr)
		return;
	// Hide() calls nest: a second one would need two Show() calls to undo.
	if (!window->IsHidden())
		window->Hide();
	window->Unlock();
}

bool BFilePanel::IsShowing() const
{
	wf::FilePanelWindow* window = _Lock();
	if (window == nullptr)
		return false;
	bool showing = !window->IsHidden();
	window->Unlock();
	return showing;
}

BWindow* BFilePanel::Window() const
{
	return fWindow;
}

void BFilePanel::SetTarget(BMessenger target)
{
	fTarget = target;
	if (wf::FilePanelWindow* window = _Lock()) {
		window->SetTarget(target);
		window->Unlock();
	}
}

void BFilePanel::SetMessage(BMessage* message)
{
	if (wf::FilePanelWindow* window = _Lock()) {
		window->SetMessage(message != nullptr ? *message : BMessage(B_REFS_RECEIVED));
		window->Unlock();
	}
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
	if (directory != nullptr && directory->path() != nullptr)
		SetPanelDirectory(directory->path());
}

void BFilePanel::SetPanelDirectory(const char* path)
{
	wf::FilePanelWindow* window = path != nullptr ? _Lock() : nullptr;
	if (window == nullptr)
		return;
	window->SetFolder(path);
	window->Unlock();
}

void BFilePanel::GetPanelDirectory(entry_ref* directory) const
{
	wf::FilePanelWindow* window = directory != nullptr ? _Lock() : nullptr;
	if (window == nullptr)
		return;
	// If the window is gone, the caller's entry_ref keeps what it held.
	directory->set_path(window->Folder().c_str());
	window->Unlock();
}

void BFilePanel::SetHideWhenDone(bool on)
{
	fHideWhenDone = on;
	if (wf::FilePanelWindow* window = _Lock()) {
		window->SetHideWhenDone(on);
		window->Unlock();
	}
}

void BFilePanel::Refresh()
{
	wf::FilePanelWindow* window = _Lock();
	if (window == nullptr)
		return;
	// Setting the same folder again rereads it from disk.
	window->SetFolder(window->Folder());
	window->Unlock();
}
