#include "PlaybackController.h"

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
    : fWindow(window), fSession(0), fPlayer(nullptr), fDecodeAllowed(false), fStopDownload(false),
      fPlaying(false), fPaused(false), fElapsed(0), fTickRunner(nullptr)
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
	// A batch asked for before a sign-out is not played after it.
	if (session != fSession)
		return false;
	for (const PandoraTrack& track : tracks) {
		fprintf(stderr, "[DEBUG] queued track: '%s' audioUrl='%s'\n", track.songName.c_str(),
		        track.audioUrl.c_str());
		fQueue.emplace_back(track);
	}
	return true;
}

void PlaybackController::SetStation(const std::string& token)
{
	{
		std::lock_guard<std::mutex> hold(fQueueLock);
		fQueue.clear();
	}
	fStationToken = token;
}

void PlaybackController::ForgetStation()
{
	fStationToken.clear();
	std::lock_guard<std::mutex> hold(fQueueLock);
	fQueue.clear();
	fSession++;
}

void PlaybackController::StartNextTrack()
{
	TrackInfo next;
	bool empty = false;
	{
		std::lock_guard<std::mutex> hold(fQueueLock);
		empty = fQueue.empty();
		if (!empty) {
			next = fQueue.front();
			fQueue.erase(fQueue.begin());
		}
	}
	if (empty) {
		_Report(kMsgBuffering);
		if (!fStationToken.empty())
			_Report(kMsgTracksWanted);
		return;
	}
	fCurrent = next;
	fElapsed = 0;
	_Report(kMsgTrackLoading);

	// The previous worker gives up its download instead of holding this thread.
	_StopDecodeWorker();
	fDecodeThread = std::thread(DecodeWorker, BMessenger(fWindow), std::cref(fDecodeAllowed),
	                            fCurrent.audioUrl, &fStopDownload);
}

void PlaybackController::Tick()
{
	if (!fPlaying || fPaused)
		return;
	const int32 e = ++fElapsed;
	const int32 L = fCurrent.trackLength;
	_Report(kMsgClockTicked);
	if (L > 0 && L - e <= 30 && !fStationToken.empty()) {
		size_t queued;
		{
			std::lock_guard<std::mutex> hold(fQueueLock);
			queued = fQueue.size();
		}
		if (queued <= 1)
			_Report(kMsgTracksWanted);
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
	fPlayer = new BSoundPlayer(&format, "Wrenfold", FillAudio, nullptr, nullptr);
	fPlayer->SetVolume(volume / 100.0f);
	fPlayer->Start();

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
