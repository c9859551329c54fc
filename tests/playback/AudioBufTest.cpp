#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>

#include "AudioBuf.h"

// Counts allocations made by the thread that asks, to check that the real-time paths
// make none. The replacements pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
thread_local bool tCountAllocations = false;
thread_local int tAllocations = 0;
} // namespace

void* operator new(size_t size)
{
	if (tCountAllocations)
		tAllocations++;
	if (void* memory = std::malloc(size ? size : 1))
		return memory;
	throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
	std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
	std::free(memory);
}

namespace {

void Load(AudioBuf& audio, std::vector<int16_t> pcm, int32_t channels, uint64_t readPos,
          bool active)
{
	audio.pcm = std::move(pcm);
	audio.channels = channels;
	audio.readPos = readPos;
	audio.active = active;
	audio.finished = false;
}

TEST(AudioBuf, Fill)
{
	const int16_t kAttenuated = -32440; // -32768 x 0.99, truncated toward zero
	struct Case
	{
		const char* name;
		std::vector<int16_t> pcm;
		int32_t channels;
		uint64_t readPos;
		bool active;
		int32_t balance;
		size_t values; // buffer size in 16-bit values
		std::vector<int16_t> out;
		uint64_t readPosAfter;
		bool finished;
	} cases[] = {
	    {"inactive plays silence", {1, 2, 3, 4}, 2, 0, false, 0, 4, {0, 0, 0, 0}, 0, false},
	    {"copies from the read position",
	     {1, 2, 3, 4, 5, 6, 7, 8},
	     2,
	     2,
	     true,
	     0,
	     4,
	     {3, 4, 5, 6},
	     6,
	     false},
	    {"three values left, then zeros",
	     {1, 2, 3, 4, 5},
	     1,
	     2,
	     true,
	     0,
	     6,
	     {3, 4, 5, 0, 0, 0},
	     5,
	     true},
	    {"exactly the rest", {1, 2, 3, 4}, 2, 0, true, 0, 4, {1, 2, 3, 4}, 4, true},
	    {"at the end: silence", {1, 2}, 2, 2, true, 0, 2, {0, 0}, 2, true},
	    {"position past the end", {1, 2}, 2, 10, true, 0, 2, {0, 0}, 2, true},
	    {"+50 halves the left",
	     {1000, 1000, -2001, 2000},
	     2,
	     0,
	     true,
	     50,
	     4,
	     {500, 1000, -1000, 2000},
	     4,
	     true},
	    {"-100 silences the right",
	     {1000, 1000, -2000, 2000},
	     2,
	     0,
	     true,
	     -100,
	     4,
	     {1000, 0, -2000, 0},
	     4,
	     true},
	    {"+100 silences the left", {1000, 1000}, 2, 0, true, 100, 2, {0, 1000}, 2, true},
	    {"mono is never balanced",
	     {1000, 1000, -2000, 2000},
	     1,
	     0,
	     true,
	     50,
	     4,
	     {1000, 1000, -2000, 2000},
	     4,
	     true},
	    {"-32768 at +1", {-32768, -32768}, 2, 0, true, 1, 2, {kAttenuated, -32768}, 2, true},
	    {"32767 at -1 truncates toward zero",
	     {32767, 32767},
	     2,
	     0,
	     true,
	     -1,
	     2,
	     {32767, 32439},
	     2,
	     true},
	    {"balance beyond 100 acts as 100",
	     {-32768, -32768},
	     2,
	     0,
	     true,
	     250,
	     2,
	     {0, -32768},
	     2,
	     true},
	    {"balance beyond -100 acts as -100",
	     {-32768, -32768},
	     2,
	     0,
	     true,
	     -400,
	     2,
	     {-32768, 0},
	     2,
	     true},
	    {"balance over the zero tail", {100, 100}, 2, 0, true, 50, 4, {50, 100, 0, 0}, 2, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AudioBuf audio;
		Load(audio, c.pcm, c.channels, c.readPos, c.active);
		std::vector<int16_t> out(c.values, 0x7777);
		audio.Fill(out.data(), out.size() * sizeof(int16_t), c.balance);
		EXPECT_EQ(out, c.out);
		EXPECT_EQ(audio.readPos, c.readPosAfter);
		EXPECT_EQ(audio.finished, c.finished);
	}
}

TEST(AudioBuf, FillOddByteCount)
{
	AudioBuf audio;
	Load(audio, {0x0102, 0x0304}, 2, 0, true);
	uint8_t out[3] = {0xEE, 0xEE, 0xEE};
	audio.Fill(out, sizeof(out), 0);
	EXPECT_EQ(out[0], 0x02);
	EXPECT_EQ(out[1], 0x01);
	EXPECT_EQ(out[2], 0);
	EXPECT_EQ(audio.readPos, 1u);
}

// Frame i of the track holds the value i on both channels, so a snapshot value names the
// frame it came from.
std::vector<int16_t> NumberedFrames(int frames)
{
	std::vector<int16_t> pcm;
	for (int i = 0; i < frames; i++)
		pcm.insert(pcm.end(), {int16_t(i), int16_t(i)});
	return pcm;
}

TEST(AudioBuf, Snapshot)
{
	struct Case
	{
		const char* name;
		int frames;
		uint64_t framesPlayed;
		bool active;
		int count;
		int firstFrame;     // -1: all zeros
		int lastTrackFrame; // frames after it read 0
	} cases[] = {
	    {"fewer played than asked: the first frames", 300, 100, true, 512, 0, 299},
	    {"the frames just before the position", 20000, 10000, true, 512, 9488, 19999},
	    {"exactly count played", 1000, 512, true, 512, 0, 999},
	    {"at the end", 600, 600, true, 512, 88, 599},
	    {"inactive", 1000, 500, false, 16, -1, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AudioBuf audio;
		Load(audio, NumberedFrames(c.frames), 2, c.framesPlayed * 2, c.active);
		std::vector<float> out(c.count, 99.0f);
		audio.Snapshot(out.data(), c.count);
		for (int i = 0; i < c.count; i++) {
			int frame = c.firstFrame + i;
			float expected =
			    (c.firstFrame < 0 || frame > c.lastTrackFrame) ? 0.0f : frame / 32768.0f;
			ASSERT_FLOAT_EQ(out[i], expected) << "at " << i;
		}
	}
}

TEST(AudioBuf, SnapshotMixesChannelsAndIgnoresBadArguments)
{
	AudioBuf audio;
	Load(audio, {-32768, -32768, 16384, -16384, 100, 300}, 2, 6, true);
	float out[3];
	audio.Snapshot(out, 3);
	EXPECT_FLOAT_EQ(out[0], -1.0f);
	EXPECT_FLOAT_EQ(out[1], 0.0f);
	EXPECT_FLOAT_EQ(out[2], 400.0f / 65536.0f);

	Load(audio, {16384, -8192}, 1, 2, true);
	audio.Snapshot(out, 2);
	EXPECT_FLOAT_EQ(out[0], 0.5f);
	EXPECT_FLOAT_EQ(out[1], -0.25f);

	float untouched[2] = {5.0f, 5.0f};
	audio.Snapshot(untouched, 0);
	audio.Snapshot(untouched, -3);
	audio.Snapshot(nullptr, 2);
	EXPECT_EQ(untouched[0], 5.0f);
}

// With a latency, the analyser reads what is heard: the frames before the last Fill's end less
// the latency, moving on with the clock until it reaches that end. The track is over once
// its end has been heard, not when the callback reached it.
TEST(AudioBuf, PlayClockFollowsWhatIsHeard)
{
	const int64_t kMs = 1000000;
	const int kFrames = 10000; // 1 s at 10 kHz, stereo
	AudioBuf audio;
	audio.Publish(NumberedFrames(kFrames), 10000, 2);
	audio.latency = 200000; // 200 ms: 2000 frames
	int16_t buffer[2 * 4000];
	const int64_t t0 = 5000 * kMs;
	audio.Fill(buffer, sizeof(buffer), 0, t0); // frames 0..3999 written

	struct Case
	{
		const char* name;
		int64_t at;     // after the fill
		int firstFrame; // of a 512-frame snapshot
	} cases[] = {
	    {"at the fill: 200 ms behind its end", 0, 2000 - 512},
	    {"half way through the latency", 100 * kMs, 3000 - 512},
	    {"latency over: the fill's end", 200 * kMs, 4000 - 512},
	    {"long after (paused): still the fill's end", 5000 * kMs, 4000 - 512},
	    {"a clock that went back counts as the fill's time", -50 * kMs, 2000 - 512},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		float out[512];
		audio.Snapshot(out, 512, t0 + c.at);
		EXPECT_FLOAT_EQ(out[0], 2 * c.firstFrame / 65536.0f);
		EXPECT_FLOAT_EQ(out[511], 2 * (c.firstFrame + 511) / 65536.0f);
	}

	// A seek is heard only after what was already written: the clock stays on the old place.
	audio.Seek(0);
	float out[1];
	audio.Snapshot(out, 1, t0);
	EXPECT_FLOAT_EQ(out[0], 2 * 1999 / 65536.0f);

	// The end: reached by the callback at t1, heard 200 ms later.
	audio.Seek(0);
	audio.readPos = 2 * (kFrames - 100);
	const int64_t t1 = t0 + 1000 * kMs;
	audio.Fill(buffer, sizeof(buffer), 0, t1);
	audio.Fill(buffer, sizeof(buffer), 0, t1 + 100 * kMs); // the device plays silence on
	EXPECT_TRUE(audio.finished);
	EXPECT_FALSE(audio.PlayedToEnd(t1 + 199 * kMs));
	EXPECT_TRUE(audio.PlayedToEnd(t1 + 200 * kMs));

	// Without a latency the callback's end is the track's end; a new track starts its clock
	// afresh and reads from readPos until its first Fill.
	audio.latency = 0;
	EXPECT_TRUE(audio.PlayedToEnd(t1));
	audio.latency = 200000;
	audio.Publish(NumberedFrames(kFrames), 10000, 2);
	EXPECT_FALSE(audio.PlayedToEnd(t1 + 5000 * kMs));
	audio.readPos = 2 * 600;
	audio.Snapshot(out, 1, t1);
	EXPECT_FLOAT_EQ(out[0], 2 * 599 / 65536.0f);
}

TEST(AudioBuf, Seek)
{
	const uint64_t kLength = 20 * 44100 * 2;
	struct Case
	{
		const char* name;
		int64_t seconds;
		uint64_t readPos;
	} cases[] = {
	    {"ten seconds", 10, 10ull * 44100 * 2},
	    {"the start", 0, 0},
	    {"the last whole second", 20, kLength},
	    {"past the end lands at the end", 21, kLength},
	    {"far past the end", int64_t(1) << 62, kLength},
	    {"before the start lands at the start", -5, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AudioBuf audio;
		Load(audio, std::vector<int16_t>(kLength), 2, 1234, true);
		audio.rate = 44100;
		audio.finished = true;
		audio.Seek(c.seconds);
		EXPECT_EQ(audio.readPos, c.readPos);
		EXPECT_FALSE(audio.finished);
	}
}

TEST(AudioBuf, PublishReplacesAndRewinds)
{
	AudioBuf audio;
	Load(audio, {1, 2, 3, 4}, 2, 4, false);
	audio.finished = true;
	audio.Publish({9, 8, 7}, 22050, 1);
	EXPECT_EQ(audio.pcm, (std::vector<int16_t>{9, 8, 7}));
	EXPECT_EQ(audio.readPos, 0u);
	EXPECT_EQ(audio.rate, 22050);
	EXPECT_EQ(audio.channels, 1);
	EXPECT_FALSE(audio.finished);
	EXPECT_TRUE(audio.active);
}

TEST(AudioBuf, OnlyATrackThatEndedIsReleased)
{
	AudioBuf audio;
	Load(audio, {1, 2, 3, 4}, 2, 0, true);
	EXPECT_FALSE(audio.ReleaseIfFinished()) << "still playing";
	EXPECT_EQ(audio.pcm.size(), 4u);

	int16_t out[8];
	audio.Fill(out, sizeof(out), 0);
	ASSERT_TRUE(audio.finished);
	EXPECT_TRUE(audio.ReleaseIfFinished());
	EXPECT_EQ(audio.pcm.capacity(), 0u) << "the memory goes, not just the length";
	EXPECT_TRUE(audio.finished);
	// What plays afterwards is silence.
	audio.Fill(out, sizeof(out), 0);
	EXPECT_EQ(std::count(out, out + 8, 0), 8);

	// A track published in the meantime stays.
	audio.Publish({5, 6}, 44100, 2);
	EXPECT_FALSE(audio.ReleaseIfFinished());
	EXPECT_EQ(audio.pcm, (std::vector<int16_t>{5, 6}));
}

// The decode worker publishes while the callback plays and the visualiser reads; each
// sees a whole track or the other, never a mix, and nothing reads out of bounds.
TEST(AudioBuf, PublishFillAndSnapshotRace)
{
	AudioBuf audio;
	std::atomic<bool> done{false};
	std::thread player([&] {
		int16_t buffer[2048];
		while (!done) {
			audio.Fill(buffer, sizeof(buffer), 30);
			for (int16_t value : buffer)
				ASSERT_TRUE(value == 0 || value == 1000 || value == 700 || value == 2000);
		}
	});
	std::thread visualiser([&] {
		float out[512];
		while (!done)
			audio.Snapshot(out, 512);
	});
	std::thread seeker([&] {
		while (!done)
			audio.Seek(1);
	});
	for (int i = 0; i < 300; i++) {
		if (i % 2 == 0)
			audio.Publish(std::vector<int16_t>(3000 + i, 1000), 44100, 2);
		else
			audio.Publish(std::vector<int16_t>(1001 + i, 2000), 8000, 1);
	}
	done = true;
	player.join();
	visualiser.join();
	seeker.join();
	EXPECT_EQ(audio.channels, 1);
}

TEST(AudioBuf, CallbackAndSnapshotAllocateNothing)
{
	AudioBuf audio;
	audio.Publish(std::vector<int16_t>(44100 * 2, 1000), 44100, 2);
	int16_t buffer[2048];
	float snapshot[512];
	tAllocations = 0;
	tCountAllocations = true;
	for (int i = 0; i < 100; i++) {
		audio.Fill(buffer, sizeof(buffer), i % 3 == 0 ? 0 : 40);
		audio.Snapshot(snapshot, 512);
	}
	tCountAllocations = false;
	EXPECT_EQ(tAllocations, 0);
}

TEST(AudioBuf, GlobalCallbacksUseGAudioAndGBalance)
{
	gAudio.Publish({1000, 1000}, 44100, 2);
	gBalance = -50;
	int16_t out[2];
	// The callback never looks at the format.
	FillAudio(nullptr, out, sizeof(out), media_raw_audio_format::wildcard);
	EXPECT_EQ(out[0], 1000);
	EXPECT_EQ(out[1], 500);
	float mix[1];
	VisAudioSnapshot(mix, 1);
	EXPECT_FLOAT_EQ(mix[0], 2000.0f / 65536.0f); // what is played, before the balance
	gBalance = 0;
	gAudio.active = false;
}

} // namespace
