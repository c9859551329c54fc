#include "MainWindow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <Alert.h>
#include <Application.h>
#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <FilePanel.h>
#include <FindDirectory.h>
#include <Font.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <Path.h>
#include <ScrollView.h>
#include <Slider.h>
#include <SoundPlayer.h>
#include <StringItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TranslationUtils.h>

#include "AudioBuf.h"
#include "DecodeWorker.h"
#include "Fetch.h"
#include "LoginView.h"
#include "MessageCodes.h"
#include "NowPlayingView.h"
#include "StationSearchWindow.h"

namespace {

const char* kIdleTime = "--:-- / --:--";

std::string ArtPath()
{
	BPath path;
	if (find_directory(B_SYSTEM_TEMP_DIRECTORY, &path) != B_OK ||
	    path.Append("wrenfold_art.jpg") != B_OK)
		return "";
	return path.Path();
}

// Writes the downloaded art where the program has always put it. The name is fixed and the
// directory shared, so the file is opened without following a link and kept private.
bool WriteArtFile(const std::vector<uint8_t>& bytes)
{
	std::string path = ArtPath();
	if (path.empty())
		return false;
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	fchmod(fd, 0600);
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n <= 0)
			break;
		done += size_t(n);
	}
	close(fd);
	return true;
}

void ClearListView(BListView* list)
{
	for (int32 i = list->CountItems() - 1; i >= 0; i--)
		delete list->RemoveItem(i);
}

} // namespace

MainWindow::MainWindow()
    : BWindow(BRect(200, 200, 960, 440), "Wrenfold", B_TITLED_WINDOW, B_QUIT_ON_WINDOW_CLOSE,
              B_CURRENT_WORKSPACE),
      fLoginView(nullptr), fPlayerView(nullptr), fNowPlaying(nullptr), fStationList(nullptr),
      fStatus(nullptr), fPlayPause(nullptr), fNextButton(nullptr), fLikeButton(nullptr),
      fDislikeButton(nullptr), fTiredButton(nullptr), fProgress(nullptr), fVolume(nullptr),
      fTimeLabel(nullptr), fMenuBar(nullptr), fLink(std::make_shared<BackgroundLink>()),
      fSession(0), fPlayer(nullptr), fDecodeAllowed(false), fStopDownload(false), fPlaying(false),
      fPaused(false), fElapsed(0), fTickRunner(nullptr), fSkinWindow(nullptr),
      fPlaylistWindow(nullptr), fEqWindow(nullptr), fSkinScale(1), fSkinSmooth(false),
      fSkinPanel(nullptr)
{
	BuildUI();

	std::string email, password;
	if (fLink->api.LoadCredentials(email, password) && !email.empty() && !password.empty()) {
		fLoginView->EmailField()->SetText(email.c_str());
		fLoginView->PasswordField()->SetText(password.c_str());
		AsyncLogin(email, password);
	}

	CenterOnScreen();
	Show();
}

MainWindow::~MainWindow()
{
	// From here on no background completion touches this window.
	{
		std::lock_guard<std::mutex> hold(fLink->aliveLock);
		fLink->alive = false;
	}
	fDecodeAllowed = false;
	fPlaying = false;
	// A download in progress is abandoned rather than waited for.
	fStopDownload = true;
	if (fDecodeThread.joinable())
		fDecodeThread.join();
	delete fTickRunner;
	fTickRunner = nullptr;
	_DeletePlayer();
	if (fPlayerCloser.joinable())
		fPlayerCloser.join();
	fSkinDock.Clear();
	fSkin.Clear();
	delete fSkinPanel;
	fSkinPanel = nullptr;
	if (fStationList != nullptr)
		ClearListView(fStationList);
}

bool MainWindow::QuitRequested()
{
	fDecodeAllowed = false;
	fPlaying = false;
	if (fPlayer != nullptr)
		fPlayer->Stop(true, true);
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

// #pragma mark - interface

void MainWindow::BuildUI()
{
	const float W = Bounds().Width();
	const float H = Bounds().Height();

	fMenuBar = new BMenuBar(BRect(0, 0, W, 20), "menu");
	BMenu* skinMenu = new BMenu("Skin");
	skinMenu->AddItem(new BMenuItem("Load Skin (.wsz)…", new BMessage(kMsgSkin), 'K'));
	skinMenu->AddItem(new BMenuItem("Exit Skin Mode", new BMessage(kMsgSkinClear)));
	skinMenu->AddSeparatorItem();
	skinMenu->AddItem(new BMenuItem("Double Size (2×)", new BMessage(kMsgSkinDouble)));
	skinMenu->AddItem(new BMenuItem("Smooth Scaling (bilinear)", new BMessage(kMsgSkinSmooth)));
	fMenuBar->AddItem(skinMenu);
	AddChild(fMenuBar);
	SetKeyMenuBar(fMenuBar);
	_MarkSkinMenu();
	const float m = fMenuBar->Frame().Height() + 1;

	BView* root = new BView(BRect(0, m, W, H), "root", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	root->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	AddChild(root);

	fLoginView = new LoginView(BRect(0, 0, W, H - m));
	root->AddChild(fLoginView);
	SetDefaultButton(fLoginView->SignInButton());

	fPlayerView = new BView(BRect(0, 0, W, H - m), "player", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	fPlayerView->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	root->AddChild(fPlayerView);

	BBox* box = new BBox(BRect(0, 0, 224, 192), "sb", B_FOLLOW_LEFT_TOP,
	                     B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
	box->SetLabel("My Stations");
	fPlayerView->AddChild(box);

	fStationList =
	    new BListView(BRect(6, 18, 206, 156), "sl", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
	fStationList->SetSelectionMessage(new BMessage(kMsgStationChosen));
	box->AddChild(
	    new BScrollView("ss", fStationList, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER));
	box->AddChild(new BButton(BRect(6, 162, 212, 182), "addst", "+ Add Station",
	                          new BMessage(kMsgAddStation), B_FOLLOW_LEFT_TOP));

	BView* right =
	    new BView(BRect(228, 0, W, 192), "rp", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	right->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	fPlayerView->AddChild(right);
	const float R = W - 228;

	fNowPlaying = new NowPlayingView(BRect(0, 4, R, 88));
	right->AddChild(fNowPlaying);

	fProgress = new BSlider(BRect(0, 98, R - 84, 112), "pg", nullptr, nullptr, 0, 1000,
	                        B_BLOCK_THUMB, B_FOLLOW_LEFT_TOP);
	fProgress->SetEnabled(false);
	right->AddChild(fProgress);
	fTimeLabel = new BStringView(BRect(R - 80, 98, R, 112), "tl", kIdleTime, B_FOLLOW_LEFT_TOP);
	right->AddChild(fTimeLabel);

	const uint32 buttonFlags = B_WILL_DRAW | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE;
	auto addButton = [&](BRect frame, const char* name, const char* label, uint32 what) {
		BButton* button =
		    new BButton(frame, name, label, new BMessage(what), B_FOLLOW_LEFT_TOP, buttonFlags);
		right->AddChild(button);
		return button;
	};
	fPlayPause = addButton(BRect(0, 120, 80, 146), "", "▶  Play", kMsgPlayPause);
	fNextButton = addButton(BRect(86, 120, 166, 146), "", "⏭  Next", kMsgNext);
	fLikeButton = addButton(BRect(172, 120, 252, 146), "", "▲  Like", kMsgThumbsUp);
	fDislikeButton = addButton(BRect(258, 120, 338, 146), "", "▼  Dislike", kMsgThumbsDown);
	fTiredButton = addButton(BRect(344, 120, 424, 146), "", "😴  Tired", kMsgTired);
	addButton(BRect(R - 88, 120, R, 146), "so", "Sign Out", kMsgLogout);

	right->AddChild(new BStringView(BRect(0, 154, 58, 170), "vl", "Volume:", B_FOLLOW_LEFT_TOP));
	fVolume = new BSlider(BRect(60, 154, R, 170), "vol", nullptr, new BMessage(kMsgVolume), 0, 100,
	                      B_BLOCK_THUMB, B_FOLLOW_LEFT_TOP);
	fVolume->SetValue(80);
	right->AddChild(fVolume);

	fStatus = new BStringView(BRect(0, 196, W, 212), "sb", "Ready", B_FOLLOW_LEFT_TOP);
	fStatus->SetFont(be_fixed_font);
	fPlayerView->AddChild(fStatus);

	fPlayerView->Hide();
}

void MainWindow::ShowLogin()
{
	ResizeTo(419, 229);
	fLoginView->Show();
	if (!fPlayerView->IsHidden())
		fPlayerView->Hide();
}

void MainWindow::ShowPlayer()
{
	ResizeTo(759, 239);
	if (!fLoginView->IsHidden())
		fLoginView->Hide();
	if (fPlayerView->IsHidden())
		fPlayerView->Show();
}

void MainWindow::SetStatus(const char* text)
{
	if (!Lock())
		return;
	if (fStatus != nullptr)
		fStatus->SetText(text);
	Unlock();
}

void MainWindow::_ClearNowPlaying()
{
	fNowPlaying->Clear();
	fNowPlaying->Invalidate();
}

void MainWindow::_ResetTimeDisplay()
{
	fPlayPause->SetLabel("▶  Play");
	fProgress->SetValue(0);
	fTimeLabel->SetText(kIdleTime);
}

void MainWindow::_MarkSkinMenu()
{
	if (BMenuItem* item = fMenuBar->FindItem(kMsgSkinDouble))
		item->SetMarked(fSkinScale == 2);
	if (BMenuItem* item = fMenuBar->FindItem(kMsgSkinSmooth))
		item->SetMarked(fSkinSmooth);
}

// #pragma mark - messages

void MainWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgArtLoaded: {
		void* pointer = nullptr;
		if (message->FindPointer("bm", &pointer) != B_OK)
			pointer = nullptr;
		fNowPlaying->SetArt(static_cast<BBitmap*>(pointer));
		fNowPlaying->Invalidate();
		break;
	}
	case kMsgAuth: {
		bool ok = false;
		message->FindBool("ok", &ok);
		if (ok) {
			ShowPlayer();
			SetStatus("Loading stations…");
			AsyncGetStations();
		} else {
			const char* error = nullptr;
			if (message->FindString("err", &error) != B_OK)
				error = "";
			fLoginView->MessageLine()->SetText(error);
			fLoginView->SignInButton()->SetEnabled(true);
		}
		break;
	}
	case kMsgError: {
		const char* text = nullptr;
		if (message->FindString("e", &text) != B_OK)
			text = "";
		SetStatus(text);
		break;
	}
	case kMsgLogin:
		_HandleLogin();
		break;
	case kMsgLogout:
		_HandleLogout();
		break;
	case kMsgNext:
		if (!fCurrent.allowSkip) {
			SetStatus("Skip limit reached.");
			break;
		}
		StopPlayback();
		StartNextTrack();
		break;
	case kMsgPlaylistLoaded:
		if (!fPlaying)
			StartNextTrack();
		break;
	case kMsgPlayPause:
		if (!fPlaying)
			break;
		if (fPaused) {
			fPaused = false;
			if (fPlayer != nullptr)
				fPlayer->Start();
			fPlayPause->SetLabel("⏸  Pause");
			if (fTickRunner == nullptr)
				_StartTickRunner();
		} else {
			fPaused = true;
			if (fPlayer != nullptr)
				fPlayer->Stop(true, true);
			fPlayPause->SetLabel("▶  Play");
			delete fTickRunner;
			fTickRunner = nullptr;
		}
		break;
	case kMsgPrevious:
		fElapsed = 0;
		gAudio.Restart();
		SyncSkinState();
		break;
	case kMsgSeek: {
		int32 seconds = 0;
		if (message->FindInt32("sec", &seconds) != B_OK)
			seconds = 0;
		fElapsed = seconds;
		gAudio.Seek(seconds);
		SyncSkinState();
		break;
	}
	case kMsgSkinDouble:
		fSkinScale = fSkinScale == 2 ? 1 : 2;
		_MarkSkinMenu();
		if (fSkin.loaded) {
			fSkin.SetScale(fSkinScale, fSkinSmooth);
			SyncSkinState();
		}
		break;
	case kMsgSkinSmooth:
		fSkinSmooth = !fSkinSmooth;
		_MarkSkinMenu();
		if (fSkin.loaded) {
			fSkin.SetScale(fSkinScale, fSkinSmooth);
			SyncSkinState();
		}
		break;
	case kMsgSkinClear:
		ClearSkin();
		break;
	case kMsgPlaylistToggle:
	case kMsgEqToggle:
		// The skinned playlist and equaliser do not exist yet.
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
			std::string text = std::string("Station \"") + name + "\" added! Refreshing…";
			SetStatus(text.c_str());
		}
		AsyncGetStations();
		break;
	}
	case kMsgStationsLoaded:
		_HandleStationsLoaded();
		break;
	case kMsgStationChosen:
		_HandleStationChosen(message);
		break;
	case kMsgThumbsUp:
		if (fCurrent.trackToken.empty())
			break;
		fCurrent.songRating = 1;
		fNowPlaying->rating = 1;
		fNowPlaying->Invalidate();
		AsyncFeedback(fCurrent.trackToken, true, false);
		break;
	case kMsgThumbsDown:
	case kMsgTired:
		if (fCurrent.trackToken.empty())
			break;
		AsyncFeedback(fCurrent.trackToken, false, message->what == kMsgTired);
		StopPlayback();
		StartNextTrack();
		break;
	case kMsgTick:
		_Tick();
		break;
	case kMsgVolume:
		_HandleVolume(message);
		break;
	case kMsgBalance: {
		int32 balance = 0;
		if (message->FindInt32("bal", &balance) == B_OK)
			gBalance = balance;
		break;
	}
	case kMsgDecoded:
		BeginPlayback();
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

void MainWindow::_HandleLogin()
{
	const char* email = fLoginView->EmailField()->Text();
	const char* password = fLoginView->PasswordField()->Text();
	if (email == nullptr || password == nullptr || email[0] == '\0' || password[0] == '\0') {
		fLoginView->MessageLine()->SetText("Email and password are required.");
		return;
	}
	fLoginView->SignInButton()->SetEnabled(false);
	fLoginView->MessageLine()->SetText("");
	SetStatus("Signing in…");
	AsyncLogin(email, password);
}

void MainWindow::_HandleLogout()
{
	StopPlayback();
	AsyncLogout();
	ClearListView(fStationList);
	_ClearNowPlaying();
	fStationToken.clear();
	{
		std::lock_guard<std::mutex> hold(fLock);
		fQueue.clear();
		fSession++;
	}
	// The button was disabled by the sign-in that succeeded; the form must take another.
	fLoginView->SignInButton()->SetEnabled(true);
	ShowLogin();
	SetStatus("Signed out.");
}

void MainWindow::_HandleStationsLoaded()
{
	std::vector<PandoraStation> stations;
	{
		std::lock_guard<std::mutex> hold(fLock);
		stations = fStations;
	}
	ClearListView(fStationList);
	for (const PandoraStation& station : stations) {
		std::string text = station.isQuickMix ? "⚡ " + station.stationName : station.stationName;
		fStationList->AddItem(new BStringItem(text.c_str()));
	}
	SetStatus("Select a station.");
}

void MainWindow::_HandleStationChosen(BMessage* message)
{
	int32 row = -1;
	if (message->FindInt32("index", &row) != B_OK)
		row = fStationList->CurrentSelection();
	std::string token;
	bool found = false;
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (row >= 0 && size_t(row) < fStations.size()) {
			token = fStations[size_t(row)].stationToken;
			found = true;
		}
	}
	if (!found)
		return;
	StopPlayback();
	{
		std::lock_guard<std::mutex> hold(fLock);
		fQueue.clear();
	}
	fStationToken = token;
	_ClearNowPlaying();
	SetStatus("Fetching playlist…");
	AsyncGetPlaylist(token);
}

void MainWindow::_HandleVolume(BMessage* message)
{
	int32 volume = 0;
	if (message->FindInt32("vol", &volume) == B_OK) {
		fVolume->SetValue(volume);
		if (fPlayer != nullptr)
			fPlayer->SetVolume(volume / 100.0f);
	} else if (fPlayer != nullptr && fVolume != nullptr) {
		fPlayer->SetVolume(fVolume->Value() / 100.0f);
	}
}

void MainWindow::_OpenStationSearch()
{
	// The window's calls hold the client alive and stay clear of sign-in and sign-out.
	std::shared_ptr<BackgroundLink> link = fLink;
	StationSearchWindow* window = new StationSearchWindow(
	    BMessenger(this), &link->api,
	    [link](const std::function<void()>& call) { link->gate.Read(call); });
	window->Show();
}

// #pragma mark - background operations

void MainWindow::AsyncLogin(const std::string& email, const std::string& password)
{
	const bool remember = fLoginView->RememberBox()->Value() == 1;
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(this);
	const uint64_t ticket = link->gate.TakeTicket();
	std::thread([link, target, email, password, remember, ticket] {
		bool ok = false;
		std::string error;
		link->gate.Write(ticket, [&] {
			link->api.Login(email, password, [&](bool success, const std::string& text) {
				ok = success;
				error = text;
				if (success && remember)
					link->api.SaveCredentials(email, password);
			});
		});
		BMessage reply(kMsgAuth);
		reply.AddBool("ok", ok);
		reply.AddString("err", ok ? "" : error.c_str());
		target.SendMessage(&reply);
	}).detach();
}

void MainWindow::AsyncLogout()
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const uint64_t ticket = link->gate.TakeTicket();
	std::thread([link, ticket] { link->gate.Write(ticket, [&] { link->api.Logout(); }); }).detach();
}

void MainWindow::AsyncGetStations()
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(this);
	MainWindow* window = this;
	// Only this thread changes fSession, so it reads it without fLock (which
	// StartNextTrack may be holding).
	const uint64_t session = fSession;
	std::thread([link, target, window, session] {
		BMessage reply(kMsgStationsLoaded);
		link->gate.Read([&] {
			link->api.GetStations([&](bool ok, const std::vector<PandoraStation>& stations,
			                          const std::string& error) {
				if (!ok) {
					reply.what = kMsgError;
					reply.AddString("e", ("Stations: " + error).c_str());
					return;
				}
				std::lock_guard<std::mutex> alive(link->aliveLock);
				if (!link->alive)
					return;
				std::lock_guard<std::mutex> hold(window->fLock);
				if (window->fSession == session)
					window->fStations = stations;
			});
		});
		target.SendMessage(&reply);
	}).detach();
}

void MainWindow::AsyncGetPlaylist(const std::string& stationToken)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	const BMessenger target(this);
	MainWindow* window = this;
	// Only this thread changes fSession, so it reads it without fLock (which
	// StartNextTrack may be holding).
	const uint64_t session = fSession;
	std::thread([link, target, window, session, stationToken] {
		BMessage reply(kMsgPlaylistLoaded);
		bool post = true;
		link->gate.Read([&] {
			link->api.GetPlaylist(
			    stationToken,
			    [&](bool ok, const std::vector<PandoraTrack>& tracks, const std::string& error) {
				    if (!ok) {
					    reply.what = kMsgError;
					    reply.AddString("e", ("Playlist: " + error).c_str());
					    return;
				    }
				    std::lock_guard<std::mutex> alive(link->aliveLock);
				    if (!link->alive)
					    return;
				    std::lock_guard<std::mutex> hold(window->fLock);
				    // A batch asked for before a sign-out is not played after it.
				    if (window->fSession != session) {
					    post = false;
					    return;
				    }
				    for (const PandoraTrack& track : tracks) {
					    fprintf(stderr, "[DEBUG] queued track: '%s' audioUrl='%s'\n",
					            track.songName.c_str(), track.audioUrl.c_str());
					    window->fQueue.emplace_back(track);
				    }
			    });
		});
		if (post)
			target.SendMessage(&reply);
	}).detach();
}

void MainWindow::AsyncFeedback(const std::string& trackToken, bool positive, bool tired)
{
	std::shared_ptr<BackgroundLink> link = fLink;
	std::thread([link, trackToken, positive, tired] {
		link->gate.Read([&] {
			auto ignore = [](bool, const std::string&) {};
			if (tired)
				link->api.TiredOfSong(trackToken, ignore);
			else if (positive)
				link->api.ThumbsUp(trackToken, ignore);
			else
				link->api.ThumbsDown(trackToken, ignore);
		});
	}).detach();
}

void MainWindow::AsyncLoadArt(const std::string& url)
{
	if (url.empty())
		return;
	const BMessenger target(this);
	std::thread([target, url] {
		std::vector<uint8_t> bytes = Fetch(url);
		BBitmap* bitmap = nullptr;
		// Each load decodes its own download: loads running at once share the file.
		if (!bytes.empty() && WriteArtFile(bytes))
			bitmap = BTranslationUtils::GetBitmap(bytes.data(), bytes.size());
		BMessage reply(kMsgArtLoaded);
		reply.AddPointer("bm", bitmap);
		if (target.SendMessage(&reply) != B_OK)
			delete bitmap;
	}).detach();
}

// #pragma mark - playback

void MainWindow::_StartTickRunner()
{
	delete fTickRunner;
	BMessage tick(kMsgTick);
	fTickRunner = new BMessageRunner(BMessenger(this), &tick, 1000000, -1);
}

void MainWindow::BeginPlayback()
{
	_DeletePlayer();
	media_raw_audio_format format = {};
	{
		std::lock_guard<std::mutex> hold(gAudio.lock);
		format.frame_rate = float(gAudio.rate);
		format.channel_count = uint32(gAudio.channels);
	}
	format.format = media_raw_audio_format::B_AUDIO_SHORT;
	format.byte_order = B_MEDIA_LITTLE_ENDIAN;
	format.buffer_size = 4096;
	fPlayer = new BSoundPlayer(&format, "Wrenfold", FillAudio, nullptr, nullptr);
	fPlayer->SetVolume(fVolume->Value() / 100.0f);
	fPlayer->Start();

	fPlaying = true;
	fPaused = false;
	fPlayPause->SetLabel("⏸  Pause");
	_StartTickRunner();

	std::string status = "▶  " + fCurrent.songName + "  —  " + fCurrent.artistName;
	SetStatus(status.c_str());
	SetTitle(("Wrenfold — " + fCurrent.songName).c_str());
	SyncSkinState();
}

void MainWindow::StopPlayback()
{
	fPlaying = false;
	fPaused = false;
	delete fTickRunner;
	fTickRunner = nullptr;
	_DeletePlayer();
	gAudio.active = false;
	gAudio.finished = false;
	_ResetTimeDisplay();
}

void MainWindow::_DeletePlayer()
{
	if (fPlayer == nullptr)
		return;
	// One device closes at a time: SDL's last close also shuts its audio down.
	if (fPlayerCloser.joinable())
		fPlayerCloser.join();
	fPlayer->Stop(true, true);
	delete fPlayer;
	fPlayer = nullptr;
}

void MainWindow::_RetireFinishedPlayer()
{
	if (fPlayer == nullptr)
		return;
	// Stopped here, its callback is done with gAudio. Closing the device takes SDL tens of
	// milliseconds (it waits out its buffers); on its own thread that neither holds up
	// this window nor the next track's sound. The device only played silence since the
	// end, so nothing of the track is lost with the buffers it drops.
	fPlayer->Stop(true, true);
	BSoundPlayer* player = fPlayer;
	fPlayer = nullptr;
	if (fPlayerCloser.joinable())
		fPlayerCloser.join();
	fPlayerCloser = std::thread([player] { delete player; });
}

void MainWindow::_StopDecodeWorker()
{
	fDecodeAllowed = false;
	fStopDownload = true;
	if (fDecodeThread.joinable())
		fDecodeThread.join();
	fStopDownload = false;
	fDecodeAllowed = true;
}

void MainWindow::StartNextTrack()
{
	TrackInfo next;
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fQueue.empty()) {
			SetStatus("Buffering…");
			if (!fStationToken.empty())
				AsyncGetPlaylist(fStationToken);
			return;
		}
		next = fQueue.front();
		fQueue.erase(fQueue.begin());
	}
	fCurrent = next;
	fElapsed = 0;

	fProgress->SetValue(0);
	fTimeLabel->SetText("0:00 / …");
	fNowPlaying->title = fCurrent.songName;
	fNowPlaying->artist = fCurrent.artistName;
	fNowPlaying->album = fCurrent.albumName;
	fNowPlaying->rating = fCurrent.songRating;
	fNowPlaying->Invalidate();
	AsyncLoadArt(fCurrent.albumArtUrl);
	std::string status = "Loading: " + fCurrent.songName + " — " + fCurrent.artistName;
	SetStatus(status.c_str());

	// The previous worker gives up its download instead of holding this thread.
	_StopDecodeWorker();
	fDecodeThread = std::thread(DecodeWorker, BMessenger(this), std::cref(fDecodeAllowed),
	                            fCurrent.audioUrl, &fStopDownload);
}

void MainWindow::_Tick()
{
	if (!fPlaying || fPaused)
		return;
	const int32 e = ++fElapsed;
	const int32 L = fCurrent.trackLength;
	if (L > 0) {
		fProgress->SetValue(int32(double(e) * 1000.0 / double(L)));
		char text[32];
		snprintf(text, sizeof(text), "%d:%02d / %d:%02d", e / 60, e % 60, L / 60, L % 60);
		fTimeLabel->SetText(text);
		SyncSkinState();
		if (L - e <= 30 && !fStationToken.empty()) {
			size_t queued;
			{
				std::lock_guard<std::mutex> hold(fLock);
				queued = fQueue.size();
			}
			if (queued <= 1)
				AsyncGetPlaylist(fStationToken);
		}
	} else {
		SyncSkinState();
	}
	if (gAudio.finished) {
		delete fTickRunner;
		fTickRunner = nullptr;
		fPlaying = false;
		// Nothing plays the ended track again: its samples go before the next track is
		// decoded, so two long tracks are never held at once.
		gAudio.ReleaseIfFinished();
		_RetireFinishedPlayer();
		StartNextTrack();
	}
}

// #pragma mark - skin mode

void MainWindow::_HandleSkin(BMessage* message)
{
	entry_ref ref;
	if (message->FindRef("refs", &ref) == B_OK) {
		BPath path(&ref);
		if (path.InitCheck() == B_OK)
			LoadSkin(path.Path());
		return;
	}
	if (fSkinPanel == nullptr) {
		BMessenger target(this);
		BMessage answer(kMsgSkin);
		fSkinPanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, B_FILE_NODE, false, &answer,
		                            nullptr, false, true);
	}
	fSkinPanel->Show();
}

void MainWindow::LoadSkin(const char* path)
{
	if (!fSkin.Load(path)) {
		BAlert* alert =
		    new BAlert("Skin Error", "Could not load skin. Make sure it's a valid .wsz file.", "OK",
		               nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
		alert->Go();
		return;
	}
	// The skinned windows come with skin mode's own views; until they exist the plain
	// window stays in charge.
	fSkin.SetScale(fSkinScale, fSkinSmooth);
	std::string status = std::string("Skin loaded: ") + path;
	SetStatus(status.c_str());
}

void MainWindow::SyncSkinState()
{
	// Nothing to bring up to date while no skinned main player exists.
}

void MainWindow::ClearSkin()
{
	fSkinDock.Clear();
	fSkin.Clear();
	SetStatus("Skin cleared — using default UI");
	if (IsHidden())
		Show();
}
