#pragma once

// The program's one main window: builds the sign-in form and the player panel, switches
// between them and routes its messages. It owns the background calls (with the service
// client and the station list), the playback controller, skin mode and what the desktop
// sees of it (DesktopPlayer).
//
// Threads: every handler runs on the window's thread; service calls never do (see
// BackgroundCalls). The playback controller's reports arrive as messages too, and so do
// the desktop's requests; after each message the desktop is told what changed.

#include <string>

#include <Window.h>

#include "BackgroundCalls.h"
#include "DesktopPlayer.h"
#include "PlaybackController.h"
#include "SkinMode.h"

class LoginView;
class PlayerView;

class MainWindow : public BWindow
{
public:
	MainWindow();
	~MainWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	// The service client; the station search window uses it through a pointer.
	PandoraAPI* Api() const { return fCalls.Api(); }

private:
	void BuildUI();
	void ShowLogin();
	void ShowPlayer();
	void SetStatus(const char* text);

	void LoadSkin(const char* path);
	void UpdateSkinView();
	void SyncSkinState();
	void ClearSkin();

	// Signs in with the form's "Remember me" choice.
	void _SignIn(const std::string& email, const std::string& password);
	void _HandleLogin();
	void _HandleLogout();
	// Empties the now-playing area and what the desktop and the title show of the track.
	void _ClearTrack();
	void _HandleStationsLoaded();
	void _HandleStationChosen(BMessage* message);
	void _HandleVolume(BMessage* message);
	void _HandleSkin(BMessage* message);
	void _HandlePlaybackReport(BMessage* message);
	// Adds to the status line that the service's session was renewed.
	void _NoteSessionRenewed();
	void _OpenStationSearch();
	void _PublishToDesktop();

	// The interface views; children of the window, which owns them.
	LoginView* fLoginView;
	PlayerView* fPanel;
	// The track playing is only the beginning of a longer file (Dcod's "cut").
	bool fTrackCut;
	// Signed in, the station list not in yet: a notice that the password was not remembered
	// waits in fHeldNotice for "Select a station." rather than being written over by it.
	bool fAwaitingStations;
	std::string fHeldNotice;
	// "Station "…" added!" until the reload that follows it is in.
	std::string fAddedNotice;

	// Members go in reverse order: the desktop stops asking, the background calls stop
	// touching the window, then the sound stops, then skin mode goes.
	SkinMode fSkinMode;
	PlaybackController fPlayback;
	BackgroundCalls fCalls;
	DesktopPlayer fDesktop;
};
