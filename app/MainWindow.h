#pragma once

// The program's one main window: owns the service client (through the link it shares
// with its background threads), the station list and track queue (under fLock), the track
// that plays, the sound player, the decode worker, the one-second tick, the plain
// interface and skin mode.
//
// Threads: every handler runs on the window's thread. Background operations run on
// detached threads that reach the window only through a BMessenger and, for the station
// list and the queue, under the shared liveness check of BackgroundLink; after the window
// is gone they touch nothing. The decode worker is joinable and joined by the destructor.
// Service calls never run on the window thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Window.h>

#include "BackgroundLink.h"
#include "PandoraStation.h"
#include "SkinDock.h"
#include "TrackInfo.h"
#include "WinampSkin.h"

class BButton;
class BFilePanel;
class BListView;
class BMenuBar;
class BMessageRunner;
class BSlider;
class BSoundPlayer;
class BStringView;
class LoginView;
class NowPlayingView;

class MainWindow : public BWindow
{
public:
	MainWindow();
	~MainWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	// The service client; the station search window uses it through a pointer.
	PandoraAPI* Api() const { return &fLink->api; }

private:
	void BuildUI();
	void ShowLogin();
	void ShowPlayer();
	void SetStatus(const char* text);

	void AsyncLogin(const std::string& email, const std::string& password);
	void AsyncLogout();
	void AsyncGetStations();
	void AsyncGetPlaylist(const std::string& stationToken);
	void AsyncFeedback(const std::string& trackToken, bool positive, bool tired);
	void AsyncLoadArt(const std::string& url);

	void BeginPlayback();
	void StopPlayback();
	void StartNextTrack();
	void _Tick();
	void _StartTickRunner();
	// Stops the sound player (blocking, flushing) and deletes it; nothing when none exists.
	void _DeletePlayer();
	// The same for the player of a track that played to its end, with the deletion on
	// fPlayerCloser.
	void _RetireFinishedPlayer();
	void _StopDecodeWorker();
	void _ClearNowPlaying();
	void _ResetTimeDisplay();

	void LoadSkin(const char* path);
	void SyncSkinState();
	void ClearSkin();
	void _MarkSkinMenu();

	void _HandleLogin();
	void _HandleLogout();
	void _HandleStationsLoaded();
	void _HandleStationChosen(BMessage* message);
	void _HandleVolume(BMessage* message);
	void _HandleSkin(BMessage* message);
	void _OpenStationSearch();

	// The interface views; children of the window, which owns them.
	LoginView* fLoginView;
	BView* fPlayerView;
	NowPlayingView* fNowPlaying;
	BListView* fStationList;
	BStringView* fStatus;
	BButton* fPlayPause;
	BButton* fNextButton;
	BButton* fLikeButton;
	BButton* fDislikeButton;
	BButton* fTiredButton;
	BSlider* fProgress;
	BSlider* fVolume;
	BStringView* fTimeLabel;
	BMenuBar* fMenuBar;

	// fApi lives in the link so that a background call still running when the window goes
	// away finishes on a live object.
	std::shared_ptr<BackgroundLink> fLink;
	std::vector<PandoraStation> fStations;
	std::vector<TrackInfo> fQueue;
	std::mutex fLock;
	// Bumped by sign-out on the window thread, under fLock: completions of calls started
	// before it are dropped.
	uint64_t fSession;
	std::string fStationToken;
	TrackInfo fCurrent;
	BSoundPlayer* fPlayer;
	// Deletes the player of a track that played to its end; joined before another player
	// is deleted (and at teardown), so two devices are never closed at once.
	std::thread fPlayerCloser;
	std::thread fDecodeThread;
	std::atomic<bool> fDecodeAllowed;
	std::atomic<bool> fStopDownload;
	std::atomic<bool> fPlaying;
	std::atomic<bool> fPaused;
	std::atomic<int32_t> fElapsed;
	BMessageRunner* fTickRunner;

	WinampSkin fSkin;
	BWindow* fSkinWindow;
	BWindow* fPlaylistWindow;
	BWindow* fEqWindow;
	SkinDock fSkinDock;
	int32 fSkinScale;
	bool fSkinSmooth;
	BFilePanel* fSkinPanel;
};
