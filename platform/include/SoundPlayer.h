// BSoundPlayer: plays raw audio that a callback produces, one buffer at a time.
// The callback runs on the audio device's own thread (SDL's), never on the caller's; it must
// not block or allocate. Volume is a gain applied to each buffer after the callback.
// Stop() returns only once the callback is not running and will not run again until Start().
// Construction never fails loudly: InitCheck() reports a device that could not be opened, and
// Start() then fails with the same status. Call Start/Stop/SetVolume from one thread at a
// time (the owner's); the destructor stops the player first.
//
// The output is buffered for the sound server's sake (a device buffer of about 50 ms, and
// 200 ms held by PulseAudio): the callback is called for several of its buffers in a row,
// about twenty times a second, and what it writes (and so a change of volume, or a Stop) is
// heard up to Latency() later.
#ifndef _SOUND_PLAYER_H
#define _SOUND_PLAYER_H

#include <MediaDefs.h>
#include <SupportDefs.h>

#include <atomic>

namespace wf {
class AudioDevice;
}

enum sound_player_notification
{
	B_STARTED = 1,
	B_STOPPED,
	B_SOUND_DONE,
};

class BSoundPlayer
{
public:
	typedef void (*BufferPlayerFunc)(void* cookie, void* buffer, size_t size,
	                                 const media_raw_audio_format& format);
	typedef void (*EventNotifierFunc)(void* cookie, sound_player_notification what, ...);

	BSoundPlayer(const char* name = nullptr, BufferPlayerFunc playerFunction = nullptr,
	             EventNotifierFunc eventNotifierFunction = nullptr, void* cookie = nullptr);
	BSoundPlayer(const media_raw_audio_format* format, const char* name = nullptr,
	             BufferPlayerFunc playerFunction = nullptr,
	             EventNotifierFunc eventNotifierFunction = nullptr, void* cookie = nullptr);
	virtual ~BSoundPlayer();

	status_t InitCheck();
	media_raw_audio_format Format() const;
	// How long after the callback fills a buffer its first sample is heard, at most, in
	// microseconds.
	bigtime_t Latency();

	status_t Start();
	void Stop(bool block = true, bool flush = true);
	bool IsPlaying() const { return fPlaying; }

	BufferPlayerFunc BufferPlayer() const;
	void SetBufferPlayer(BufferPlayerFunc playerFunction);
	EventNotifierFunc EventNotifier() const { return fNotifier; }
	void SetNotifier(EventNotifierFunc eventNotifierFunction);
	void* Cookie() const;
	void SetCookie(void* cookie);

	bool HasData();
	void SetHasData(bool hasData);

	// 0 silences, 1 plays the callback's samples as they are.
	float Volume();
	void SetVolume(float volume);

protected:
	// Called for each buffer; the default calls the buffer player function, or gives
	// silence without one.
	virtual void PlayBuffer(void* buffer, size_t size, const media_raw_audio_format& format);

private:
	BSoundPlayer(const BSoundPlayer&) = delete;
	BSoundPlayer& operator=(const BSoundPlayer&) = delete;

	void _Init(const media_raw_audio_format* format, const char* name,
	           BufferPlayerFunc playerFunction, EventNotifierFunc notifier, void* cookie);
	static void _Fill(void* player, uint8* buffer, int32 size);
	void _ApplyVolume(void* buffer, size_t size, float volume);
	void _Silence(void* buffer, size_t size);

	media_raw_audio_format fFormat;
	wf::AudioDevice* fDevice;
	status_t fInitStatus;
	std::atomic<BufferPlayerFunc> fPlayer;
	EventNotifierFunc fNotifier;
	std::atomic<void*> fCookie;
	std::atomic<float> fVolume;
	std::atomic<bool> fHasData;
	bool fPlaying;
};

#endif
