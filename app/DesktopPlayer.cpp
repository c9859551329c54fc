/*
 * Mirrors the player to the desktop by comparing the present track, state and clock with what was
 * sent last, and sending those only when they differ; abilities and volume go out at each Publish.
 * TrackChanged, TrackCleared and ArtLoaded merely record what happened, and the next Publish
 * passes it on. In the other direction Translate turns a request into a window message without
 * acting on it. Track number 0 stands for no track in both directions.
 */
#include "DesktopPlayer.h"

#include <Handler.h>
#include <Message.h>
#include <Messenger.h>

#include <algorithm>
#include <cmath>

#include "ArtFile.h"
#include "JsonEscapes.h"
#include "MessageCodes.h"
#include "PlaybackController.h"

namespace {

// Microseconds in a second. The 64-bit type matters: 3000 seconds make 3,000,000,000, more than an
// int32 holds.
constexpr bigtime_t kSecond = 1000000;

} // namespace

DesktopPlayer::DesktopPlayer(BHandler* window) : fWindow(window)
{
}

DesktopPlayer::~DesktopPlayer() = default;

void DesktopPlayer::Start()
{
	if (fSession == nullptr)
		fSession = std::make_unique<MediaSession>("wrenfold", "Wrenfold", "org.wrenfold.Wrenfold",
		                                          BMessenger(fWindow));
}

void DesktopPlayer::Publish(const PlaybackController& playback, bool signedIn, int32 volume)
{
	// The published values stay as they are here, so the first Publish after Start still sees a
	// track that came earlier as new.
	if (fSession == nullptr)
		return;
	const TrackInfo& current = playback.Current();
	const bool haveTrack = signedIn && fTrackNumber != 0;
	const uint64 number = haveTrack ? fTrackNumber : 0;
	// The track is built again only when it changed, not at every tick.
	if (number != fPublishedNumber || fArtLoaded != fPublishedArt) {
		MediaSession::Track track;
		if (haveTrack) {
			track.number = number;
			// The desktop shows the names as a person reads them.
			track.title = DecodeJsonEscapes(current.songName);
			track.artist = DecodeJsonEscapes(current.artistName);
			track.album = DecodeJsonEscapes(current.albumName);
			track.length = current.trackLength > 0 ? current.trackLength * kSecond : 0;
			if (fArtLoaded)
				track.artPath = ArtFilePath();
		}
		fSession->SetTrack(track);
		fPublishedNumber = number;
		fPublishedArt = fArtLoaded;
	}

	// A paused track still counts as playing here; the state below tells the two apart.
	const bool playing = haveTrack && playback.IsPlaying();
	const MediaSession::State state = !playing              ? MediaSession::kStopped
	                                  : playback.IsPaused() ? MediaSession::kPaused
	                                                        : MediaSession::kPlaying;
	const int32 elapsed = playing ? playback.Elapsed() : 0;
	// The session runs the clock on between ticks; telling it the same second again would
	// set it back.
	if (state != fState || elapsed != fElapsed) {
		fSession->SetState(state, elapsed * kSecond);
		fState = state;
		fElapsed = elapsed;
	}

	MediaSession::Abilities abilities;
	abilities.canPlay = abilities.canPause = abilities.canSeek = abilities.canGoPrevious = playing;
	// Needs no playback, so a track that is still loading can be skipped.
	abilities.canGoNext = haveTrack && current.allowSkip;
	fSession->SetAbilities(abilities);
	fSession->SetVolume(volume / 100.0);
}

void DesktopPlayer::TrackChanged()
{
	// The count is not reset by TrackCleared: after track 1 and a clear the next is 2, so it
	// always differs from the one published before.
	fTrackNumber = ++fTracksSeen;
	fArtLoaded = false;
}

void DesktopPlayer::TrackCleared()
{
	fTrackNumber = 0;
	fArtLoaded = false;
}

void DesktopPlayer::ArtLoaded(bool loaded)
{
	// A cover that comes after the track was cleared is ignored.
	fArtLoaded = loaded && fTrackNumber != 0;
}

void DesktopPlayer::Seeked(int32 seconds)
{
	// Noted as already sent, so the next Publish does not repeat the same second.
	fElapsed = seconds;
	if (fSession != nullptr)
		fSession->Seeked(seconds * kSecond);
}

bool DesktopPlayer::Translate(const BMessage& request, const PlaybackController& playback,
                              BMessage* action) const
{
	// Every request needs a track, volume included.
	if (fTrackNumber == 0)
		return false;
	const bool playing = playback.IsPlaying();
	const bool paused = playback.IsPaused();
	const int32 kind = request.GetInt32(MediaSession::kRequestField, -1);
	switch (kind) {
	case MediaSession::kPlayPause:
		*action = BMessage(kMsgPlayPause);
		return playing;
	// The window's message is a toggle, so Play passes only when paused and Pause only when not;
	// otherwise Play would pause a running track.
	case MediaSession::kPlay:
		*action = BMessage(kMsgPlayPause);
		return playing && paused;
	case MediaSession::kPause:
	case MediaSession::kStop: // there is no stopping a station, only pausing it
		*action = BMessage(kMsgPlayPause);
		return playing && !paused;
	case MediaSession::kNext:
		*action = BMessage(kMsgNext);
		return true;
	case MediaSession::kPrevious:
		*action = BMessage(kMsgPrevious);
		return playing;
	case MediaSession::kSeek:
	case MediaSession::kSetPosition: {
		if (!playing)
			return false;
		const bigtime_t given = request.GetInt64(MediaSession::kPositionField, 0);
		// kSeek is an offset from the current second, kSetPosition a place in the track. At 30 s
		// an offset of -45,000,000 gives -15,000,000, which is raised to 0 below.
		const bigtime_t target =
		    kind == MediaSession::kSeek ? bigtime_t(playback.Elapsed()) * kSecond + given : given;
		const bigtime_t length = bigtime_t(playback.Current().trackLength) * kSecond;
		// Seeking past the end moves on, as the desktop's players do.
		if (length > 0 && target >= length) {
			*action = BMessage(kMsgNext);
			return true;
		}
		*action = BMessage(kMsgSeek);
		action->AddInt32("sec", int32(std::max<bigtime_t>(0, target) / kSecond));
		return true;
	}
	case MediaSession::kSetVolume: {
		const double volume =
		    std::clamp(request.GetDouble(MediaSession::kVolumeField, 0), 0.0, 1.0);
		*action = BMessage(kMsgVolume);
		// Rounded, because 0.29 * 100 falls just under 29 in floating point and a plain cast would
		// give 28.
		action->AddInt32("vol", int32(std::lround(volume * 100)));
		return true;
	}
	}
	return false;
}
