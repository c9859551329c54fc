#include "SkinMode.h"

#include <Alert.h>
#include <FilePanel.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <Screen.h>
#include <Window.h>

#include <algorithm>
#include <cstring>

#include "EqView.h"
#include "EqWindow.h"
#include "JsonEscapes.h"
#include "MessageCodes.h"
#include "PlaybackController.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinListView.h"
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

namespace {

// The main player's toggles, in units (right and bottom exclusive).
const BRect kPlaylistToggle(241, 58, 264, 70);
const BRect kEqualiserToggle(219, 58, 242, 70);

} // namespace

SkinMode::SkinMode(BWindow* window)
    : fWindow(window), fMenu(nullptr), fSkinWindow(nullptr), fPlaylistWindow(nullptr),
      fEqWindow(nullptr), fSkinScale(1), fSkinSmooth(false), fSkinPanel(nullptr)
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
	for (BWindow* window :
	     {static_cast<BWindow*>(fSkinWindow), static_cast<BWindow*>(fPlaylistWindow),
	      static_cast<BWindow*>(fEqWindow)})
		if (window != nullptr)
			windows.push_back(window);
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
		if (fPlaylistWindow != nullptr)
			fPlaylistWindow->view->Invalidate();
		if (fEqWindow != nullptr)
			fEqWindow->view->Invalidate();
	}
	std::string text = "Could not load skin. Make sure it's a valid .wsz file.";
	if (!fSkin.gaps.Empty())
		text += "\n" + fSkin.gaps.Text();
	// Not waited for either: the window thread that waited handled nothing meanwhile, so a
	// track played out and the next one never started while the alert was up.
	_NewAlert(text)->Go(nullptr);
	return false;
}

void SkinMode::TellGaps(const char* path)
{
	std::string text = fSkin.gaps.Text();
	std::vector<std::string> unshown = fSkin.UnshownSheets();
	// A streamed member is named once, as streamed.
	std::erase_if(unshown, [this](const std::string& name) {
		return std::find(fSkin.gaps.streamed.begin(), fSkin.gaps.streamed.end(), name) !=
		       fSkin.gaps.streamed.end();
	});
	if (!unshown.empty())
		text += (text.empty() ? "" : "\n") +
		        ("Pictures that cannot be shown: " + SkinNameList(unshown) + ".");
	if (text.empty())
		return;
	// Not waited for: the windows draw what was whole meanwhile. The name the user picked,
	// not the whole path: the alert stays short.
	const char* slash = std::strrchr(path, '/');
	_NewAlert(std::string("Skin loaded: ") + (slash != nullptr ? slash + 1 : path) + "\n" + text)
	    ->Go(nullptr);
}

BAlert* SkinMode::_NewAlert(const std::string& text)
{
	return new BAlert("Skin Error", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
	                  B_INFO_ALERT);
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
	const BPoint playlistAt(origin.x, origin.y + 116 * s + 2);
	const BPoint equaliserAt(origin.x, origin.y + 232 * s + 4);
	const BMessenger target(fWindow);

	if (fSkinWindow == nullptr) {
		fSkinWindow = new SkinWindow(origin, &fSkin, target, s);
		fSkinWindow->Show();
	} else {
		// It stays where the user left it, at the size chosen meanwhile.
		fSkinWindow->ReloadSkin(s);
		if (fSkinWindow->IsHidden())
			fSkinWindow->Show();
	}

	if (fPlaylistWindow == nullptr) {
		fPlaylistWindow = new PlaylistWindow(playlistAt, &fSkin, target, s);
		if (fPlaylistWindow->LockLooper()) {
			if (fPlaylistWindow->view->list != nullptr)
				fPlaylistWindow->view->list->SetRows(stations);
			fPlaylistWindow->UnlockLooper();
		}
		fPlaylistWindow->Show();
	} else {
		fPlaylistWindow->MoveTo(playlistAt);
		fPlaylistWindow->ReloadSkin(s);
		if (fPlaylistWindow->IsHidden())
			fPlaylistWindow->Show();
	}

	if (fEqWindow == nullptr) {
		fEqWindow = new EqWindow(equaliserAt, &fSkin, target, s);
		fEqWindow->Show();
	} else {
		fEqWindow->MoveTo(equaliserAt);
		fEqWindow->ReloadSkin(&fSkin, s);
		if (fEqWindow->IsHidden())
			fEqWindow->Show();
	}

	WindowsLock hold(_Windows());
	fSkinDock.Build(fSkinWindow, fPlaylistWindow, fEqWindow);
	_SetDock(&fSkinDock);
}

void SkinMode::_SetDock(SkinDock* dock)
{
	if (fSkinWindow != nullptr)
		fSkinWindow->view->dock = dock;
	if (fPlaylistWindow != nullptr)
		fPlaylistWindow->view->dock = dock;
	if (fEqWindow != nullptr)
		fEqWindow->view->dock = dock;
}

void SkinMode::SyncState(const PlaybackController& playback, int32 volume)
{
	if (!fSkin.loaded || fSkinWindow == nullptr || fSkinWindow->view == nullptr ||
	    !fSkinWindow->LockLooper())
		return;
	SkinMainView* view = fSkinWindow->view;
	const TrackInfo& track = playback.Current();
	view->title = DecodeJsonEscapes(track.songName);
	view->artist = DecodeJsonEscapes(track.artistName);
	view->position = playback.Elapsed();
	view->duration = track.trackLength;
	view->playing = playback.IsPlaying();
	view->paused = playback.IsPaused();
	view->volume = volume;
	view->playlistShown = fPlaylistWindow != nullptr && !fPlaylistWindow->IsHidden();
	view->eqShown = fEqWindow != nullptr && !fEqWindow->IsHidden();
	view->Invalidate();
	fSkinWindow->UnlockLooper();
}

void SkinMode::Clear()
{
	{
		WindowsLock hold(_Windows());
		_SetDock(nullptr);
	}
	for (BWindow* window : _Windows())
		if (!window->IsHidden())
			window->Hide();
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
	const std::vector<std::string> before = fSkin.UnshownSheets();
	_Rebuild(true);
	// Sheets past the pixel limit at double size go missing: said once, when they go.
	std::vector<std::string> gone = fSkin.UnshownSheets();
	std::erase_if(gone, [&before](const std::string& name) {
		return std::find(before.begin(), before.end(), name) != before.end();
	});
	if (!gone.empty())
		_NewAlert("Pictures that cannot be shown at this size: " + SkinNameList(gone) + ".")
		    ->Go(nullptr);
	return true;
}

bool SkinMode::ToggleSmoothing()
{
	fSkinSmooth = !fSkinSmooth;
	_MarkMenu();
	if (!fSkin.loaded)
		return false;
	_Rebuild(false);
	return true;
}

void SkinMode::_Rebuild(bool restack)
{
	WindowsLock hold(_Windows());
	fSkin.SetScale(fSkinScale, fSkinSmooth);
	if (fSkinWindow == nullptr)
		return;
	const int s = fSkinScale;
	fSkinWindow->ReloadSkin(s);
	const BRect frame = fSkinWindow->Frame();
	if (fPlaylistWindow != nullptr) {
		if (restack)
			fPlaylistWindow->MoveTo(frame.left, frame.top + 116 * s + 2);
		fPlaylistWindow->ReloadSkin(s);
	}
	if (fEqWindow != nullptr) {
		if (restack)
			fEqWindow->MoveTo(frame.left, frame.top + 232 * s + 4);
		fEqWindow->ReloadSkin(&fSkin, s);
	}
	// Offsets learnt at the old size would throw docked windows out of place.
	if (restack)
		fSkinDock.UpdateDock();
}

void SkinMode::TogglePlaylist()
{
	_Toggle(fPlaylistWindow, &SkinMainView::playlistShown, kPlaylistToggle);
}

void SkinMode::ToggleEqualiser()
{
	_Toggle(fEqWindow, &SkinMainView::eqShown, kEqualiserToggle);
}

void SkinMode::_Toggle(BWindow* window, bool SkinMainView::*shown, BRect toggle)
{
	if (window == nullptr)
		return;
	if (window->IsHidden())
		window->Show();
	else
		window->Hide();
	if (fSkinWindow == nullptr || !fSkinWindow->LockLooper())
		return;
	SkinMainView* view = fSkinWindow->view;
	view->*shown = !window->IsHidden();
	const int s = view->scale;
	view->Invalidate(
	    BRect(toggle.left * s, toggle.top * s, toggle.right * s - 1, toggle.bottom * s - 1));
	fSkinWindow->UnlockLooper();
}

void SkinMode::SetStations(const std::vector<std::string>& stations)
{
	if (fPlaylistWindow == nullptr || !fPlaylistWindow->LockLooper())
		return;
	if (SkinListView* list = fPlaylistWindow->view->list)
		list->SetRows(stations);
	fPlaylistWindow->UnlockLooper();
}

void SkinMode::MarkStation(int32 row)
{
	if (fPlaylistWindow == nullptr || !fPlaylistWindow->LockLooper())
		return;
	if (SkinListView* list = fPlaylistWindow->view->list)
		list->MarkCurrent(row);
	fPlaylistWindow->UnlockLooper();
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
