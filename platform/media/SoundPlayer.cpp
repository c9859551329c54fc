/*
 * Plays sound by letting an audio device pull it: the device calls _Fill, which gets samples from
 * the player function through PlayBuffer and then scales them by the volume. Construction settles
 * the format and opens the device; Start and Stop run and pause it and tell the notifier. The data
 * flag, the player function and the volume are read at each fill, so a change shows in a later
 * buffer without a restart. If the format is refused there is no device, and fInitStatus keeps
 * Start and Stop away from the null pointer.
 */
#include <SoundPlayer.h>

#include "host/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Zero means unspecified to _Init, so a player given the wildcard gets kDefaultFormat in full.
media_raw_audio_format media_raw_audio_format::wildcard = {0, 0, 0, 0, 0};

namespace {

// What an unspecified format field becomes.
const media_raw_audio_format kDefaultFormat = {44100.0f, 2, media_raw_audio_format::B_AUDIO_FLOAT,
                                               B_MEDIA_HOST_ENDIAN, 4096};

// The format code carries its own sample size in bytes in the masked bits.
size_t SampleSize(uint32 format)
{
	return format & media_raw_audio_format::B_AUDIO_SIZE_MASK;
}

template <typename T>
void ScaleIntegers(T* samples, size_t count, float volume, float low, float high)
{
	for (size_t i = 0; i < count; i++) {
		// Clamping comes before the cast because converting a float outside the integer's range is
		// undefined. A 16-bit sample of 30000 at volume 2 gives 60000 and is stored as 32767.
		float value = samples[i] * volume;
		samples[i] = (T)std::clamp(value, low, high);
	}
}

} // namespace

BSoundPlayer::BSoundPlayer(const char* name, BufferPlayerFunc playerFunction,
                           EventNotifierFunc eventNotifierFunction, void* cookie)
{
	_Init(nullptr, name, playerFunction, eventNotifierFunction, cookie);
}

BSoundPlayer::BSoundPlayer(const media_raw_audio_format* format, const char* name,
                           BufferPlayerFunc playerFunction, EventNotifierFunc eventNotifierFunction,
                           void* cookie)
{
	_Init(format, name, playerFunction, eventNotifierFunction, cookie);
}

void BSoundPlayer::_Init(const media_raw_audio_format* format, const char* name,
                         BufferPlayerFunc playerFunction, EventNotifierFunc notifier, void* cookie)
{
	// Cleared first because a refused format returns early below; the destructor and Latency()
	// then find null rather than a stray pointer.
	fDevice = nullptr;
	fInitStatus = B_NO_INIT;
	fPlayer = playerFunction;
	fNotifier = notifier;
	fCookie = cookie;
	fVolume = 1.0f;
	fHasData = true;
	fPlaying = false;

	fFormat = kDefaultFormat;
	if (format != nullptr) {
		// The comparison also sends a negative rate or NaN to the default.
		if (format->frame_rate > 0)
			fFormat.frame_rate = format->frame_rate;
		if (format->channel_count != 0)
			fFormat.channel_count = format->channel_count;
		if (format->format != 0)
			fFormat.format = format->format;
		if (format->byte_order != 0)
			fFormat.byte_order = format->byte_order;
		if (format->buffer_size != 0)
			fFormat.buffer_size = format->buffer_size;
	}

	wf::AudioDevice::SampleFormat sample;
	switch (fFormat.format) {
	case media_raw_audio_format::B_AUDIO_FLOAT:
		sample = wf::AudioDevice::kFloat32;
		break;
	case media_raw_audio_format::B_AUDIO_INT:
		sample = wf::AudioDevice::kInt32;
		break;
	case media_raw_audio_format::B_AUDIO_SHORT:
		sample = wf::AudioDevice::kInt16;
		break;
	case media_raw_audio_format::B_AUDIO_CHAR:
		sample = wf::AudioDevice::kInt8;
		break;
	case media_raw_audio_format::B_AUDIO_UCHAR:
		sample = wf::AudioDevice::kUInt8;
		break;
	default:
		fInitStatus = B_MEDIA_BAD_FORMAT;
		return;
	}
	// A frame is one sample for each channel: the default format has 4 × 2 = 8 bytes, so its
	// 4096-byte buffer holds 512 frames. The device is opened with a count of frames, hence the
	// demand for a whole number of them. A channel count of zero was replaced above, so the
	// remainder does not divide by zero.
	size_t frameSize = SampleSize(fFormat.format) * fFormat.channel_count;
	if (fFormat.channel_count > 8 || fFormat.buffer_size % frameSize != 0 ||
	    fFormat.frame_rate > 768000) {
		fInitStatus = B_MEDIA_BAD_FORMAT;
		return;
	}

	// The device object stays even if Open fails; InitCheck() then reports the error and the
	// destructor frees the object.
	fDevice = new wf::AudioDevice;
	fInitStatus =
	    fDevice->Open((int32)std::lround(fFormat.frame_rate), (int32)fFormat.channel_count, sample,
	                  fFormat.byte_order == B_MEDIA_BIG_ENDIAN,
	                  (int32)(fFormat.buffer_size / frameSize), &BSoundPlayer::_Fill, this);
}

BSoundPlayer::~BSoundPlayer()
{
	// The device calls _Fill with a pointer to this object, so it is paused before it is deleted.
	// A player still running sends B_STOPPED from here.
	Stop(true, true);
	delete fDevice;
}

status_t BSoundPlayer::InitCheck()
{
	return fInitStatus;
}

media_raw_audio_format BSoundPlayer::Format() const
{
	return fFormat;
}

bigtime_t BSoundPlayer::Latency()
{
	return fDevice != nullptr ? fDevice->Latency() : 0;
}

status_t BSoundPlayer::Start()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	// Starting a player that already runs returns B_OK without a second B_STARTED.
	if (!fPlaying) {
		fPlaying = true;
		fDevice->Start();
		if (fNotifier != nullptr)
			fNotifier(fCookie, B_STARTED, this);
	}
	return B_OK;
}

void BSoundPlayer::Stop(bool block, bool flush)
{
	// Pausing the device always waits for a callback in progress, so block holds either way;
	// there is no queue of buffers to flush beyond SDL's one.
	if (fInitStatus != B_OK || !fPlaying)
		return;
	// The device is paused before the notifier hears B_STOPPED, so the notifier can release what
	// the player function was using.
	fDevice->Pause();
	fPlaying = false;
	if (fNotifier != nullptr)
		fNotifier(fCookie, B_STOPPED, this);
}

BSoundPlayer::BufferPlayerFunc BSoundPlayer::BufferPlayer() const
{
	return fPlayer;
}

void BSoundPlayer::SetBufferPlayer(BufferPlayerFunc playerFunction)
{
	fPlayer = playerFunction;
}

void BSoundPlayer::SetNotifier(EventNotifierFunc eventNotifierFunction)
{
	fNotifier = eventNotifierFunction;
}

void* BSoundPlayer::Cookie() const
{
	return fCookie;
}

void BSoundPlayer::SetCookie(void* cookie)
{
	fCookie = cookie;
}

bool BSoundPlayer::HasData()
{
	return fHasData;
}

void BSoundPlayer::SetHasData(bool hasData)
{
	fHasData = hasData;
}

float BSoundPlayer::Volume()
{
	return fVolume;
}

void BSoundPlayer::SetVolume(float volume)
{
	// std::max would return NaN here, and NaN would pass through the clamps into the integer
	// casts. There is no upper limit: a volume above 1 amplifies.
	if (std::isnan(volume))
		return;
	fVolume = std::max(volume, 0.0f);
}

void BSoundPlayer::PlayBuffer(void* buffer, size_t size, const media_raw_audio_format& format)
{
	// Read once, so that the null test and the call use the same function.
	BufferPlayerFunc player = fPlayer;
	if (player != nullptr)
		player(fCookie, buffer, size, format);
	else
		_Silence(buffer, size);
}

void BSoundPlayer::_Fill(void* cookie, uint8* buffer, int32 size)
{
	BSoundPlayer* self = static_cast<BSoundPlayer*>(cookie);
	// The player function is not called while there is no data.
	if (!self->fHasData) {
		self->_Silence(buffer, size);
		return;
	}
	self->PlayBuffer(buffer, size, self->fFormat);
	// At exactly 1 the samples go out untouched, bit for bit.
	float volume = self->fVolume;
	if (volume != 1.0f)
		self->_ApplyVolume(buffer, size, volume);
}

void BSoundPlayer::_Silence(void* buffer, size_t size)
{
	// Unsigned 8-bit samples rest at 128, the middle of their range; the other formats rest at
	// zero, which has the same bytes in either byte order.
	memset(buffer, fFormat.format == media_raw_audio_format::B_AUDIO_UCHAR ? 0x80 : 0, size);
}

void BSoundPlayer::_ApplyVolume(void* buffer, size_t size, float volume)
{
	// Samples are in the player's own byte order, which on this host is the native one
	// unless asked otherwise; foreign-endian buffers are scaled through a swap.
	bool swap = SampleSize(fFormat.format) > 1 && fFormat.byte_order != B_MEDIA_HOST_ENDIAN;
	switch (fFormat.format) {
	case media_raw_audio_format::B_AUDIO_SHORT: {
		int16* samples = static_cast<int16*>(buffer);
		size_t count = size / 2;
		if (swap) {
			for (size_t i = 0; i < count; i++) {
				// The arithmetic needs the native order, so the sample is swapped, scaled, clamped
				// and swapped back.
				int16 value = (int16)__builtin_bswap16((uint16)samples[i]);
				value = (int16)std::clamp(value * volume, -32768.0f, 32767.0f);
				samples[i] = (int16)__builtin_bswap16((uint16)value);
			}
		} else
			ScaleIntegers(samples, count, volume, -32768.0f, 32767.0f);
		break;
	}
	case media_raw_audio_format::B_AUDIO_INT: {
		int32* samples = static_cast<int32*>(buffer);
		size_t count = size / 4;
		for (size_t i = 0; i < count; i++) {
			int32 value = swap ? (int32)__builtin_bswap32((uint32)samples[i]) : samples[i];
			// Scaled as double because a float has 24 bits of precision: it would lose low bits of
			// the sample and round the upper limit to 2147483648, which does not fit an int32.
			double scaled = std::clamp((double)value * volume, -2147483648.0, 2147483647.0);
			value = (int32)scaled;
			samples[i] = swap ? (int32)__builtin_bswap32((uint32)value) : value;
		}
		break;
	}
	case media_raw_audio_format::B_AUDIO_FLOAT: {
		float* samples = static_cast<float*>(buffer);
		size_t count = size / 4;
		for (size_t i = 0; i < count; i++) {
			if (swap) {
				// The reversed bytes are moved as an integer, and only the value between the two
				// swaps is treated as a float. Float samples are not clamped, so a high volume can
				// take them beyond 1.
				uint32 bits;
				memcpy(&bits, &samples[i], 4);
				bits = __builtin_bswap32(bits);
				float value;
				memcpy(&value, &bits, 4);
				value *= volume;
				memcpy(&bits, &value, 4);
				bits = __builtin_bswap32(bits);
				memcpy(&samples[i], &bits, 4);
			} else
				samples[i] *= volume;
		}
		break;
	}
	case media_raw_audio_format::B_AUDIO_CHAR:
		// Samples are one byte wide, so the size is also the count.
		ScaleIntegers(static_cast<int8*>(buffer), size, volume, -128.0f, 127.0f);
		break;
	case media_raw_audio_format::B_AUDIO_UCHAR: {
		uint8* samples = static_cast<uint8*>(buffer);
		for (size_t i = 0; i < size; i++) {
			// Scaling works on the distance from 128. A sample of 192 at volume 0.5 becomes 64 ×
			// 0.5 + 128 = 160; at volume 2 the distance of 128 is clamped to 127 and gives 255.
			float value = ((int32)samples[i] - 128) * volume;
			samples[i] = (uint8)(std::clamp(value, -128.0f, 127.0f) + 128);
		}
		break;
	}
	}
}
