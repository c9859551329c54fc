#include "MainWindow.h"

#include <Application.h>
#include <Button.h>
#include <Entry.h>
#include <MenuBar.h>
#include <Messenger.h>
#include <Path.h>
#include <TextControl.h>

#include "DecodeWorker.h"
#include "JsonEscapes.h"
#include "LoginView.h"
#include "MessageCodes.h"
#include "PlayerView.h"
#include "StationSearchWindow.h"
#include "TrackDecoder.h"

namespace {

// The frame sizes the two panels are laid out for; the window may grow beyond them, never
// shrink below (the controls do not move with the frame).
const BPoint kLoginSize(419, 229);
const BPoint kPlayerSize(759, 239);

} // namespace

MainWindow::MainWindow()
    : BWindow(BRect(200, 200, 960, 440), "Wrenfold", B_TITLED_WINDOW, B_QUIT_ON_WINDOW_CLOSE,
              B_CURRENT_WORKSPACE),
      fLoginView(nullptr), fPanel(nullptr), fTrackCut(false), fAwaitingStations(false),
      fSkinMode(this), fPlayback(this), fCalls(this, fPlayback), fDesktop(this)
{
	BuildUI();
	SetSizeLimits(kLoginSize.x, 32767, kLoginSize.y, 32767);

	CenterOnScreen();
	Show();
	// Handled after the update that draws the first frame.
	PostMessage(kMsgDesktopStart);
}

MainWindow::~MainWindow() = default;

bool MainWindow::QuitRequested()
{
	fPlayback.PrepareToQuit();
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

// #pragma mark - interface

void MainWindow::BuildUI()
{
	const float W = Bounds().Width();
	const float H = Bounds().Height();

	BMenuBar* menuBar = new BMenuBar(BRect(0, 0, W, 20), "menu");
	menuBar->AddItem(fSkinMode.BuildMenu());
	AddChild(menuBar);
	SetKeyMenuBar(menuBar);
	const float m = menuBar->Frame().Height() + 1;

	BView* root = new BView(BRect(0, m, W, H), "root", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	root->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	AddChild(root);

	fLoginView = new LoginView(BRect(0, 0, W, H - m));
	root->AddChild(fLoginView);
	SetDefaultButton(fLoginView->SignInButton());

	fPanel = new PlayerView(BRect(0, 0, W, H - m));
	root->AddChild(fPanel);
	fPanel->Hide();
}

void MainWindow::ShowLogin()
{
	SetSizeLimits(kLoginSize.x, 32767, kLoginSize.y, 32767);
	ResizeTo(kLoginSize.x, kLoginSize.y);
	fLoginView->Show();
	if (!fPanel->IsHidden())
		fPanel->Hide();
}

void MainWindow::ShowPlayer()
{
	SetSizeLimits(kPlayerSize.x, 32767, kPlayerSize.y, 32767);
	ResizeTo(kPlayerSize.x, kPlayerSize.y);
	if (!fLoginView->IsHidden())
		fLoginView->Hide();
	if (fPanel->IsHidden())
		fPanel->Show();
}

void MainWindow::SetStatus(const char* text)
{
	if (!Lock())
		return;
	if (fPanel != nullptr)
		fPanel->SetStatus(text);
	Unlock();
}

// #pragma mark - messages

void MainWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgArtLoaded: {
		void* pointer = nullptr;
		if (message->FindPointer("bm", &pointer) != B_OK)
			pointer = nullptr;
		fPanel->SetArt(static_cast<BBitmap*>(pointer));
		fDesktop.ArtLoaded(message->GetBool("file", false));
		break;
	}
	case kMsgAuth: {
		bool ok = false;
		message->FindBool("ok", &ok);
		if (ok) {
			fLoginView->ShowProgress("");
			ShowPlayer();
			SetStatus("Loading stations…");
			fAwaitingStations = true;
			fCalls.AsyncGetStations();
		} else {
			fLoginView->ShowFailure(DecodeJsonEscapes(message->GetString("err", "")).c_str());
		}
		break;
	}
	case kMsgDesktopStart:
		// What follows maps a dozen libraries on other threads (the desktop-bus module, the
		// TLS add-on); beside the display thread's making and showing of the window they held
		// the first frame up by 3-4 ms, so they wait until it is on the screen.
		Sync();
		be_app->PostMessage(kMsgFirstFrame);
		// The remembered sign-in fills the form and signs in when it comes ('Cred').
		fCalls.AsyncLoadCredentials();
		fDesktop.Start();
		_PublishToDesktop();
		break;
	case kMsgCredentials: {
		// What the user began to type meanwhile is kept.
		if (fLoginView->IsHidden() || fLoginView->EmailField()->Text()[0] != '\0' ||
		    fLoginView->PasswordField()->Text()[0] != '\0')
			break;
		const std::string email = message->GetString("email", "");
		const std::string password = message->GetString("password", "");
		fLoginView->EmailField()->SetText(email.c_str());
		fLoginView->PasswordField()->SetText(password.c_str());
		_SignIn(email, password);
		break;
	}
	case kMsgError:
		SetStatus(DecodeJsonEscapes(message->GetString("e", "")).c_str());
		break;
	case kMsgSessionRenewed:
		_NoteSessionRenewed();
		break;
	case kMsgLogin:
		_HandleLogin();
		break;
	case kMsgLogout:
		_HandleLogout();
		break;
	case kMsgNotRemembered: {
		const char* notice = "Password not remembered (no key store).";
		if (fAwaitingStations)
			fHeldNotice = notice;
		else
			SetStatus(notice);
		break;
	}
	case kMsgNext: {
		// From the decode worker when its track cannot play: that is no skip of the user's,
		// and a track that cannot play must not stop the station.
		int32 worker = 0;
		if (message->FindInt32(kDecodeWorkerField, &worker) == B_OK) {
			if (fPlayback.TakeWorkerReport(worker))
				fPlayback.SkipFailedTrack();
			break;
		}
		if (!fPlayback.Current().allowSkip) {
			SetStatus("Skip limit reached.");
			break;
		}
		fPlayback.Skip();
		break;
	}
	case kMsgPlaylistLoaded:
		fPlayback.TracksArrived();
		break;
	case kMsgRefillDue:
		fPlayback.RefillDue();
		break;
	case kMsgPlayPause:
		if (!fPlayback.IsPlaying())
			break;
		if (fPlayback.IsPaused())
			fPlayback.Resume();
		else
			fPlayback.Pause();
		break;
	case kMsgPrevious:
		fPlayback.Restart();
		fDesktop.Seeked(0);
		SyncSkinState();
		break;
	case kMsgSeek:
		fPlayback.Seek(message->GetInt32("sec", 0));
		fDesktop.Seeked(fPlayback.Elapsed());
		SyncSkinState();
		break;
	case kMsgSkinDouble:
		if (fSkinMode.ToggleDoubleSize())
			SyncSkinState();
		break;
	case kMsgSkinSmooth:
		if (fSkinMode.ToggleSmoothing())
			SyncSkinState();
		break;
	case kMsgSkinClear:
		ClearSkin();
		break;
	case kMsgPlaylistToggle:
		fSkinMode.TogglePlaylist();
		break;
	case kMsgEqToggle:
		fSkinMode.ToggleEqualiser();
		break;
	case kMsgSkin:
		_HandleSkin(message);
		break;
	case kMsgAddStation:
		_OpenStationSearch();
		break;
	case kMsgStationCreated: {
		const char* name = nullptr;
		const char* token = nullptr;
		if (message->FindString("name", &name) == B_OK &&
		    message->FindString("token", &token) == B_OK) {
			std::string added = DecodeJsonEscapes(std::string("Station \"") + name + "\" added!");
			SetStatus((added + " Refreshing…").c_str());
			fAddedNotice = added;
		}
		fCalls.AsyncGetStations();
		break;
	}
	case kMsgStationsLoaded:
		_HandleStationsLoaded();
		break;
	case kMsgStationChosen:
		_HandleStationChosen(message);
		break;
	case kMsgThumbsUp: {
		const TrackInfo& current = fPlayback.Current();
		if (current.trackToken.empty())
			break;
		fPlayback.SetRating(1);
		fPanel->ShowRating(1);
		fCalls.AsyncFeedback(current.trackToken, true, false);
		break;
	}
	case kMsgThumbsDown:
	case kMsgTired: {
		const std::string token = fPlayback.Current().trackToken;
		if (token.empty())
			break;
		fCalls.AsyncFeedback(token, false, message->what == kMsgTired);
		fPlayback.Skip();
		break;
	}
	case kMsgTick:
		fPlayback.Tick();
		break;
	case kMsgVolume:
		_HandleVolume(message);
		break;
	case kMsgBalance: {
		int32 balance = 0;
		if (message->FindInt32("bal", &balance) == B_OK)
			fPlayback.SetBalance(balance);
		break;
	}
	case kMsgDecoded:
		// A worker stopped since (station change, sign-out) has nothing to play.
		if (!fPlayback.TakeWorkerReport(message->GetInt32(kDecodeWorkerField, 0)))
			break;
		fTrackCut = message->GetBool("cut", false);
		fPlayback.BeginPlayback(fPanel->Volume());
		break;
	case kMsgTrackLoading:
	case kMsgBuffering:
	case kMsgTracksWanted:
	case kMsgPlaybackStarted:
	case kMsgPlaybackPaused:
	case kMsgPlaybackStopped:
	case kMsgClockTicked:
	case kMsgNoPlayableTracks:
		_HandlePlaybackReport(message);
		break;
	case MediaSession::kRequest: {
		BMessage action;
		if (fDesktop.Translate(*message, fPlayback, &action))
			MessageReceived(&action);
		break;
	}
	default:
		BWindow::MessageReceived(message);
		return;
	}
	_PublishToDesktop();
}

void MainWindow::_PublishToDesktop()
{
	// Signed in while the player panel is up, also when skin mode hides the whole window.
	fDesktop.Publish(fPlayback, !fPanel->IsHidden(nullptr), fPanel->Volume());
}

void MainWindow::_HandlePlaybackReport(BMessage* message)
{
	const TrackInfo& current = fPlayback.Current();
	switch (message->what) {
	case kMsgTrackLoading: {
		fPanel->ShowTrack(current);
		fDesktop.TrackChanged();
		fCalls.AsyncLoadArt(current.albumArtUrl);
		std::string status = "Loading: " + current.songName + " — " + current.artistName;
		SetStatus(DecodeJsonEscapes(status).c_str());
		break;
	}
	case kMsgBuffering:
		SetStatus("Buffering…");
		break;
	case kMsgTracksWanted:
		fCalls.AsyncGetPlaylist(fPlayback.StationToken());
		break;
	case kMsgPlaybackStarted: {
		fPanel->ShowPlaying(true);
		std::string status = "▶  " + current.songName + "  —  " + current.artistName;
		if (fTrackCut)
			status += "  (first " + std::to_string(int(kMaxTrackSeconds / 60)) + " minutes)";
		if (fPlayback.HasNoOutput())
			status += "  (no sound output)";
		SetStatus(DecodeJsonEscapes(status).c_str());
		SetTitle(DecodeJsonEscapes("Wrenfold — " + current.songName).c_str());
		break;
	}
	case kMsgPlaybackPaused:
		fPanel->ShowPlaying(!fPlayback.IsPaused());
		break;
	case kMsgPlaybackStopped:
		fPanel->ShowPlaying(false);
		fPanel->ResetClock();
		break;
	case kMsgClockTicked:
		if (current.trackLength > 0)
			fPanel->ShowClock(fPlayback.Elapsed(), current.trackLength);
		break;
	case kMsgNoPlayableTracks:
		SetStatus("No playable tracks on this station.");
		break;
	}
	// The skinned player shows each change at once, not only at the next tick: the track
	// that loads, a pause, a stop.
	SyncSkinState();
}

void MainWindow::_NoteSessionRenewed()
{
	// What the status line says stays first; the note goes once.
	static const std::string kNote = " (session renewed)";
	std::string status = fPanel->Status();
	if (status.size() < kNote.size() ||
	    status.compare(status.size() - kNote.size(), kNote.size(), kNote) != 0)
		SetStatus((status + kNote).c_str());
}

void MainWindow::_ClearTrack()
{
	fPanel->ClearTrack();
	fDesktop.TrackCleared();
	// The title named the track that played; it is gone.
	SetTitle("Wrenfold");
}

void MainWindow::_HandleLogin()
{
	std::string email, password;
	if (!fLoginView->TakeSignIn(&email, &password))
		return;
	SetStatus("Signing in…");
	_SignIn(email, password);
}

void MainWindow::_HandleLogout()
{
	fPlayback.StopPlayback();
	fCalls.AsyncLogout();
	fPanel->ClearStations();
	_ClearTrack();
	fPlayback.ForgetStation();
	fAwaitingStations = false;
	fHeldNotice.clear();
	fAddedNotice.clear();
	// The button was disabled by the sign-in that succeeded; the form must take another.
	fLoginView->SignInButton()->SetEnabled(true);
	ShowLogin();
	SetStatus("Signed out.");
}

void MainWindow::_HandleStationsLoaded()
{
	const std::vector<PandoraStation> stations = fCalls.Stations();
	int32 current = -1;
	const std::string& token = fPlayback.StationToken();
	for (size_t i = 0; i < stations.size() && current < 0 && !token.empty(); i++) {
		if (stations[i].stationToken == token)
			current = (int32)i;
	}
	// The station that plays stays chosen, without being chosen again (which would start
	// it over), and the status line does not ask for a station then.
	fPanel->SetStations(stations, current);
	fSkinMode.SetStations(PlayerView::RowTexts(stations));
	if (current >= 0) {
		fSkinMode.MarkStation(current);
		if (!fAddedNotice.empty())
			SetStatus(fAddedNotice.c_str());
	} else {
		std::string status = "Select a station.";
		if (!fHeldNotice.empty())
			status += " " + fHeldNotice;
		SetStatus(status.c_str());
	}
	fAwaitingStations = false;
	fHeldNotice.clear();
	fAddedNotice.clear();
}

void MainWindow::_HandleStationChosen(BMessage* message)
{
	int32 row = -1;
	if (message->FindInt32("index", &row) != B_OK)
		row = fPanel->SelectedStation();
	std::string token;
	if (!fCalls.StationToken(row, &token))
		return;
	fPlayback.StopPlayback();
	_ClearTrack();
	SetStatus("Fetching playlist…");
	// It asks for the station's first playlist.
	fPlayback.SetStation(token);
	if (row >= 0) {
		// Both lists show the station, whichever it was chosen in.
		fPanel->MarkStation(row);
		fSkinMode.MarkStation(row);
	}
}

void MainWindow::_HandleVolume(BMessage* message)
{
	int32 volume = 0;
	if (message->FindInt32("vol", &volume) == B_OK) {
		fPanel->SetVolume(volume);
		fPlayback.SetVolume(volume);
		// A sync handled since the skinned slider moved (Previous clicked just before)
		// gave the skinned player the old volume back.
		SyncSkinState();
	} else {
		fPlayback.SetVolume(fPanel->Volume());
	}
}

void MainWindow::_SignIn(const std::string& email, const std::string& password)
{
	fLoginView->ShowProgress("Signing in…");
	fCalls.AsyncLogin(email, password, fLoginView->Remember());
}

void MainWindow::_OpenStationSearch()
{
	StationSearchWindow* window =
	    new StationSearchWindow(BMessenger(this), fCalls.Api(), fCalls.SearchCallRunner());
	window->Show();
	// Typing goes to the new window at once, also when it was opened from the keyboard.
	window->Activate();
}

// #pragma mark - skin mode

void MainWindow::_HandleSkin(BMessage* message)
{
	entry_ref ref;
	if (message->FindRef("refs", &ref) != B_OK) {
		fSkinMode.ShowFilePanel();
		return;
	}
	BPath path(&ref);
	if (path.InitCheck() == B_OK)
		LoadSkin(path.Path());
}

void MainWindow::LoadSkin(const char* path)
{
	if (!fSkinMode.Load(path))
		return;
	UpdateSkinView();
	std::string status = std::string("Skin loaded: ") + path;
	SetStatus(status.c_str());
	if (!IsHidden())
		Hide();
	fSkinMode.TellGaps(path);
}

void MainWindow::UpdateSkinView()
{
	if (!fSkinMode.IsOn()) {
		ClearSkin();
		return;
	}
	fPanel->ShowPlaybackControls(false);
	const std::vector<PandoraStation> stations = fCalls.Stations();
	fSkinMode.UpdateView(PlayerView::RowTexts(stations));
	// A station chosen before skin mode is marked in the list it opens with.
	const std::string& token = fPlayback.StationToken();
	int32 playing = -1;
	for (size_t row = 0; row < stations.size() && !token.empty(); row++) {
		if (stations[row].stationToken == token)
			playing = int32(row);
	}
	fSkinMode.MarkStation(playing);
	SyncSkinState();
}

void MainWindow::SyncSkinState()
{
	fSkinMode.SyncState(fPlayback, fPanel->Volume());
}

void MainWindow::ClearSkin()
{
	fSkinMode.Clear();
	fPanel->ShowPlaybackControls(true);
	SetStatus("Skin cleared — using default UI");
	if (IsHidden())
		Show();
}
