/*
 * Checks what one decode call reports: the sample count it returns, and the bytes consumed and the
 * stream layout it leaves in the frame info. The table and restart tests go through DecodeOne; the
 * stitched-stream test keeps one decoder and steps through the data by frame_bytes, the way a
 * caller walks a stream. A decoder has to pass through mp3dec_init before its first decode.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Mp3FrameDecoder.h"
#include "PlaybackTestSupport.h"

namespace {

struct FrameResult
{
	// Counted per channel: 1152 for a stereo frame means 2304 values in the buffer.
	int samples;
	mp3dec_frame_info_t info;
};

FrameResult DecodeOne(mp3dec_t& decoder, const std::vector<uint8_t>& data)
{
	mp3d_sample_t pcm[MINIMP3_MAX_SAMPLES_PER_FRAME];
	FrameResult result;
	result.samples =
	    mp3dec_decode_frame(&decoder, data.data(), int(data.size()), pcm, &result.info);
	return result;
}

// MPEG-1 layer I, 32 kbps, 44.1 kHz, stereo: 32 bytes. A body of zeros allocates no bits,
// which is a valid frame of silence.
std::vector<uint8_t> LayerOneFrame()
{
	// 12 * 32000 / 44100 is 8.7, cut to 8 slots of 4 bytes, which gives the 32 bytes.
	std::vector<uint8_t> frame(32, 0);
	frame[0] = 0xFF;
	frame[1] = 0xFF;
	frame[2] = 0x10;
	frame[3] = 0x00;
	return frame;
}

TEST(Mp3FrameDecoder, ReturnContract)
{
	std::vector<uint8_t> mp3 = ReadFixture("stereo44.mp3");
	ASSERT_GT(mp3.size(), 2000u);
	// 144 * 128000 / 44100 is 417.96, cut to 417.
	const int kFirstFrame = 417; // 128 kbps at 44.1 kHz, not padded
	// A lone valid-looking header in junk, not followed by another frame.
	std::vector<uint8_t> straySync = {'j', 'u', 'n', 'k', 0xFF, 0xFB, 0x90, 0x00, 'x', 'y'};
	// The filler reaches past offset 4 + 417 = 421, where a frame following the stray header would
	// have to begin.
	straySync.resize(600, 'z');

	struct Case
	{
		const char* name;
		std::vector<uint8_t> data;
		int samples;
		// What the caller has to step over, junk included: 37 + 417 = 454 in the second row. With
		// no samples, 0 means the frame needs more data, while 20 drops the junk and leaves the
		// incomplete frame in place.
		int frameBytes;
	} cases[] = {
	    {"a frame", mp3, 1152, kFirstFrame},
	    {"junk before the frame counts", Concat(std::vector<uint8_t>(37, 0x20), mp3), 1152,
	     37 + kFirstFrame},
	    {"stray sync in junk is passed by", Concat(straySync, mp3), 1152, 600 + kFirstFrame},
	    {"incomplete frame at the start", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 300), 0,
	     0},
	    {"junk up to an incomplete frame",
	     Concat(std::vector<uint8_t>(20, 0), std::vector<uint8_t>(mp3.begin(), mp3.begin() + 300)),
	     0, 20},
	    {"all junk is consumed", std::vector<uint8_t>(5000, 'a'), 0, 5000},
	    {"fewer bytes than a header", {0xFF, 0xFB}, 0, 2},
	    {"layer I", LayerOneFrame(), 384, 32},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		mp3dec_t decoder;
		mp3dec_init(&decoder);
		FrameResult result = DecodeOne(decoder, c.data);
		EXPECT_EQ(result.samples, c.samples);
		EXPECT_EQ(result.info.frame_bytes, c.frameBytes);
		if (c.samples > 0) {
			EXPECT_EQ(result.info.channels, 2);
			EXPECT_EQ(result.info.hz, 44100);
		}
	}
}

TEST(Mp3FrameDecoder, EmptyInputDecodesNothing)
{
	mp3dec_t decoder;
	mp3dec_init(&decoder);
	mp3d_sample_t pcm[MINIMP3_MAX_SAMPLES_PER_FRAME];
	mp3dec_frame_info_t info;
	EXPECT_EQ(mp3dec_decode_frame(&decoder, nullptr, 0, pcm, &info), 0);
	EXPECT_EQ(info.frame_bytes, 0);
}

// Streams stitched together change rate, channels and layer part-way; each frame comes out
// in its own layout and never larger than the output buffer.
TEST(Mp3FrameDecoder, ChangingLayoutsDecodeFrameByFrame)
{
	struct Part
	{
		const char* file;
		int hz;
		int channels;
		int layer;
		int samplesPerFrame;
	} parts[] = {
	    {"stereo44.mp3", 44100, 2, 3, 1152}, {"mono22.mp3", 22050, 1, 3, 576},
	    {"layer2.mp2", 48000, 2, 2, 1152},   {"mono8.mp3", 8000, 1, 3, 576},
	    {"stereo44.mp3", 44100, 2, 3, 1152},
	};
	std::vector<uint8_t> stream;
	std::vector<size_t> boundaries;
	for (const Part& part : parts) {
		boundaries.push_back(stream.size());
		stream = Concat(stream, ReadFixture(part.file));
	}
	// The end of the stream closes the list, so boundaries[part + 1] exists for the last part too.
	boundaries.push_back(stream.size());

	mp3dec_t decoder;
	mp3dec_init(&decoder);
	// Guard values after the frame buffer catch a frame written past its end.
	mp3d_sample_t pcm[MINIMP3_MAX_SAMPLES_PER_FRAME + 16];
	for (int i = 0; i < 16; i++)
		pcm[MINIMP3_MAX_SAMPLES_PER_FRAME + i] = 0x5A5A;
	size_t p = 0;
	size_t part = 0;
	int framesInPart = 0;
	while (p < stream.size()) {
		mp3dec_frame_info_t info;
		int samples =
		    mp3dec_decode_frame(&decoder, stream.data() + p, int(stream.size() - p), pcm, &info);
		// With 0 bytes consumed p would stay where it is and the loop would not end, so this check
		// is fatal.
		ASSERT_GT(info.frame_bytes, 0) << "at " << p;
		if (p >= boundaries[part + 1]) {
			EXPECT_GT(framesInPart, 5) << parts[part].file;
			part++;
			framesInPart = 0;
		}
		SCOPED_TRACE(parts[part].file);
		EXPECT_EQ(info.hz, parts[part].hz);
		EXPECT_EQ(info.channels, parts[part].channels);
		EXPECT_EQ(info.layer, parts[part].layer);
		// A layer III frame can need data from frames before it, which a join cuts off. It may
		// then be consumed without samples, while its header still gives the layout.
		if (samples > 0) {
			EXPECT_EQ(samples, parts[part].samplesPerFrame);
		}
		framesInPart++;
		p += info.frame_bytes;
	}
	EXPECT_EQ(part, std::size(parts) - 1);
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(pcm[MINIMP3_MAX_SAMPLES_PER_FRAME + i], 0x5A5A);
}

// mp3dec_init starts a new stream on the same decoder.
TEST(Mp3FrameDecoder, InitRestartsTheStream)
{
	std::vector<uint8_t> mono = ReadFixture("mono22.mp3");
	std::vector<uint8_t> stereo = ReadFixture("stereo44.mp3");
	mp3dec_t decoder;
	mp3dec_init(&decoder);
	FrameResult first = DecodeOne(decoder, mono);
	// The decoder holds the state of the mono stream here; without a new start the stereo frame
	// would be decoded as its continuation.
	mp3dec_init(&decoder);
	FrameResult second = DecodeOne(decoder, stereo);
	EXPECT_EQ(first.info.channels, 1);
	EXPECT_EQ(second.info.channels, 2);
	EXPECT_EQ(second.samples, 1152);
}

} // namespace
