/*
 * Holds one track's samples and hands them out by position. Publish swaps in a new track, Fill
 * copies from readPos and notes where and when it stopped, and Snapshot and PlayedToEnd use those
 * notes with the latency to follow what is heard. Reaching the end sets finished, which Seek and
 * Publish clear and ReleaseIfFinished requires before it frees the samples.
 */
#include "AudioBuf.h"

#include <algorithm>
#include <chrono>
#include <cstring>

AudioBuf gAudio;
std::atomic<int32_t> gBalance{0};

int64_t AudioBuf::Now()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(
	           std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

void AudioBuf::Fill(void* buffer, size_t size, int32_t balance, int64_t now)
{
	if (!active) {
		memset(buffer, 0, size);
		return;
	}
	int16_t* out = static_cast<int16_t*>(buffer);
	size_t count = size / sizeof(int16_t);
	// An odd size leaves one byte outside the whole samples: with size 5, count is 2 and byte 4 is
	// zeroed here.
	if (size % sizeof(int16_t) != 0)
		static_cast<uint8_t*>(buffer)[size - 1] = 0;

	std::lock_guard<std::mutex> guard(lock);
	uint64_t length = pcm.size();
	uint64_t position = std::min(readPos, length);
	size_t copied = static_cast<size_t>(std::min<uint64_t>(count, length - position));
	if (copied > 0)
		memcpy(out, pcm.data() + position, copied * sizeof(int16_t));
	memset(out + copied, 0, (count - copied) * sizeof(int16_t));
	readPos = position + copied;
	if (readPos >= length) {
		// Only the first Fill to reach the end sets the time; later silent ones must not push it
		// back, or PlayedToEnd would keep waiting.
		if (!finished)
			finishedAt = now;
		finished = true;
	}
	filledTo = readPos;
	filledAt = now;

	if (balance == 0 || channels != 2)
		return;
	// Values beyond +-100 are not clamped by the window; the factor is, so that a
	// product never leaves the 16-bit range.
	float b = std::clamp(balance / 100.0f, -1.0f, 1.0f);
	// Only one channel is attenuated: positive balance the left, negative the right.
	float factor = b > 0 ? 1.0f - b : 1.0f + b;
	size_t frames = size / 4;
	// With balance 50, b and factor are both 0.5, and the left values at even indexes are halved.
	int16_t* channel = out + (b > 0 ? 0 : 1);
	for (size_t i = 0; i < frames; i++)
		channel[2 * i] = static_cast<int16_t>(channel[2 * i] * factor);
}

uint64_t AudioBuf::_HeardPos(int64_t now) const
{
	int64_t wait = latency;
	if (wait <= 0 || filledAt == 0)
		return readPos;
	// What the last Fill wrote is heard `wait` after it, at the track's own rate.
	int64_t unheard = wait - std::max<int64_t>(0, now - filledAt) / 1000;
	if (unheard <= 0)
		return filledTo;
	uint64_t c = channels > 0 ? channels : 1;
	// With a latency of 300000 and a Fill 100 ms ago, unheard is 200000; at 44100 Hz stereo that
	// is 8820 frames, or 17640 values behind filledTo. Multiplying by c last keeps whole frames.
	uint64_t values = static_cast<uint64_t>(unheard) * static_cast<uint64_t>(rate) / 1000000 * c;
	return filledTo > values ? filledTo - values : 0;
}

bool AudioBuf::PlayedToEnd(int64_t now)
{
	if (!finished)
		return false;
	std::lock_guard<std::mutex> guard(lock);
	// Checked again under the lock, since a Seek or Publish may have cleared finished meanwhile.
	// latency is in microseconds, hence the 1000.
	return finished && (latency <= 0 || now - finishedAt >= latency * 1000);
}

void AudioBuf::Snapshot(float* out, int count, int64_t now)
{
	if (out == nullptr || count <= 0)
		return;
	if (!active) {
		std::fill(out, out + count, 0.0f);
		return;
	}
	std::lock_guard<std::mutex> guard(lock);
	uint64_t c = channels > 0 ? channels : 1;
	uint64_t played = _HeardPos(now) / c;
	uint64_t total = pcm.size() / c;
	uint64_t start = static_cast<uint64_t>(count) < played ? played - count : 0;
	// Averages the channels and scales to -1..1: two stereo values of -32768 sum to -65536 and
	// give -1.
	float scale = 1.0f / (c * 32768.0f);
	for (int i = 0; i < count; i++) {
		uint64_t frame = start + i;
		if (frame >= total) {
			out[i] = 0.0f;
			continue;
		}
		int32_t sum = 0;
		for (uint64_t k = 0; k < c; k++)
			sum += pcm[frame * c + k];
		out[i] = sum * scale;
	}
}

void AudioBuf::Publish(std::vector<int16_t>&& samples, int32_t sampleRate, int32_t channelCount)
{
	// Declared outside the locked block so the old samples are freed after unlocking and the audio
	// callback does not wait for that.
	std::vector<int16_t> old;
	{
		std::lock_guard<std::mutex> guard(lock);
		old.swap(pcm);
		pcm.swap(samples);
		readPos = 0;
		finished = false;
		rate = sampleRate;
		channels = channelCount;
		filledTo = 0;
		filledAt = 0;
		finishedAt = 0;
	}
	// Set last, so readers leave their silent path only once the samples are in place.
	active = true;
}

bool AudioBuf::ReleaseIfFinished()
{
	std::vector<int16_t> old;
	{
		std::lock_guard<std::mutex> guard(lock);
		if (!finished)
			return false;
		old.swap(pcm);
		readPos = 0;
	}
	return true;
}

void AudioBuf::Seek(int64_t seconds)
{
	std::lock_guard<std::mutex> guard(lock);
	uint64_t length = pcm.size();
	uint64_t c = channels > 0 ? channels : 1;
	uint64_t position = length;
	if (seconds <= 0) {
		position = 0;
	} else {
		// Past the end (or so far that the product overflows) lands at the end.
		uint64_t perSecond = static_cast<uint64_t>(rate > 0 ? rate : 0) * c;
		uint64_t s = static_cast<uint64_t>(seconds);
		// Dividing avoids the overflow: at 88200 values per second, a track of 882000 allows s up
		// to 10, and 11 keeps position at the end.
		if (perSecond == 0 || s <= length / perSecond)
			position = std::min(s * perSecond, length);
	}
	readPos = position;
	finished = false;
}

void FillAudio(void* cookie, void* buffer, size_t size, const media_raw_audio_format& format)
{
	gAudio.Fill(buffer, size, gBalance);
}

void VisAudioSnapshot(float* out, int count)
{
	gAudio.Snapshot(out, count);
}
