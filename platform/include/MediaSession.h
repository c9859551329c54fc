// MediaSession: the program as one of the desktop's media players. What it publishes (the
// track, whether it plays, where it is, the volume, what it can do now) shows in the
// desktop's now-playing panel; the media keys and remote controls (playerctl) reach the
// program as messages. On Linux this is MPRIS on the session bus, under the bus name
// org.mpris.MediaPlayer2.<name>, or <name>.instance<pid> while another process has that.
//
// Requests arrive on a thread of the session's own and are posted to the target as
// kRequest messages; the session never waits for the target, and every question from the
// bus is answered at once from what was published last. Without a session bus, or once the
// bus has gone away, the session shows nothing and its calls stay harmless. It never
// starts a bus of its own.
//
// Threads: any thread may call; no call waits for the bus. This is not a Haiku class: the
// kits have no counterpart for the desktop's media-player interface.
#ifndef WF_MEDIA_SESSION_H
#define WF_MEDIA_SESSION_H

#include <memory>
#include <string>

#include <Messenger.h>
#include <OS.h>

namespace BPrivate {
class BusMediaSession;
}

class MediaSession
{
public:
	// The message posted to the target for each request from the desktop.
	enum : uint32
	{
		kRequest = 'MSrq',
	};
	// Its fields: kRequestField (int32, a Request), kPositionField (int64, microseconds:
	// the offset of kSeek, which may be negative, or the position of kSetPosition, never
	// negative) and kVolumeField (double of kSetVolume, never below 0).
	static constexpr const char* kRequestField = "request";
	static constexpr const char* kPositionField = "position";
	static constexpr const char* kVolumeField = "volume";

	enum Request : int32
	{
		kPlay,
		kPause,
		kPlayPause,
		kStop,
		kNext,
		kPrevious,
		kSeek,        // by kPositionField, from the current position
		kSetPosition, // to kPositionField in the current track (others are ignored)
		kSetVolume,
	};

	enum State
	{
		kStopped,
		kPlaying,
		kPaused,
	};

	struct Track
	{
		uint64 number = 0; // different for each track played; 0: no track
		std::string title;
		std::string artist;
		std::string album;
		bigtime_t length = 0; // microseconds; 0 when unknown
		std::string artPath;  // a file that holds the cover, or empty
	};

	struct Abilities
	{
		bool canPlay = false;
		bool canPause = false;
		bool canSeek = false;
		bool canGoNext = false;
		bool canGoPrevious = false;
	};

	// name: the last part of the bus name ("wrenfold"); identity: the name people read
	// ("Wrenfold"); desktopEntry: the menu entry's file name without ".desktop".
	MediaSession(const char* name, const char* identity, const char* desktopEntry,
	             BMessenger target);
	~MediaSession();
	MediaSession(const MediaSession&) = delete;
	MediaSession& operator=(const MediaSession&) = delete;

	void SetTrack(const Track& track);
	// The state and the position at this moment; while playing, the position the desktop
	// reads goes on with the clock (up to the track's length).
	void SetState(State state, bigtime_t position);
	// The position jumped to `position` (a seek or a restart), which the desktop is told.
	void Seeked(bigtime_t position);
	void SetVolume(double volume);
	void SetAbilities(const Abilities& abilities);

	// The bus name owned now; empty while not on a bus (not yet, never, or no longer).
	std::string BusName() const;

private:
	std::unique_ptr<BPrivate::BusMediaSession> fBus; // null without a desktop bus
};

#endif
