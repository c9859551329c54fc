#include "Mp3FrameDecoder.h"

#include <cstring>
#include <mutex>

#include <mpg123.h>

namespace {

constexpr int kHeaderSize = 4;
// Following headers checked before a frame is believed outside a running stream.
constexpr int kSyncMatches = 3;

struct FrameHeader
{
	int version; // 1 = MPEG-1, 2 = MPEG-2, 25 = MPEG-2.5
	int layer;
	int bitrateKbps;
	int hz;
	int channels;
	int frameBytes;
};

const int kBitrates[2][3][15] = {
    {// MPEG-1: layers I, II, III
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {// MPEG-2 and 2.5
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
const int kRates[3] = {44100, 48000, 32000};

// Reads a header at h (kHeaderSize bytes). Free-format frames (bitrate index 0) have no
// length of their own and are not recognised.
bool ParseHeader(const uint8_t* h, FrameHeader& out)
{
	if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
		return false;
	int versionBits = (h[1] >> 3) & 3;
	int layerBits = (h[1] >> 1) & 3;
	int bitrateIndex = h[2] >> 4;
	int rateIndex = (h[2] >> 2) & 3;
	if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
	    rateIndex == 3)
		return false;
	out.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 25);
	out.layer = 4 - layerBits;
	out.bitrateKbps = kBitrates[out.version == 1 ? 0 : 1][out.layer - 1][bitrateIndex];
	out.hz = kRates[rateIndex] >> (out.version == 1 ? 0 : (out.version == 2 ? 1 : 2));
	out.channels = (h[3] >> 6) == 3 ? 1 : 2;
	int padding = (h[2] >> 1) & 1;
	int bitrate = out.bitrateKbps * 1000;
	if (out.layer == 1)
		out.frameBytes = (12 * bitrate / out.hz + padding) * 4;
	else if (out.layer == 3 && out.version != 1)
		out.frameBytes = 72 * bitrate / out.hz + padding;
	else
		out.frameBytes = 144 * bitrate / out.hz + padding;
	return true;
}

// Same stream: version, layer and sample rate agree (channel mode and bitrate may change).
bool SameStream(const uint8_t* a, const uint8_t* b)
{
	return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

// Finds the first believable frame in data[0, size). Returns its offset, or -1 with
// `incomplete` set to the offset of a frame that runs past the end (else to size).
int FindFrame(const mp3dec_t* dec, const uint8_t* data, int size, FrameHeader& header,
              int& incomplete)
{
	incomplete = size;
	bool inStep = dec->lastHeader[0] == 0xFF;
	for (int i = 0; i + kHeaderSize <= size; i++) {
		if (data[i] != 0xFF || !ParseHeader(data + i, header))
			continue;
		if (header.frameBytes > size - i) {
			if (incomplete == size)
				incomplete = i;
			continue;
		}
		if (inStep && i == 0 && SameStream(dec->lastHeader, data))
			return i;
		// Outside the stream decoded so far: the next headers must follow.
		bool believed = true;
		const uint8_t* first = data + i;
		int next = i + header.frameBytes;
		for (int match = 0; match < kSyncMatches && next + kHeaderSize <= size; match++) {
			FrameHeader following;
			if (!ParseHeader(data + next, following) || !SameStream(first, data + next)) {
				believed = false;
				break;
			}
			next += following.frameBytes;
		}
		if (believed)
			return i;
	}
	return -1;
}

bool OpenStream(mpg123_handle* handle)
{
	return mpg123_open_feed(handle) == MPG123_OK;
}

mpg123_handle* NewHandle()
{
	static std::once_flag sInit;
	std::call_once(sInit, [] { mpg123_init(); });
	int error = 0;
	mpg123_handle* handle = mpg123_new(nullptr, &error);
	if (handle == nullptr)
		return nullptr;
	// Frames come out as they are: no gapless trimming, no resampling, the Info frame
	// decoded like any other, and whole frames fed so no read-ahead is needed.
	long flags = MPG123_QUIET | MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME | MPG123_SKIP_ID3V2;
	bool ok = mpg123_param(handle, MPG123_FLAGS, flags, 0) == MPG123_OK &&
	          mpg123_param(handle, MPG123_FEEDPOOL, 8, 0) == MPG123_OK &&
	          mpg123_param(handle, MPG123_FEEDBUFFER, 4096, 0) == MPG123_OK &&
	          mpg123_format_none(handle) == MPG123_OK;
	const long* rates = nullptr;
	size_t rateCount = 0;
	mpg123_rates(&rates, &rateCount);
	for (size_t i = 0; ok && i < rateCount; i++) {
		ok = mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) ==
		     MPG123_OK;
	}
	if (!ok || !OpenStream(handle)) {
		mpg123_delete(handle);
		return nullptr;
	}
	return handle;
}

} // namespace

mp3dec_t::~mp3dec_t()
{
	if (handle != nullptr)
		mpg123_delete(handle);
}

void mp3dec_init(mp3dec_t* dec)
{
	if (dec->handle != nullptr && !OpenStream(dec->handle)) {
		mpg123_delete(dec->handle);
		dec->handle = nullptr;
	}
	if (dec->handle == nullptr)
		dec->handle = NewHandle();
	memset(dec->lastHeader, 0, sizeof(dec->lastHeader));
	dec->rate = 0;
	dec->channels = 0;
}

int mp3dec_decode_frame(mp3dec_t* dec, const uint8_t* mp3, int mp3_bytes, mp3d_sample_t* pcm,
                        mp3dec_frame_info_t* info)
{
	memset(info, 0, sizeof(*info));
	if (dec->handle == nullptr || mp3 == nullptr || mp3_bytes <= 0)
		return 0;

	FrameHeader header;
	int incomplete = 0;
	int offset = FindFrame(dec, mp3, mp3_bytes, header, incomplete);
	if (offset < 0) {
		// Junk up to an incomplete frame (or the end) is consumed; an incomplete frame at
		// the very start consumes nothing.
		info->frame_bytes = incomplete;
		if (incomplete > 0)
			memset(dec->lastHeader, 0, sizeof(dec->lastHeader));
		return 0;
	}
	const uint8_t* frame = mp3 + offset;
	info->frame_bytes = offset + header.frameBytes;
	info->frame_offset = offset;
	info->channels = header.channels;
	info->hz = header.hz;
	info->layer = header.layer;
	info->bitrate_kbps = header.bitrateKbps;
	memcpy(dec->lastHeader, frame, sizeof(dec->lastHeader));

	if (mpg123_feed(dec->handle, frame, header.frameBytes) != MPG123_OK)
		return 0;
	for (int attempt = 0; attempt < 3; attempt++) {
		off_t number = 0;
		unsigned char* audio = nullptr;
		size_t bytes = 0;
		int result = mpg123_decode_frame(dec->handle, &number, &audio, &bytes);
		if (result == MPG123_NEW_FORMAT) {
			long rate = 0;
			int channels = 0, encoding = 0;
			mpg123_getformat(dec->handle, &rate, &channels, &encoding);
			dec->rate = static_cast<int>(rate);
			dec->channels = channels;
			continue;
		}
		if (result != MPG123_OK) {
			// A whole frame went in and none came out: libmpg123 rejected it or kept it
			// back. Start afresh so that it holds nothing over and the next frame's
			// samples come out with that frame, not a frame late.
			OpenStream(dec->handle);
			dec->rate = 0;
			dec->channels = 0;
			return 0;
		}
		if (dec->channels < 1 || dec->channels > 2 || audio == nullptr)
			return 0;
		size_t values = bytes / sizeof(mp3d_sample_t);
		if (values > MINIMP3_MAX_SAMPLES_PER_FRAME)
			values = MINIMP3_MAX_SAMPLES_PER_FRAME;
		values -= values % dec->channels;
		memcpy(pcm, audio, values * sizeof(mp3d_sample_t));
		info->channels = dec->channels;
		info->hz = dec->rate;
		return static_cast<int>(values / dec->channels);
	}
	return 0;
}
