// The audio output device under BSoundPlayer: an SDL2 audio device opened with exactly the
// requested format (SDL converts for the hardware), calling back on SDL's audio thread.
// Open/Start/Pause/the destructor are for the owner's thread. Pause() returns only when the
// callback is not running and will not run again until Start(). Failures are status values.
//
// Sized for the sound server, not for latency: the tracks are decoded ahead, so a short
// buffer buys nothing but prompt pause, seek and volume, and costs the server hundreds of
// wake-ups a second. The device's buffer is about 50 ms, whatever the callback's (which is
// called for as many of its buffers in a row as fill one of the device's), and PulseAudio is
// asked to hold 200 ms (PULSE_LATENCY_MSEC, unless the user set it). What the callback
// writes is heard up to Latency() later: the server's buffer plus the device's.
#ifndef WF_HOST_AUDIO_DEVICE_H
#define WF_HOST_AUDIO_DEVICE_H

#include <SupportDefs.h>

namespace wf {

class AudioDevice
{
public:
	typedef void (*FillFunc)(void* cookie, uint8* buffer, int32 size);

	enum SampleFormat
	{
		kFloat32,
		kInt32,
		kInt16,
		kInt8,
		kUInt8,
	};

	AudioDevice();
	~AudioDevice();

	// frames: the callback's buffer length in sample frames.
	status_t Open(int32 rate, int32 channels, SampleFormat format, bool bigEndian, int32 frames,
	              FillFunc fill, void* cookie);
	// Frames in the device's buffer: a whole number of the callback's, about 50 ms.
	static int32 DeviceFrames(int32 rate, int32 frames);
	// At most how long after the callback wrote a sample it is heard, in microseconds
	// (0 when closed).
	bigtime_t Latency() const;
	void Start();
	void Pause();
	void Close();

private:
	AudioDevice(const AudioDevice&) = delete;
	AudioDevice& operator=(const AudioDevice&) = delete;

	static void _Callback(void* device, uint8* stream, int length);

	uint32 fDevice;
	bool fSubsystem;
	FillFunc fFill;
	void* fCookie;
	int32 fChunkBytes; // the callback's buffer
	bigtime_t fLatency;
};

} // namespace wf

#endif
