// The audio output device under BSoundPlayer: an SDL2 audio device opened with exactly the
// requested format (SDL converts for the hardware), calling back on SDL's audio thread.
// Open/Start/Pause/the destructor are for the owner's thread. Pause() returns only when the
// callback is not running and will not run again until Start(). Failures are status values.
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

	// frames: buffer length in sample frames.
	status_t Open(int32 rate, int32 channels, SampleFormat format, bool bigEndian, int32 frames,
	              FillFunc fill, void* cookie);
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
};

} // namespace wf

#endif
