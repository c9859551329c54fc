#pragma once

// Synthesises the service's tracks, short pieces of music (a chord progression over bass,
// kick, snare and hi-hat, different for each track number), and encodes them as constant
// bit rate MP3 with libmp3lame. Deterministic: the same arguments give the same bytes.
// Stateless; any thread. An empty result means the encoder failed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devservice {

class TrackEncoder
{
public:
	// Interleaved signed 16-bit PCM, `channels` (1 or 2) at `rate`.
	static std::vector<int16_t> Synthesise(size_t track, double seconds, int rate, int channels);
	static std::string Encode(const std::vector<int16_t>& pcm, int rate, int channels,
	                          int kilobitsPerSecond);
	// An ID3v2.4 tag to put before a track: title and artist frames, a frame whose data
	// holds bytes that look like an MPEG frame header, and padding.
	static std::string Id3Tag(const std::string& title, const std::string& artist);
};

} // namespace devservice
