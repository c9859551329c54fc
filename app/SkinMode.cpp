#include "SkinMode.h"

#include <Alert.h>
#include <FilePanel.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <Screen.h>
#include <Window.h>

#include "MessageCodes.h"
#include "PlaybackController.h"
#include "SkinMainView.h"
#include "SkinWindow.h"

// Holds the lock of every skinned window that exists, so that none draws while the model
// or the dock changes under it. The windows never lock one another in the other order:
// the main player's drag locks the others after its own, as this does.
class SkinMode::WindowsLock
{
public:
	explicit WindowsLock(const std::vector<BWindow*>& windows)
	{
		for (BWindow* window : windows)
			if (window->LockLooper())
				fLocked.push_back(window);
	}
	~WindowsLock()
	{
		for (auto window = fLocked.rbegin(); window != fLocked.rend(); ++window)
			(*window)->UnlockLooper();
	}
	WindowsLock(const WindowsLock&) = delete;
	WindowsLock& operator=(const WindowsLock&) = delete;

private:
	std::vector<BWindow*> fLocked;
};

SkinMode::SkinMode(BWindow* window)
    : fWindow(window), fMenu(nullptr), fSkinWindow(nullptr), fSkinScale(1), fSkinSmooth(false),
      fSkinPanel(nullptr)
{
}

SkinMode::~SkinMode()
{
	// The windows draw from the model and drag through the dock: they go first.
	for (BWindow* window : _Windows())
		if (window->Lock())
			window->Quit();
	fSkinDock.Clear();
	fSkin.Clear();
	delete fSkinPanel;
}

std::vector<BWindow*> SkinMode::_Windows() const
{
	std::vector<BWindow*> windows;
	if (fSkinWindow != nullptr)
		windows.push_back(fSkinWindow);
	return windows;
}

bool SkinMode::Load(const char* path)
{
	{
		WindowsLock hold(_Windows());
		if (fSkin.Load(path))
			return true;
		// The sheets are gone: the windows shown draw without them from now on.
		if (fSkinWindow != nullptr)
			fSkinWindow->view->Invalidate();
	}
	BAlert* alert =
	    new BAlert("Skin Error", "Could not load skin. Make sure it's a valid .wsz file.", "OK",
	               nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
	return false;
}

void SkinMode::UpdateView(const std::vector<std::string>& stations)
{
	{
		WindowsLock hold(_Windows());
		fSkin.SetScale(fSkinScale, fSkinSmooth);
	}
	const int s = fSkinScale;
	const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	const BPoint origin(screen.left + 20, screen.top + 60);

	if (fSkinWindow == nullptr) {
		fSkinWindow = new SkinWindow(origin, &fSkin, BMessenger(fWindow), s);
		fSkinWindow->Show();
	} else {
		// It stays where the user left it, at the size chosen meanwhile.
		fSkinWindow->ReloadSkin(s);
		if (fSkinWindow->IsHidden())
			fSkinWindow->Show();
	}

	WindowsLock hold(_Windows());
	fSkinDock.Build(fSkinWindow, nullptr, nullptr);
	fSkinWindow->view->dock = &fSkinDock;
}

void SkinMode::SyncState(const PlaybackController& playback, int32 volume)
{
	if (!fSkin.loaded || fSkinWindow == nullptr || fSkinWindow->view == nullptr ||
	    !fSkinWindow->LockLooper())
		return;
	SkinMainView* view = fSkinWindow->view;
	const TrackInfo& track = playback.Current();
	view->title = track.songName;
	view->artist = track.artistName;
	view->position = playback.Elapsed();
	view->duration = track.trackLength;
	view->playing = playback.IsPlaying();
	view->paused = playback.IsPaused();
	view->volume = volume;
	view->playlistShown = false;
	view->eqShown = false;
	view->Invalidate();
	fSkinWindow->UnlockLooper();
}

void SkinMode::Clear()
{
	for (BWindow* window : _Windows()) {
		if (window->LockLooper()) {
			if (window == fSkinWindow)
				fSkinWindow->view->dock = nullptr;
			window->UnlockLooper();
		}
		if (!window->IsHidden())
			window->Hide();
	}
	WindowsLock hold(_Windows());
	fSkinDock.Clear();
	fSkin.Clear();
}

bool SkinMode::ToggleDoubleSize()
{
	fSkinScale = fSkinScale == 2 ? 1 : 2;
	_MarkMenu();
	if (!fSkin.loaded)
		return false;
	_Rescale();
	return true;
}

bool SkinMode::ToggleSmoothing()
{
	fSkinSmooth = !fSkinSmooth;
	_MarkMenu();
	if (!fSkin.loaded)
		return false;
	_Rescale();
	return true;
}

void SkinMode::_Rescale()
{
	WindowsLock hold(_Windows());
	fSkin.SetScale(fSkinScale, fSkinSmooth);
	if (fSkinWindow != nullptr)
		fSkinWindow->ReloadSkin(fSkinScale);
}

void SkinMode::TogglePlaylist()
{
}

void SkinMode::ToggleEqualiser()
{
}

void SkinMode::SetStations(const std::vector<std::string>& stations)
{
}

void SkinMode::MarkStation(int32 row)
{
}

void SkinMode::ShowFilePanel()
{
	if (fSkinPanel == nullptr) {
		BMessenger target(fWindow);
		BMessage answer(kMsgSkin);
		fSkinPanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, B_FILE_NODE, false, &answer,
		                            nullptr, false, true);
	}
	fSkinPanel->Show();
}

BMenu* SkinMode::BuildMenu()
{
	fMenu = new BMenu("Skin");
	fMenu->AddItem(new BMenuItem("Load Skin (.wsz)…", new BMessage(kMsgSkin), 'K'));
	fMenu->AddItem(new BMenuItem("Exit Skin Mode", new BMessage(kMsgSkinClear)));
	fMenu->AddSeparatorItem();
	fMenu->AddItem(new BMenuItem("Double Size (2×)", new BMessage(kMsgSkinDouble)));
	fMenu->AddItem(new BMenuItem("Smooth Scaling (bilinear)", new BMessage(kMsgSkinSmooth)));
	_MarkMenu();
	return fMenu;
}

void SkinMode::_MarkMenu()
{
	if (fMenu == nullptr)
		return;
	if (BMenuItem* item = fMenu->FindItem(kMsgSkinDouble))
		item->SetMarked(fSkinScale == 2);
	if (BMenuItem* item = fMenu->FindItem(kMsgSkinSmooth))
		item->SetMarked(fSkinSmooth);
}
