/*
 * Turns one downloaded MP3 into PCM in four steps: find where audio starts, move the bytes into
 * paged memory, decode frame by frame, and publish the result. DecodeDownload drives the others
 * and owns the bytes throughout. Offsets, not pointers, pass between the steps, so the start found
 * in the download stays valid in its paged copy. Nothing reaches the AudioBuf before decoding has
 * ended and the stop flag has been read once more.
 */
#include "TrackDecoder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "AudioBuf.h"
#include "Mp3FrameDecoder.h"
#include "PagedBytes.h"

namespace {

constexpr int kMaxMisses = 1000;
// Reserving ahead is only a guess from the first frame's bitrate; beyond this (about
// nine minutes of 44.1 kHz stereo) the array grows by doubling.
constexpr double kMaxReserve = 48.0 * 1024 * 1024;
// No MPEG audio frame yields more than 48 sample values per byte.
constexpr double kMaxValuesPerByte = 48.0;

void PrintDownload(const std::vector<uint8_t>& mp3)
{
	fprintf(stderr, "[DEBUG] Fetch returned %zu bytes\n", mp3.size());
	std::string line = "[DEBUG] mp3[0..32]: ";
	// Two digits, a space and the terminating zero fill this exactly.
	char hex[4];
	for (size_t i = 0; i < std::min<size_t>(32, mp3.size()); i++) {
		snprintf(hex, sizeof(hex), "%02x ", mp3[i]);
		line += hex;
	}
	line += '\n';
	fputs(line.c_str(), stderr);
}

void ReserveFor(std::vector<int16_t>& samples, size_t remaining, const mp3dec_frame_info_t& info)
{
	if (info.bitrate_kbps <= 0)
		return;
	double seconds = remaining * 8.0 / (info.bitrate_kbps * 1000.0);
	double values = seconds * info.hz * info.channels + MINIMP3_MAX_SAMPLES_PER_FRAME;
	// The smallest bound wins. 4,000,000 bytes at 128 kbps last 250 s, which at 44.1 kHz stereo
	// makes 22,050,000 values plus one frame of slack, below both other limits. A first frame with
	// a misleadingly low bitrate is held back by the other two.
	values = std::min({values, remaining * kMaxValuesPerByte, kMaxReserve});
	samples.reserve(static_cast<size_t>(values));
}

} // namespace

size_t FindAudioStart(const uint8_t* data, size_t size)
{
	size_t start = 0;
	if (size > 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
		// Each size byte carries seven bits, so 00 00 02 01 means 2 * 128 + 1 = 257. The size
		// leaves out the ten header bytes, hence an offset of 267. Four such bytes stay below
		// 2^28, so the additions cannot overflow.
		uint32_t tagSize = (uint32_t(data[6] & 0x7F) << 21) | (uint32_t(data[7] & 0x7F) << 14) |
		                   (uint32_t(data[8] & 0x7F) << 7) | uint32_t(data[9] & 0x7F);
		if (data[5] & 0x10)
			tagSize += 10; // footer
		uint32_t offset = tagSize + 10;
		if (offset < size) {
			start = offset;
			fprintf(stderr, "[DEBUG] Skipped ID3 tag, off=%zu\n", start);
		} else {
			fprintf(stderr, "[DEBUG] ID3 size %u looks bogus (mp3.size=%zu), scanning for sync\n",
			        tagSize, size);
		}
	}
	if (start + 1 < size) {
		// Looks for eleven set bits in a row. When none are found, start stays where the tag check
		// left it and the decoder does its own searching.
		for (size_t j = start; j + 1 < size; j++) {
			if (data[j] == 0xFF && data[j + 1] >= 0xE0) {
				if (j != start) {
					fprintf(stderr, "[DEBUG] sync found at %zu (skipped %zu bytes)\n", j,
					        j - start);
				}
				start = j;
				break;
			}
		}
	}
	return start;
}

bool DecodeFrames(const uint8_t* data, size_t size, size_t start, const std::atomic<bool>& allowed,
                  DecodedPcm& out, double maxSeconds, const std::function<void(size_t)>& passed)
{
	// How far the decoder gets between two reports of where it is.
	const size_t kReportEvery = 256 * 1024;
	size_t reported = start;
	mp3dec_t decoder;
	mp3dec_init(&decoder);
	mp3d_sample_t frame[MINIMP3_MAX_SAMPLES_PER_FRAME];
	mp3dec_frame_info_t info;
	out.samples.clear();
	out.rate = 44100;
	out.channels = 2;
	out.cut = false;
	double seconds = 0;
	bool reserved = false;
	bool stopped = false;
	int misses = 0;
	size_t p = start;
	while (p < size) {
		if (!allowed) {
			stopped = true;
			break;
		}
		// The decoder takes an int length, so a larger remainder is clamped; later turns see the
		// rest.
		int available = static_cast<int>(std::min<size_t>(size - p, INT_MAX));
		int samples = mp3dec_decode_frame(&decoder, data + p, available, frame, &info);
		// Zero frame bytes means no progress was made, and without the single step the loop would
		// never end. The 1001st miss in a row gives up; any consumed bytes reset the count.
		if (info.frame_bytes == 0) {
			if (++misses > kMaxMisses)
				break;
			p++;
			continue;
		}
		if (samples > 0) {
			// The decoder counts samples per channel, so dividing by the rate alone gives time.
			// The limit is tested before anything of this frame is stored, which leaves rate and
			// channels describing the last frame kept.
			seconds += info.hz > 0 ? double(samples) / info.hz : 0;
			if (seconds > maxSeconds) {
				out.cut = true;
				break;
			}
			out.channels = info.channels;
			out.rate = info.hz;
			if (!reserved) {
				ReserveFor(out.samples, size - p, info);
				reserved = true;
			}
			out.samples.insert(out.samples.end(), frame, frame + samples * info.channels);
		}
		// Also reached with no samples, when the decoder consumed bytes that gave no sound.
		p += info.frame_bytes;
		misses = 0;
		// Reported only after p has moved on, so the callback may discard everything before it.
		if (passed && p - reported >= kReportEvery) {
			passed(p);
			reported = p;
		}
	}
	fprintf(stderr, "[DEBUG] Decoded %zu PCM samples at %d Hz, %d ch\n", out.samples.size(),
	        out.rate, out.channels);
	return !stopped;
}

DecodeOutcome DecodeDownload(std::vector<uint8_t>&& mp3, const std::atomic<bool>& allowed,
                             AudioBuf& audio, double maxSeconds)
{
	// Taking the bytes into a local lets them be freed partway through and on every return.
	std::vector<uint8_t> download = std::move(mp3);
	PrintDownload(download);
	if (!allowed)
		return DecodeOutcome::kAbandoned;
	// An empty download (the server or the network failed) cannot play: skip it like a
	// file that does not decode rather than leave the window waiting.
	if (download.empty())
		return DecodeOutcome::kSkipped;

	size_t start = FindAudioStart(download.data(), download.size());
	PagedBytes paged;
	const uint8_t* data = download.data();
	size_t size = download.size();
	// If the copy fails, decoding goes on from the download itself. If it succeeds, data dangles
	// once the download is freed and must be repointed before use.
	if (paged.Assign(data, size)) {
		download.clear();
		download.shrink_to_fit();
		data = paged.Data();
	}
	DecodedPcm pcm;
	DecodeFrames(data, size, start, allowed, pcm, maxSeconds,
	             [&paged](size_t offset) { paged.ReleaseBefore(offset); });
	if (!allowed)
		return DecodeOutcome::kAbandoned;
	if (pcm.samples.empty()) {
		fprintf(stderr, "[DEBUG] PCM empty after decode — skipping track\n");
		return DecodeOutcome::kSkipped;
	}
	// Matters when the paged copy failed: the MP3 is still held here and goes before publishing.
	download.clear();
	download.shrink_to_fit();
	audio.Publish(std::move(pcm.samples), pcm.rate, pcm.channels);
	return pcm.cut ? DecodeOutcome::kPublishedCut : DecodeOutcome::kPublished;
}
