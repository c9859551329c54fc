#include "PlaybackController.h"

#include <algorithm>
#include <cstdio>

#include <Handler.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <SoundPlayer.h>

#include "AudioBuf.h"
#include "DecodeWorker.h"
#include "MessageCodes.h"

PlaybackController::PlaybackController(BHandler* window)
    : fWindow(window), fRequestOut(false), fBatchSize(0), fEmptyInRow(0), fSession(0),
      fFailedInRow(0), fGaveUp(false), fRefillRunner(nullptr), fWorker(0), fLoading(false),
      fSilentEnd(0), fPlayer(nullptr), fDecodeAllowed(false), fStopDownload(false), fPlaying(false),
      fPaused(false), fElapsed(0), fTickRunner(nullptr)
{
}

PlaybackController::~PlaybackController()
{
	fDecodeAllowed = false;
	fPlaying = false;
	// A download in progress is abandoned rather than waited for.
	fStopDownload = true;
	if (fDecodeThread.joinable())
		fDecodeThread.join();
	delete fTickRunner;
	fTickRunner = nullptr;
	delete fRefillRunner;
	fRefillRunner = nullptr;
	_DeletePlayer();
	if (fPlayerCloser.joinable())
		fPlayerCloser.join();
}

void PlaybackController::PrepareToQuit()
{
	fDecodeAllowed = false;
	fPlaying = false;
	if (fPlayer != nullptr)
		fPlayer->Stop(true, true);
}

void PlaybackController::_Report(uint32 what)
{
	BMessage report(what);
	fWindow->MessageReceived(&report);
}

// #pragma mark - queue

bool PlaybackController::Enqueue(uint64_t session, const std::vector<PandoraTrack>& tracks)
{
	std::lock_guard<std::mutex> hold(fQueueLock);
	// A batch asked for before a station change or a sign-out is not played after it.
	if (session != fSession)
		return false;
	fRequestOut = false;
	if (tracks.empty()) {
		fEmptyInRow++;
	} else {
		fEmptyInRow = 0;
		fBatchSize = tracks.size();
	}
	for (const PandoraTrack& track : tracks) {
		fprintf(stderr, "[DEBUG] queued track: '%s' audioUrl='%s'\n", track.songName.c_str(),
		        track.audioUrl.c_str());
		fQueue.emplace_back(track);
	}
	return true;
}

bool PlaybackController::PlaylistFailed(uint64_t session)
{
	std::lock_guard<std::mutex> hold(fQueueLock);
	if (session != fSession)
		return false;
	fRequestOut = false;
	return true;
}

void PlaybackController::SetStation(const std::string& token)
{
	ForgetStation();
	fStationToken = token;
	_AskForTracks();
}

void PlaybackController::ForgetStation()
{
	// The track loading belongs to the station left: it is not to play after it, and
	// what its worker posted before it stopped is not taken.
	_StopDecodeWorker();
	if (fLoading)
		fWorker++;
	fLoading = false;
	_ResetSetbacks();
	fStationToken.clear();
	std::lock_guard<std::mutex> hold(fQueueLock);
	fQueue.clear();
	fRequestOut = false;
	fBatchSize = 0;
	fEmptyInRow = 0;
	fSession++;
}

void PlaybackController::_ResetSetbacks()
{
	fFailedInRow = 0;
	fGaveUp = false;
	delete fRefillRunner;
	fRefillRunner = nullptr;
}

void PlaybackController::_AskForTracks()
{
	{
		std::lock_guard<std::mutex> hold(fQueueLock);
		fRequestOut = true;
	}
	_Report(kMsgTracksWanted);
}

void PlaybackController::TracksArrived()
{
	delete fRefillRunner;
	fRefillRunner = nullptr;
	if (!fPlaying && !fLoading && !fGaveUp)
		StartNextTrack();
}

void PlaybackController::StartNextTrack()
{
	TrackInfo next;
	bool empty = false;
	bool asked = false;
	int32 setbacks = fFailedInRow;
	{
		std::lock_guard<std::mutex> hold(fQueueLock);
		empty = fQueue.empty();
		if (!empty) {
			next = fQueue.front();
			fQueue.erase(fQueue.begin());
		}
		asked = fRequestOut;
		setbacks += fEmptyInRow;
	}
	if (empty) {
		_Report(kMsgBuffering);
		if (fStationToken.empty() || asked || fRefillRunner != nullptr)
			return;
		if (setbacks == 0) {
			_AskForTracks();
			return;
		}
		// Tracks that fail and playlists that come empty are not asked for again at once:
		// a station whose every track fails must not turn into a storm of requests. The
		// pause is 1 s, doubling with each setback, at most 32 s.
		const int32 pause = int32(1) << std::min(setbacks - 1, 5);
		BMessage due(kMsgRefillDue);
		fRefillRunner =
		    new BMessageRunner(BMessenger(fWindow), &due, bigtime_t(pause) * 1000000, 1);
		return;
	}
	fCurrent = next;
	fElapsed = 0;
	_Report(kMsgTrackLoading);

	// The previous worker gives up its download instead of holding this thread.
	_StopDecodeWorker();
	fLoading = true;
	fDecodeThread = std::thread(DecodeWorker, BMessenger(fWindow), std::cref(fDecodeAllowed),
	                            fCurrent.audioUrl, ++fWorker, &fStopDownload);
}

void PlaybackController::RefillDue()
{
	delete fRefillRunner;
	fRefillRunner = nullptr;
	bool wanted;
	{
		std::lock_guard<std::mutex> hold(fQueueLock);
		wanted = fQueue.empty() && !fRequestOut;
	}
	if (wanted && !fGaveUp && !fStationToken.empty() && !fPlaying && !fLoading)
		_AskForTracks();
}

void PlaybackController::Skip()
{
	_ResetSetbacks();
	StopPlayback();
	StartNextTrack();
}

bool PlaybackController::TakeWorkerReport(int32 worker)
{
	if (worker != fWorker)
		return false;
	fLoading = false;
	return true;
}

void PlaybackController::SkipFailedTrack()
{
	fFailedInRow++;
	size_t batch;
	{
		std::lock_guard<std::mutex> hold(fQueueLock);
		batch = std::max<size_t>(fBatchSize, 1);
	}
	StopPlayback();
	if (size_t(fFailedInRow) >= batch) {
		// A playlist's worth failed in a row: the station has nothing playable for now.
		fGaveUp = true;
		_Report(kMsgNoPlayableTracks);
		return;
	}
	StartNextTrack();
}

void PlaybackController::Tick()
{
	if (!fPlaying || fPaused)
		return;
	const int32 e = ++fElapsed;
	const int32 L = fCurrent.trackLength;
	_Report(kMsgClockTicked);
	if (L > 0 && L - e <= 30 && !fStationToken.empty()) {
		bool wanted;
		{
			std::lock_guard<std::mutex> hold(fQueueLock);
			wanted = fQueue.size() <= 1 && !fRequestOut;
		}
		if (wanted)
			_AskForTracks();
	}
	// Without a sound output nothing reaches the end of the PCM: the clock does. With one,
	// the device still holds the track's last fraction of a second when the callback
	// reaches its end; the track is over once that has been heard.
	const bool ended = fPlayer == nullptr ? e >= fSilentEnd : gAudio.PlayedToEnd();
	if (ended) {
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

// #pragma mark - output

void PlaybackController::BeginPlayback(int32 volume)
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
	// A track that decoded ends a run of failures.
	fFailedInRow = 0;
	fPlayer = new BSoundPlayer(&format, "Wrenfold", FillAudio, nullptr, nullptr);
	// The visualiser and the end of the track go by what is heard, this much after the fill.
	gAudio.latency = fPlayer->Latency();
	fPlayer->SetVolume(volume / 100.0f);
	fSilentEnd = 0;
	if (fPlayer->InitCheck() != B_OK || fPlayer->Start() != B_OK) {
		// No sound device took it. The track still takes its time, so the station goes on.
		delete fPlayer;
		fPlayer = nullptr;
		gAudio.latency = 0;
		std::lock_guard<std::mutex> hold(gAudio.lock);
		const size_t perSecond =
		    size_t(std::max(gAudio.rate, 1)) * size_t(std::max(gAudio.channels, 1));
		fSilentEnd = int32(std::max<size_t>((gAudio.pcm.size() + perSecond - 1) / perSecond, 1));
	}

	fPlaying = true;
	fPaused = false;
	_StartTickRunner();
	_Report(kMsgPlaybackStarted);
}

void PlaybackController::StopPlayback()
{
	fPlaying = false;
	fPaused = false;
	delete fTickRunner;
	fTickRunner = nullptr;
	_DeletePlayer();
	gAudio.active = false;
	gAudio.finished = false;
	_Report(kMsgPlaybackStopped);
}

void PlaybackController::Pause()
{
	fPaused = true;
	if (fPlayer != nullptr)
		fPlayer->Stop(true, true);
	// Nothing sounds while paused: the analyser sinks as for silence instead of showing
	// the last samples for as long as the pause lasts.
	gAudio.active = false;
	_Report(kMsgPlaybackPaused);
	delete fTickRunner;
	fTickRunner = nullptr;
}

void PlaybackController::Resume()
{
	fPaused = false;
	gAudio.active = true;
	if (fPlayer != nullptr)
		fPlayer->Start();
	_Report(kMsgPlaybackPaused);
	if (fTickRunner == nullptr)
		_StartTickRunner();
}

void PlaybackController::Seek(int32 seconds)
{
	fElapsed = seconds;
	gAudio.Seek(seconds);
}

void PlaybackController::Restart()
{
	fElapsed = 0;
	gAudio.Restart();
}

void PlaybackController::SetVolume(int32 volume)
{
	if (fPlayer != nullptr)
		fPlayer->SetVolume(volume / 100.0f);
}

void PlaybackController::SetBalance(int32 balance)
{
	gBalance = balance;
}

void PlaybackController::_StartTickRunner()
{
	delete fTickRunner;
	BMessage tick(kMsgTick);
	fTickRunner = new BMessageRunner(BMessenger(fWindow), &tick, 1000000, -1);
}

void PlaybackController::_DeletePlayer()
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

void PlaybackController::_RetireFinishedPlayer()
{
	if (fPlayer == nullptr)
		return;
	// Stopped here, its callback is done with gAudio. Closing the device takes SDL tens of
	// milliseconds (it waits out its buffers); on its own thread that neither holds up
	// the window nor the next track's sound. The device only played silence since the
	// end, so nothing of the track is lost with the buffers it drops.
	fPlayer->Stop(true, true);
	BSoundPlayer* player = fPlayer;
	fPlayer = nullptr;
	if (fPlayerCloser.joinable())
		fPlayerCloser.join();
	fPlayerCloser = std::thread([player] { delete player; });
}

void PlaybackController::_StopDecodeWorker()
{
	fDecodeAllowed = false;
	fStopDownload = true;
	if (fDecodeThread.joinable())
		fDecodeThread.join();
	fStopDownload = false;
	fDecodeAllowed = true;
}
