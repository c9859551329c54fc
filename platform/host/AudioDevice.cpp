#include "AudioDevice.h"

#include <SDL.h>

#include "SdlInit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace wf {

namespace {
// SDL's subsystem counting is not thread-safe; players come and go on window threads.
std::mutex gSubsystemLock;

// What PulseAudio is asked to hold. libpulse reads the variable when a stream connects; it is
// set before main, while the process has one thread, so no getenv races the setenv.
constexpr const char* kServerLatencyMs = "200";
const bool gServerLatencySet = setenv("PULSE_LATENCY_MSEC", kServerLatencyMs, 0) == 0;

// The buffer the sound server holds for the device, in microseconds.
bigtime_t ServerLatency()
{
	const char* driver = SDL_GetCurrentAudioDriver();
	const char* asked = getenv("PULSE_LATENCY_MSEC");
	if (!gServerLatencySet || driver == nullptr || strcmp(driver, "pulseaudio") != 0 ||
	    asked == nullptr)
		return 0;
	return bigtime_t(std::max(0L, strtol(asked, nullptr, 10))) * 1000;
}
} // namespace

AudioDevice::AudioDevice()
    : fDevice(0), fSubsystem(false), fFill(nullptr), fCookie(nullptr), fChunkBytes(0), fLatency(0)
{
}

int32 AudioDevice::DeviceFrames(int32 rate, int32 frames)
{
	// SDL's length field is 16 bits.
	int32 chunks = std::max(1, rate / 20 / frames);
	return std::min(chunks, std::max(1, 65535 / frames)) * frames;
}

bigtime_t AudioDevice::Latency() const
{
	return fDevice != 0 ? fLatency : 0;
}

AudioDevice::~AudioDevice()
{
	Close();
}

status_t AudioDevice::Open(int32 rate, int32 channels, SampleFormat format, bool bigEndian,
                           int32 frames, FillFunc fill, void* cookie)
{
	Close();
	if (rate <= 0 || channels <= 0 || channels > 8 || frames <= 0 || frames > 65535 ||
	    fill == nullptr)
		return B_BAD_VALUE;
	{
		std::lock_guard<std::mutex> lock(gSubsystemLock);
		if (InitSdlSubSystem(SDL_INIT_AUDIO) != 0)
			return B_ERROR;
	}
	fSubsystem = true;

	SDL_AudioSpec want;
	memset(&want, 0, sizeof(want));
	want.freq = rate;
	want.channels = (Uint8)channels;
	int32 deviceFrames = DeviceFrames(rate, frames);
	want.samples = (Uint16)deviceFrames;
	switch (format) {
	case kFloat32:
		want.format = bigEndian ? AUDIO_F32MSB : AUDIO_F32LSB;
		break;
	case kInt32:
		want.format = bigEndian ? AUDIO_S32MSB : AUDIO_S32LSB;
		break;
	case kInt16:
		want.format = bigEndian ? AUDIO_S16MSB : AUDIO_S16LSB;
		break;
	case kInt8:
		want.format = AUDIO_S8;
		break;
	case kUInt8:
		want.format = AUDIO_U8;
		break;
	}
	want.callback = &AudioDevice::_Callback;
	want.userdata = this;
	fFill = fill;
	fCookie = cookie;
	fChunkBytes = frames * channels * (SDL_AUDIO_BITSIZE(want.format) / 8);

	// No allowed changes: SDL converts to what the hardware takes, so the callback always
	// sees the format and buffer size that were asked for.
	SDL_AudioSpec have;
	{
		std::lock_guard<std::mutex> lock(gSubsystemLock);
		fDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
	}
	if (fDevice == 0) {
		Close();
		return B_ERROR;
	}
	fLatency = bigtime_t(deviceFrames) * 1000000 / rate + ServerLatency();
	return B_OK;
}

void AudioDevice::Start()
{
	if (fDevice != 0)
		SDL_PauseAudioDevice(fDevice, 0);
}

void AudioDevice::Pause()
{
	if (fDevice == 0)
		return;
	SDL_PauseAudioDevice(fDevice, 1);
	// Taking the device lock waits for a callback in progress; once paused, SDL does not
	// call it again.
	SDL_LockAudioDevice(fDevice);
	SDL_UnlockAudioDevice(fDevice);
}

void AudioDevice::Close()
{
	if (fDevice != 0) {
		SDL_CloseAudioDevice(fDevice); // joins SDL's audio thread
		fDevice = 0;
	}
	if (fSubsystem) {
		std::lock_guard<std::mutex> lock(gSubsystemLock);
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		fSubsystem = false;
	}
}

void AudioDevice::_Callback(void* device, uint8* stream, int length)
{
	AudioDevice* self = static_cast<AudioDevice*>(device);
	// SDL asks for what it was asked for, a whole number of the callback's buffers; a short
	// tail would still get its own call.
	for (int offset = 0; offset < length; offset += self->fChunkBytes)
		self->fFill(self->fCookie, stream + offset, std::min(self->fChunkBytes, length - offset));
}

} // namespace wf
