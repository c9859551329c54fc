#pragma once

// The program as the desktop's now-playing panel, its media keys and playerctl see it: it
// publishes the current track (with its cover once loaded), the playing state, the
// position, the volume and what can be done now through a MediaSession named "wrenfold",
// and turns the desktop's requests into the window's own messages, so that they take the
// road the buttons take (Next obeys the skip limit and says so in the status line).
//
// Threads: the window's only. The session's requests reach the window as
// MediaSession::kRequest messages, which it hands to Translate.

#include <MediaSession.h>

#include <SupportDefs.h>

#include <memory>

class BHandler;
class BMessage;
class PlaybackController;

class DesktopPlayer
{
public:
	// `window` gets the session's requests once Start() has been called.
	explicit DesktopPlayer(BHandler* window);
	~DesktopPlayer();

	// Puts the program on the desktop's bus. The window calls it after its first frame:
	// the bus's libraries take milliseconds to load. Until then Publish only remembers.
	void Start();

	// Brings what the desktop shows up to date; cheap when nothing changed. Signed out there
	// is nothing to play.
	void Publish(const PlaybackController& playback, bool signedIn, int32 volume);
	// The controller's current track is a new one; its cover is not loaded yet.
	void TrackChanged();
	// No track is shown (station change, sign-out).
	void TrackCleared();
	// A cover arrived for the track shown: true when the art file holds it.
	void ArtLoaded(bool loaded);
	// The position jumped to `seconds` (seek or restart).
	void Seeked(int32 seconds);

	// The window's message for a request from the desktop; false when there is nothing to
	// do (no track, or nothing playing to pause, seek or restart).
	bool Translate(const BMessage& request, const PlaybackController& playback,
	               BMessage* action) const;

private:
	BHandler* fWindow;
	std::unique_ptr<MediaSession> fSession;
	uint64 fTracksSeen = 0;
	uint64 fTrackNumber = 0; // 0: no track shown
	bool fArtLoaded = false;
	// What was published last of the track, the state and the clock.
	uint64 fPublishedNumber = 0;
	bool fPublishedArt = false;
	MediaSession::State fState = MediaSession::kStopped;
	int32 fElapsed = 0;
};
