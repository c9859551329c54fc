#pragma once

// The main window's playback: the queue of tracks not yet played, the track started last,
// the sound player, the decode worker, the one-second clock and the move from one track
// to the next when a track ends.
//
// Threads: everything runs on the window's thread, except Enqueue, which the playlist
// completion calls from its own thread; the queue has a lock of its own for that, held
// only for copies and small changes. The decode worker and the clock post 'Dcod', 'Next'
// and 'Tick' to the window, which routes them back here. The decode worker is joined
// before the next one starts and by the destructor.
//
// Reports: each change the window is to show goes to it as a message (the playback
// reports of MessageCodes.h), handed to its MessageReceived at once, so that the window
// shows it within the handler that caused it; posted, a report would land behind whatever
// the window has queued meanwhile. The destructor reports nothing.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SupportDefs.h>

#include "PandoraTrack.h"
#include "TrackInfo.h"

class BHandler;
class BMessageRunner;
class BSoundPlayer;

class PlaybackController
{
public:
	// `window` is the main window: it gets the reports, the worker's and the clock's
	// messages, and outlives the controller.
	explicit PlaybackController(BHandler* window);
	~PlaybackController();

	PlaybackController(const PlaybackController&) = delete;
	PlaybackController& operator=(const PlaybackController&) = delete;

	// Any thread: appends a playlist batch asked for during `session`, with a "[DEBUG] "
	// line for each track; false, appending nothing, when the station changed or was
	// forgotten in between.
	bool Enqueue(uint64_t session, const std::vector<PandoraTrack>& tracks);
	// Any thread: the playlist request of `session` failed; false when that session is over.
	bool PlaylistFailed(uint64_t session);
	// The session a playlist request started now belongs to.
	uint64_t Session() const { return fSession; }

	// Plays `token`'s tracks from now on: the queue empties, the track loading is abandoned,
	// the playing one goes on, and kMsgTracksWanted asks for the first playlist.
	void SetStation(const std::string& token);
	// Empties the queue and drops the station; batches asked for before are not queued.
	void ForgetStation();

	// A playlist arrived ('PlLd'): starts the next track unless one plays or loads, or the
	// station gave up.
	void TracksArrived();
	// Starts the front track of the queue (kMsgTrackLoading, then its decode worker), or
	// reports kMsgBuffering and, with a station, asks for tracks when the queue is empty
	// and no request is out: at once (kMsgTracksWanted), or after a pause that doubles with
	// each track that failed and each empty playlist since the last track that played.
	void StartNextTrack();
	// The user moves on (Next, dislike, tired): the count of failed tracks starts again.
	void Skip();
	// A report of the decode worker (kDecodeWorkerField; workers are numbered from 1 in the
	// order they start): true when it comes from the worker of the current track, which then
	// loads no more; a stopped worker's report is false.
	bool TakeWorkerReport(int32 worker);
	// The loading track cannot play: the next one starts, or, after as many failures in a
	// row as the last playlist held tracks, playback stops and kMsgNoPlayableTracks says so.
	void SkipFailedTrack();
	// The delayed request for tracks ('Rfil') is due.
	void RefillDue();
	// Plays the PCM now in gAudio at `volume` (0 ... 100) and starts the clock. Without a
	// sound output the clock still runs and ends the track at the PCM's length.
	void BeginPlayback(int32 volume);
	// Stops and deletes the player and the clock; the decode worker goes on.
	void StopPlayback();
	// One second of the clock: kMsgClockTicked, a refill near the end (one request at a
	// time), the next track once the output has reached the end of the PCM.
	void Tick();
	void Pause();
	void Resume();
	void Seek(int32 seconds);
	void Restart();
	// The player's gain; nothing without a player.
	void SetVolume(int32 volume);
	void SetBalance(int32 balance);
	// The current track's rating (the window shows it and tells the service).
	void SetRating(int32 rating) { fCurrent.songRating = rating; }
	// Quitting: the worker may not go on and the sound stops at once; the rest waits for
	// the destructor.
	void PrepareToQuit();

	const TrackInfo& Current() const { return fCurrent; }
	const std::string& StationToken() const { return fStationToken; }
	bool IsPlaying() const { return fPlaying; }
	bool IsPaused() const { return fPaused; }
	// Playing, but no sound device took the track.
	bool HasNoOutput() const { return fPlaying && fPlayer == nullptr; }
	int32 Elapsed() const { return fElapsed; }

private:
	void _Report(uint32 what);
	void _StartTickRunner();
	// Stops the sound player (blocking, flushing) and deletes it; nothing when none exists.
	void _DeletePlayer();
	// The same for the player of a track that played to its end, with the deletion on
	// fPlayerCloser.
	void _RetireFinishedPlayer();
	void _StopDecodeWorker();
	// Reports kMsgTracksWanted with a request marked as out.
	void _AskForTracks();
	// Forgets failures, empty playlists, the given-up state and a delayed request.
	void _ResetSetbacks();

	BHandler* fWindow;
	// Guarded by fQueueLock, as the playlist completions change them too.
	std::vector<TrackInfo> fQueue;
	bool fRequestOut;  // a playlist request of this session has not ended
	size_t fBatchSize; // tracks in the last playlist that held any
	int32 fEmptyInRow; // playlists in a row that held no track
	std::mutex fQueueLock;
	// Bumped by SetStation and ForgetStation on the window thread, under fQueueLock:
	// batches asked for before are dropped. Only the window thread changes it, so it reads
	// it without the lock.
	uint64_t fSession;
	int32 fFailedInRow;            // tracks that could not play since the last one that did
	bool fGaveUp;                  // the station's tracks kept failing; Skip or SetStation go on
	BMessageRunner* fRefillRunner; // a delayed request for tracks
	int32 fWorker;    // number of the current track's decode worker; moves on when stopped
	bool fLoading;    // that worker's track has not reported yet
	int32 fSilentEnd; // without a sound output: the second the track ends, else 0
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
};
