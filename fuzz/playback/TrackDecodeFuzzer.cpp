// Arbitrary bytes as a downloaded track: the ID3 tag skip, the frame sync scan and the
// frame-by-frame decode loop.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "TrackDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::atomic<bool> allowed{true};
	size_t start = FindAudioStart(data, size);
	if (size > 0 && start >= size)
		__builtin_trap();
	DecodedPcm pcm;
	DecodeFrames(data, size, start, allowed, pcm);
	return 0;
}
