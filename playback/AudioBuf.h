#pragma once

// The decoded PCM of the current track, shared by the decode worker (publishing), the sound
// player's real-time callback (FillAudio), the visualiser (VisAudioSnapshot) and the main
// window (seek, restart, stop).
//
// `lock` guards pcm, readPos, rate and channels; every reader and writer of those takes it
// and holds it only for copies and small updates. `active` and `finished` are atomics used
// without the lock: with `active` false the readers output silence without locking.
// Fill() and Snapshot() allocate nothing and make no system call besides the mutex.
// gAudio is the process's one instance; gBalance runs from -100 (left only) through 0 to
// +100 (right only).
//
// The play clock: the sound player holds a few hundred milliseconds between the callback and
// the speaker (its Latency()), so readPos runs ahead of what is heard. Each Fill notes where
// it ended and when; from that, the latency and the time since, Snapshot reads the frames
// being heard and PlayedToEnd tells when the track's last sample has been heard. With no
// latency given, or before the first Fill of a track, both go by readPos alone.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <MediaDefs.h>

struct AudioBuf
{
	std::vector<int16_t> pcm; // interleaved by channel
	uint64_t readPos = 0;     // index in pcm of the next value to play
	std::atomic<bool> active{false};
	std::atomic<bool> finished{false};
	int32_t rate = 44100;
	int32_t channels = 2;
	std::mutex lock;
	// The play clock, under `lock`: the readPos the last Fill left, when (steady clock, ns;
	// 0: no Fill since the last Publish), and when readPos reached the end.
	uint64_t filledTo = 0;
	int64_t filledAt = 0;
	int64_t finishedAt = 0;
	// From a Fill to its samples being heard, in microseconds; 0 when not known.
	std::atomic<int64_t> latency{0};

	// Writes size bytes of signed 16-bit samples from readPos on (zeros past the end),
	// then applies `balance` to stereo PCM. `now` is the steady clock in nanoseconds.
	void Fill(void* buffer, size_t size, int32_t balance, int64_t now = Now());
	// The mono mix of the `count` frames just before the one being heard, oldest first (the
	// first count frames while fewer have been heard); frames past the end read as 0.
	void Snapshot(float* out, int count, int64_t now = Now());
	// Whether the track has been played to its end and that end has been heard.
	bool PlayedToEnd(int64_t now = Now());
	static int64_t Now();

	// Replaces the PCM (the old samples are freed outside the lock), rewinds, then marks
	// the buffer active.
	void Publish(std::vector<int16_t>&& samples, int32_t sampleRate, int32_t channelCount);
	// Frees the samples of a track that has played to its end (finished still true under
	// the lock, so a track published meanwhile is kept); false when it had not ended.
	bool ReleaseIfFinished();
	// Moves readPos to whole second `seconds`, capped at the end; clears finished.
	void Seek(int64_t seconds);
	void Restart() { Seek(0); }

private:
	// The value of pcm being heard at `now`; under `lock`.
	uint64_t _HeardPos(int64_t now) const;
};

extern AudioBuf gAudio;
extern std::atomic<int32_t> gBalance;

// The sound player's buffer callback: gAudio.Fill with gBalance. The format is not
// consulted; the player was created with the format of gAudio's PCM.
void FillAudio(void* cookie, void* buffer, size_t size, const media_raw_audio_format& format);
void VisAudioSnapshot(float* out, int count);
