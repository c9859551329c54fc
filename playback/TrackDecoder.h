#pragma once

// Turning a downloaded MP3 file into the PCM of gAudio: the decode worker's steps after
// the download, as free functions over bytes so that they run without a window or a
// network. Each writes the worker's "[DEBUG] " lines to standard error.
//
// `allowed` is the main window's decode-allowed flag; it is read (sequentially consistent)
// before decoding, before every frame and before publishing. Once it reads false the
// functions stop, publish nothing and report kAbandoned. Everything runs on the calling
// thread; only publishing touches shared state, under the AudioBuf's lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct AudioBuf;

// The longest track decoded: half an hour, where this service's tracks rarely pass ten
// minutes. It bounds the PCM held to 330 MB (48 kHz stereo); what lies beyond is dropped.
constexpr double kMaxTrackSeconds = 30 * 60;

struct DecodedPcm
{
	std::vector<int16_t> samples; // interleaved as the frames deliver them
	int32_t rate = 44100;         // of the last frame that produced samples
	int32_t channels = 2;
	bool cut = false; // the file went on past the longest length decoded
};

enum class DecodeOutcome
{
	kPublished,    // new PCM is in the AudioBuf: post Dcod
	kPublishedCut, // the same, but only the first kMaxTrackSeconds of a longer file
	kSkipped,      // nothing playable: post Next
	kAbandoned,    // told to stop: post nothing
};

// Where decoding starts: past an ID3v2 tag whose size fits the data, then at the first
// frame sync (0xFF followed by 0xE0 or above) from there on.
size_t FindAudioStart(const uint8_t* data, size_t size);

// Decodes frame by frame from `start`, stepping over undecodable bytes one at a time up to
// 1000 in a row, and stops before the frame that would take the PCM past `maxSeconds`
// (setting `cut`). Prints the "Decoded" line. Returns false when told to stop. Now and then
// `passed` learns the offset before which the data is not read again.
bool DecodeFrames(const uint8_t* data, size_t size, size_t start, const std::atomic<bool>& allowed,
                  DecodedPcm& out, double maxSeconds = kMaxTrackSeconds,
                  const std::function<void(size_t)>& passed = {});

// The whole path from a finished download to published PCM: the download's diagnostic
// lines, the tag and sync scan, decoding, and publishing into `audio`. An empty download
// is skipped like an undecodable one. The download is freed when decoding starts and its
// copy as the decoder passes it (PagedBytes), so the MP3 and the PCM are not held whole
// at once.
DecodeOutcome DecodeDownload(std::vector<uint8_t>&& mp3, const std::atomic<bool>& allowed,
                             AudioBuf& audio, double maxSeconds = kMaxTrackSeconds);
