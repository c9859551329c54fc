#pragma once

// The main window's background operations and the station list they fill. Each Async...
// call is made on the window thread; it starts one detached thread that makes one blocking
// call (to the service through the shared PandoraAPI, or Fetch for cover art) and posts
// one message back to the window: 'Cred', 'Auth', 'StLd' or 'Err_', 'PlLd' or 'Err_', 'ArtL';
// feedback posts nothing. A service call that finds its session ended by the service
// signs in again once and is repeated (SessionKeeper); it then also posts 'SsRn'.
//
// Threads: the station list is guarded by fLock, held only for copies. The station and
// playlist completions touch this object (the list) and the playback controller (its
// queue) only under the link's liveness check, so after the destructor they touch
// nothing; the others only post. Sign-in, sign-out and renewals run alone on the client,
// every other call alongside the others (SessionKeeper).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BackgroundLink.h"
#include "PandoraStation.h"
#include "StationSearchWindow.h"

class BLooper;
class PlaybackController;

class BackgroundCalls
{
public:
	// Completions post to `window`; playlists go into the queue of `playback`, which must
	// outlive this object.
	BackgroundCalls(BLooper* window, PlaybackController& playback);
	// Completions still running from here on are dropped.
	~BackgroundCalls();

	BackgroundCalls(const BackgroundCalls&) = delete;
	BackgroundCalls& operator=(const BackgroundCalls&) = delete;

	// The service client, and the way a station search window runs its calls on it.
	PandoraAPI* Api() const { return &fLink->api; }
	StationSearchWindow::CallRunner SearchCallRunner() const;

	// Reads the remembered sign-in (the key store may take its time on the session bus) and
	// posts kMsgCredentials with both values when it found an address and a password.
	void AsyncLoadCredentials();
	// Saves the credentials after a success when `remember` is set, once 'Auth' is posted;
	// posts kMsgNotRemembered when they could not be saved.
	void AsyncLogin(const std::string& email, const std::string& password, bool remember);
	// Station lists asked for before are dropped.
	void AsyncLogout();
	void AsyncGetStations();
	void AsyncGetPlaylist(const std::string& stationToken);
	void AsyncFeedback(const std::string& trackToken, bool positive, bool tired);
	// Abandons the art load before it (which then posts nothing) and starts this one;
	// nothing more without a URL.
	void AsyncLoadArt(const std::string& url);

	// A copy of the station list.
	std::vector<PandoraStation> Stations() const;
	// The token of the station at `row`; false when there is none.
	bool StationToken(int32 row, std::string* token) const;

private:
	// fApi lives in the link so that a background call still running when the window goes
	// away finishes on a live object.
	std::shared_ptr<BackgroundLink> fLink;
	BLooper* fWindow;
	PlaybackController& fPlayback;
	mutable std::mutex fLock;
	std::vector<PandoraStation> fStations;
	// Bumped by sign-out on the window thread, under fLock: station lists asked for before
	// it are dropped. Only the window thread changes it, so it reads it without fLock.
	uint64_t fSession;
	// The stop flag of the latest art load, shared with its thread; window thread only.
	std::shared_ptr<std::atomic<bool>> fArtStop;
};
