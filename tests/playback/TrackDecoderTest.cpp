/*
 * Follows a download from raw bytes to published PCM: finding where the audio starts behind tags
 * or junk, decoding frames from there, and filling an AudioBuf. DecodeDownload covers the whole
 * way and returns an outcome; FindAudioStart and DecodeFrames are also called on their own. The
 * decoding calls take an atomic flag that lets them go on. Diagnostics go to stderr, so the calls
 * run between CaptureStderr and GetCapturedStderr, which must come in pairs. Decoded audio is held
 * against reference files by length and correlation, not value by value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "AudioBuf.h"
#include "PlaybackTestSupport.h"
#include "TrackDecoder.h"

namespace {

// An ID3v2.4 header with the given flags and syncsafe size bytes, then `body` bytes of tag
// data (zeros; a real tag's padding looks the same).
std::vector<uint8_t> Id3Tag(uint8_t flags, std::array<uint8_t, 4> size, size_t body)
{
	// A syncsafe size carries seven bits per byte, high part first: {0, 0, 1, 0x10} is 1 * 128 +
	// 16 = 144. The body length is given separately, so a tag can claim more than it holds.
	std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, flags, size[0], size[1], size[2], size[3]};
	tag.resize(tag.size() + body, 0);
	return tag;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
	return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(FindAudioStart, TagAndSyncScan)
{
	// Only the first two bytes matter to the scan: 0xFF, then a byte with its top three bits set.
	// 0xE0 passes in a row below, 0xDF does not.
	std::vector<uint8_t> frame = {0xFF, 0xFB, 0x90, 0x44, 0, 0, 0, 0};
	struct Case
	{
		const char* name;
		std::vector<uint8_t> data;
		// The tag's end is 10 header bytes plus its size, plus 10 more with the footer flag: 10 +
		// 144 = 154, and 10 + 20 + 10 = 40. It has to lie before the last byte's end: 11 of 12
		// bytes is accepted, 12 of 12 counts as bogus. 0 is also the result when no sync is found.
		size_t start;
		// The complete stderr text, compared exactly. It stays empty when the audio starts at byte
		// 0 and when the scan of untagged data finds nothing.
		std::string diagnostics;
	} cases[] = {
	    {"untagged, starts with a frame", frame, 0, ""},
	    {"tag skipped by its size plus the header", Concat(Id3Tag(0, {0, 0, 1, 0x10}, 144), frame),
	     154, "[DEBUG] Skipped ID3 tag, off=154\n"},
	    {"footer adds ten more", Concat(Id3Tag(0x10, {0, 0, 0, 20}, 30), frame), 40,
	     "[DEBUG] Skipped ID3 tag, off=40\n"},
	    {"tag followed by junk, then sync",
	     Concat(Id3Tag(0, {0, 0, 0, 4}, 4), Concat(std::vector<uint8_t>(7, 0x11), frame)), 21,
	     "[DEBUG] Skipped ID3 tag, off=14\n[DEBUG] sync found at 21 (skipped 7 bytes)\n"},
	    {"size past the end scans from byte 0",
	     Concat(Id3Tag(0, {0x7F, 0x7F, 0x7F, 0x7F}, 40), frame), 50,
	     "[DEBUG] ID3 size 268435455 looks bogus (mp3.size=58), scanning for sync\n"
	     "[DEBUG] sync found at 50 (skipped 50 bytes)\n"},
	    {"bogus size includes the footer's ten", Concat(Id3Tag(0x10, {0, 0, 1, 0}, 10), frame), 20,
	     "[DEBUG] ID3 size 138 looks bogus (mp3.size=28), scanning for sync\n"
	     "[DEBUG] sync found at 20 (skipped 20 bytes)\n"},
	    {"ten bytes are never a tag",
	     {'I', 'D', '3', 4, 0, 0, 0, 0, 0xFF, 0xE0},
	     8,
	     "[DEBUG] sync found at 8 (skipped 8 bytes)\n"},
	    {"zeros before the first frame", Concat(std::vector<uint8_t>(100, 0), frame), 100,
	     "[DEBUG] sync found at 100 (skipped 100 bytes)\n"},
	    {"no sync leaves the start", Bytes("no audio here"), 0, ""},
	    {"0xFF with a low second byte is no sync", {0xFF, 0xDF, 0x00, 0xFF}, 0, ""},
	    {"one byte", {0xFF}, 0, ""},
	    {"tag that ends at the last byte", Id3Tag(0, {0, 0, 0, 1}, 2), 11,
	     "[DEBUG] Skipped ID3 tag, off=11\n"},
	    {"tag that ends with the download", Id3Tag(0, {0, 0, 0, 2}, 2), 0,
	     "[DEBUG] ID3 size 2 looks bogus (mp3.size=12), scanning for sync\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		size_t start = FindAudioStart(c.data.data(), c.data.size());
		std::string printed = testing::internal::GetCapturedStderr();
		EXPECT_EQ(start, c.start);
		EXPECT_EQ(printed, c.diagnostics);
	}
}

struct DecodeCase
{
	const char* name;
	std::vector<uint8_t> download;
	const char* reference; // ffmpeg's decode of the same frames
	int32_t rate;
	int32_t channels;
	// Per channel, so a stereo frame of 1152 holds 2304 values.
	size_t samplesPerFrame;
};

// Each real file decodes to its own rate and channel count, as long as the reference
// within one frame, and matches it closely.
TEST(DecodeDownload, RealFilesMatchAnIndependentDecode)
{
	std::vector<uint8_t> stereo = ReadFixture("stereo44.mp3");
	// The rows with a prefix use the stereo file's own reference, because whatever stands in front
	// must not change the audio. For the footer row the tag ends at 10 + 40 + 10 = 60, just where
	// its 10 + 50 bytes are over.
	DecodeCase cases[] = {
	    {"stereo 44.1 kHz", stereo, "stereo44.s16", 44100, 2, 1152},
	    {"mono 22.05 kHz", ReadFixture("mono22.mp3"), "mono22.s16", 22050, 1, 576},
	    {"mono 8 kHz (MPEG-2.5)", ReadFixture("mono8.mp3"), "mono8.s16", 8000, 1, 576},
	    {"layer II", ReadFixture("layer2.mp2"), "layer2.s16", 48000, 2, 1152},
	    {"ID3-tagged", ReadFixture("tagged.mp3"), "stereo44.s16", 44100, 2, 1152},
	    {"100 zero bytes first", Concat(std::vector<uint8_t>(100, 0), stereo), "stereo44.s16",
	     44100, 2, 1152},
	    {"bogus tag size", Concat(Id3Tag(0, {0x7F, 0x7F, 0x7F, 0x7F}, 50), stereo), "stereo44.s16",
	     44100, 2, 1152},
	    {"tag with a footer", Concat(Id3Tag(0x10, {0, 0, 0, 40}, 50), stereo), "stereo44.s16",
	     44100, 2, 1152},
	};
	// Not const, since each download is moved into the call and is used up by it.
	for (DecodeCase& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_FALSE(c.download.empty());
		std::vector<int16_t> reference = ReadReference(c.reference);
		ASSERT_FALSE(reference.empty());
		AudioBuf audio;
		std::atomic<bool> allowed{true};
		testing::internal::CaptureStderr();
		DecodeOutcome outcome = DecodeDownload(std::move(c.download), allowed, audio);
		testing::internal::GetCapturedStderr();
		ASSERT_EQ(outcome, DecodeOutcome::kPublished);
		// A published track is ready to play from its first value.
		EXPECT_TRUE(audio.active);
		EXPECT_FALSE(audio.finished);
		EXPECT_EQ(audio.readPos, 0u);
		EXPECT_EQ(audio.rate, c.rate);
		EXPECT_EQ(audio.channels, c.channels);
		size_t frameValues = c.samplesPerFrame * c.channels;
		// The sizes are unsigned, so the difference is taken as larger minus smaller; a plain
		// subtraction would wrap around when the decode is the shorter one.
		EXPECT_LE(std::max(audio.pcm.size(), reference.size()) -
		              std::min(audio.pcm.size(), reference.size()),
		          frameValues);
		// Both sides are aligned at their first value, so samples lost or added at the front lower
		// the result as well as wrong audio does.
		EXPECT_GT(Correlation(audio.pcm, reference), 0.99);
	}
}

// A long download is read from pages that go back as the decoder passes them: the PCM is
// the same as from the plain bytes, and the offsets reported only move forward.
TEST(DecodeDownload, LongDownloadDecodesTheSameWhileItsFrontIsGivenBack)
{
	std::vector<uint8_t> stereo = ReadFixture("stereo44.mp3");
	ASSERT_FALSE(stereo.empty());
	std::vector<uint8_t> longer;
	while (longer.size() < 3 * 1024 * 1024)
		longer = Concat(longer, stereo);

	std::atomic<bool> allowed{true};
	// One run without a callback and one with it; reporting offsets must not change a single
	// sample.
	DecodedPcm plain, reported;
	std::vector<size_t> offsets;
	testing::internal::CaptureStderr();
	ASSERT_TRUE(DecodeFrames(longer.data(), longer.size(), 0, allowed, plain));
	ASSERT_TRUE(DecodeFrames(longer.data(), longer.size(), 0, allowed, reported, kMaxTrackSeconds,
	                         [&](size_t offset) { offsets.push_back(offset); }));
	AudioBuf audio;
	// A copy goes in, because the size of the original bytes is still needed for the check on the
	// last offset.
	DecodeOutcome outcome = DecodeDownload(std::vector<uint8_t>(longer), allowed, audio);
	testing::internal::GetCapturedStderr();

	EXPECT_EQ(reported.samples, plain.samples);
	// With only a few reports the order check below would show little.
	ASSERT_GE(offsets.size(), 10u);
	EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
	EXPECT_LE(offsets.back(), longer.size());
	ASSERT_EQ(outcome, DecodeOutcome::kPublished);
	EXPECT_EQ(audio.pcm, plain.samples);
}

// Things that do not decode end in a skip; the previous track stays untouched.
TEST(DecodeDownload, UndecodableDownloadsAreSkipped)
{
	std::vector<uint8_t> stereo = ReadFixture("stereo44.mp3");
	std::string text(3000, ' ');
	// The sentence is 34 characters long with its newline, so the index wraps before the
	// terminating zero.
	for (size_t i = 0; i < text.size(); i++)
		text[i] = "Not an MP3 file, just some words.\n"[i % 34];
	struct Case
	{
		const char* name;
		std::vector<uint8_t> download;
		bool decodes; // prints the "Decoded" line
	} cases[] = {
	    {"text", Bytes(text), true},
	    {"less than one frame", std::vector<uint8_t>(stereo.begin(), stereo.begin() + 300), true},
	    {"empty download", {}, false},
	};
	for (Case& c : cases) {
		SCOPED_TRACE(c.name);
		AudioBuf audio;
		// Stands for the track already loaded; a skipped download must leave these values in
		// place.
		audio.pcm = {1, 2, 3, 4};
		std::atomic<bool> allowed{true};
		testing::internal::CaptureStderr();
		DecodeOutcome outcome = DecodeDownload(std::move(c.download), allowed, audio);
		std::string printed = testing::internal::GetCapturedStderr();
		EXPECT_EQ(outcome, DecodeOutcome::kSkipped);
		EXPECT_EQ(audio.pcm, (std::vector<int16_t>{1, 2, 3, 4}));
		EXPECT_FALSE(audio.active);
		// The check works both ways: the line must be there for data that was tried and missing
		// for the empty download. With no frame decoded the line still names 44100 Hz and 2
		// channels.
		EXPECT_EQ(printed.find("[DEBUG] Decoded 0 PCM samples at 44100 Hz, 2 ch\n") !=
		              std::string::npos,
		          c.decodes);
		EXPECT_EQ(printed.find("[DEBUG] PCM empty after decode — skipping track\n") !=
		              std::string::npos,
		          c.decodes);
	}
}

TEST(DecodeDownload, TruncatedFileKeepsItsWholeFrames)
{
	std::vector<uint8_t> stereo = ReadFixture("stereo44.mp3");
	std::vector<int16_t> reference = ReadReference("stereo44.s16");
	// The cut may fall inside a frame; the part of it that remains yields no samples of its own.
	std::vector<uint8_t> half(stereo.begin(), stereo.begin() + stereo.size() / 2);
	AudioBuf audio;
	std::atomic<bool> allowed{true};
	testing::internal::CaptureStderr();
	ASSERT_EQ(DecodeDownload(std::move(half), allowed, audio), DecodeOutcome::kPublished);
	testing::internal::GetCapturedStderr();
	// Half the bytes should give about half the values. The slack on either side is two stereo
	// frames, 2 * 1152 * 2 = 4608 values.
	EXPECT_GT(audio.pcm.size(), reference.size() / 2 - 2 * 1152 * 2);
	EXPECT_LT(audio.pcm.size(), reference.size() / 2 + 2 * 1152 * 2);
	reference.resize(audio.pcm.size());
	EXPECT_GT(Correlation(audio.pcm, reference), 0.99);
}

// A file longer than the longest length decoded plays its beginning: what lies beyond is
// dropped, and the outcome says so. The one-second fixture stands in for a long track.
TEST(DecodeDownload, PcmStopsAtTheLongestLength)
{
	std::vector<int16_t> reference = ReadReference("stereo44.s16");
	struct Case
	{
		double maxSeconds;
		DecodeOutcome outcome;
	} cases[] = {{0.5, DecodeOutcome::kPublishedCut}, {2.0, DecodeOutcome::kPublished}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.maxSeconds);
		AudioBuf audio;
		std::atomic<bool> allowed{true};
		testing::internal::CaptureStderr();
		EXPECT_EQ(DecodeDownload(ReadFixture("stereo44.mp3"), allowed, audio, c.maxSeconds),
		          c.outcome);
		testing::internal::GetCapturedStderr();
		// In values of both channels: 0.5 s gives 22050 * 2 = 44100. For 2 s the limit of 176400
		// lies beyond the one-second file, so the reference length counts instead. The product is
		// cut to a whole number before doubling, which keeps left and right paired.
		size_t most = std::min(reference.size(), size_t(c.maxSeconds * 44100) * 2);
		EXPECT_LE(audio.pcm.size(), most);
		// Less than one stereo frame may be missing at the end, so stopping much too early fails
		// too.
		EXPECT_GT(audio.pcm.size(), most - 1152 * 2);
		std::vector<int16_t> head(reference.begin(), reference.begin() + audio.pcm.size());
		EXPECT_GT(Correlation(audio.pcm, head), 0.99);
	}
}

TEST(DecodeDownload, PrintsTheDownloadAndTheResult)
{
	std::vector<uint8_t> mono = ReadFixture("mono22.mp3");
	// Taken before the bytes are moved into the call.
	size_t size = mono.size();
	AudioBuf audio;
	std::atomic<bool> allowed{true};
	testing::internal::CaptureStderr();
	DecodeDownload(std::move(mono), allowed, audio);
	std::string printed = testing::internal::GetCapturedStderr();
	std::string expected =
	    "[DEBUG] Fetch returned " + std::to_string(size) + " bytes\n[DEBUG] mp3[0..32]: ff f3 ";
	// Only the beginning is compared, up to the first two bytes of the dump; the rest depends on
	// the file's content.
	EXPECT_EQ(printed.substr(0, expected.size()), expected);
	EXPECT_NE(printed.find("[DEBUG] Decoded " + std::to_string(audio.pcm.size()) +
	                       " PCM samples at 22050 Hz, 1 ch\n"),
	          std::string::npos);

	// Fewer than 32 bytes: those there are.
	AudioBuf other;
	testing::internal::CaptureStderr();
	DecodeDownload({0x00, 0xab}, allowed, other);
	printed = testing::internal::GetCapturedStderr();
	// The label stays 0..32 even for two bytes, and each byte is followed by a space, so one
	// stands before the newline.
	expected = "[DEBUG] Fetch returned 2 bytes\n[DEBUG] mp3[0..32]: 00 ab \n";
	EXPECT_EQ(printed.substr(0, expected.size()), expected);
}

// The Info frame in front of a LAME file is a valid frame of silence: it comes out like the
// 9 frames of audio after it, 1152 samples of both channels each, and the "Decoded" line
// counts the values of both channels.
TEST(DecodeDownload, InfoFrameComesOutAsAFrame)
{
	AudioBuf audio;
	std::atomic<bool> allowed{true};
	testing::internal::CaptureStderr();
	ASSERT_EQ(DecodeDownload(ReadFixture("info44.mp3"), allowed, audio), DecodeOutcome::kPublished);
	std::string printed = testing::internal::GetCapturedStderr();
	// 10 * 1152 * 2 is the 23040 that the printed line has to show.
	EXPECT_EQ(audio.pcm.size(), 10u * 1152 * 2);
	EXPECT_NE(printed.find("[DEBUG] Decoded 23040 PCM samples at 44100 Hz, 2 ch\n"),
	          std::string::npos)
	    << printed;
}

// A stop request has its own outcome, kAbandoned, apart from kSkipped for data that does not
// decode. Both leave the PCM in the buffer as it was.
TEST(DecodeDownload, StopsWhenNoLongerAllowed)
{
	AudioBuf audio;
	audio.pcm = {7, 7};
	std::atomic<bool> allowed{false};
	testing::internal::CaptureStderr();
	DecodeOutcome outcome = DecodeDownload(ReadFixture("stereo44.mp3"), allowed, audio);
	std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(outcome, DecodeOutcome::kAbandoned);
	EXPECT_EQ(audio.pcm, (std::vector<int16_t>{7, 7}));
	EXPECT_EQ(printed.find("Decoded"), std::string::npos);

	// Told to stop part-way: the frames loop ends early and reports it.
	std::vector<uint8_t> stereo = ReadFixture("stereo44.mp3");
	DecodedPcm pcm;
	// The flag is false before the first frame, so no samples at all may come out.
	std::atomic<bool> never{false};
	testing::internal::CaptureStderr();
	EXPECT_FALSE(DecodeFrames(stereo.data(), stereo.size(), 0, never, pcm));
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(pcm.samples.empty());
}

} // namespace
