// BSoundPlayer against SDL's disk audio driver, which writes every buffer the device plays
// to a file: the file shows exactly what left the player.
#include <SoundPlayer.h>

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Points SDL's audio at a file of its own for the duration of a test.
class DiskAudio : public testing::Test
{
protected:
	void SetUp() override
	{
		// mkstemp writes the final name into this array, so it has to be writable. Only the name
		// is kept; the descriptor is closed again.
		char pattern[] = "/tmp/wf-disk-audio-XXXXXX";
		int fd = mkstemp(pattern);
		ASSERT_GE(fd, 0);
		close(fd);
		fPath = pattern;
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", fPath.c_str(), 1);
		// Short pauses between buffers keep the tests quick.
		setenv("SDL_DISKAUDIODELAY", "1", 1);
	}

	void TearDown() override { remove(fPath.c_str()); }

	// Returns the whole file as bytes, or an empty vector if it can't be opened.
	std::vector<uint8> ReadFile()
	{
		std::ifstream in(fPath, std::ios::binary);
		return std::vector<uint8>(std::istreambuf_iterator<char>(in), {});
	}

	// Opening at the end makes the read position equal to the size, so a growing file can be
	// polled without reading it.
	size_t FileSize()
	{
		std::ifstream in(fPath, std::ios::binary | std::ios::ate);
		return in ? (size_t)in.tellg() : 0;
	}

	// Polls every millisecond and gives up after 20 seconds, so a player that never calls back
	// fails the test instead of hanging it.
	template <typename Condition> static bool WaitFor(Condition condition)
	{
		auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!condition()) {
			if (std::chrono::steady_clock::now() > limit)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}

	std::string fPath;
};

// Records what the callback wrote: a ramp of values that are never 0, so the played part of
// the file stands out from the silence SDL writes while the device is paused.
struct Recorder
{
	static constexpr int kBuffers = 12;
	size_t expectedSize = 0;
	media_raw_audio_format expectedFormat = {};
	// Has room for kBuffers buffers of up to 65536 bytes each. Play copies buffer n to offset n *
	// size, so a larger bufferSize in a case would need more space here.
	std::vector<uint8> written = std::vector<uint8>(kBuffers * 65536);
	std::atomic<int> calls{0};
	std::atomic<bool> wrongArguments{false};
	// The ramp goes from 1000 in steps of 37 and restarts once it reaches 30000. Its highest value
	// is 30008, which still fits int16 when negated.
	int16 next = 1000;
	float nextFloat = 0.01f;

	static void Play(void* cookie, void* buffer, size_t size, const media_raw_audio_format& f)
	{
		Recorder* self = static_cast<Recorder*>(cookie);
		if (size != self->expectedSize || f.format != self->expectedFormat.format ||
		    f.channel_count != self->expectedFormat.channel_count ||
		    f.frame_rate != self->expectedFormat.frame_rate)
			self->wrongArguments = true;
		int call = self->calls.load();
		if (f.format == media_raw_audio_format::B_AUDIO_FLOAT) {
			float* samples = static_cast<float*>(buffer);
			for (size_t i = 0; i < size / 4; i++) {
				samples[i] = self->nextFloat;
				self->nextFloat = self->nextFloat > 0.9f ? 0.01f : self->nextFloat + 0.01f;
			}
		} else {
			int16* samples = static_cast<int16*>(buffer);
			for (size_t i = 0; i < size / 2; i++) {
				// Odd samples are negated, so a buffer begins 1000, -1037, 1074 and the two stereo
				// channels differ in sign.
				samples[i] = (i & 1) ? (int16)-self->next : self->next;
				self->next = self->next >= 30000 ? 1000 : (int16)(self->next + 37);
			}
		}
		if (call < kBuffers)
			memcpy(self->written.data() + (size_t)call * size, buffer, size);
		// The count is raised only after the copy, so a test that sees kBuffers calls finds that
		// many buffers completely recorded.
		self->calls = call + 1;
	}
};

struct PlayCase
{
	const char* name;
	uint32 format;
	uint32 channels;
	float rate;
	size_t bufferSize;
	float volume;
};

class SoundPlayerPlays : public DiskAudio, public testing::WithParamInterface<PlayCase>
{
};

TEST_P(SoundPlayerPlays, FileHoldsTheCallbackOutputScaledByTheVolume)
{
	const PlayCase& c = GetParam();
	media_raw_audio_format format = {c.rate, c.channels, c.format, B_MEDIA_LITTLE_ENDIAN,
	                                 c.bufferSize};
	Recorder recorder;
	recorder.expectedSize = c.bufferSize;
	recorder.expectedFormat = format;
	{
		// The player lives only in this block, so it is destroyed before the file is read.
		BSoundPlayer player(&format, "test", &Recorder::Play, nullptr, &recorder);
		ASSERT_EQ(player.InitCheck(), B_OK);
		player.SetVolume(c.volume);
		ASSERT_EQ(player.Start(), B_OK);
		ASSERT_TRUE(WaitFor([&] { return recorder.calls >= Recorder::kBuffers; }));
		player.Stop(true, true);
	}
	EXPECT_FALSE(recorder.wrongArguments);
	// Playback runs on until Stop, so there may be more calls than recorded buffers. With 14 calls
	// of 4096 bytes, 57344 bytes of sound are expected in the file, but only the first 49152 are
	// compared.
	int calls = recorder.calls;
	ASSERT_GE(calls, Recorder::kBuffers);

	std::vector<uint8> file = ReadFile();
	// Finds the first byte that isn't silence. A sample's low byte can itself be 0, which is why
	// the position is then rounded down to a buffer boundary: a first hit at 8193 with 4096-byte
	// buffers gives 8192.
	size_t start = 0;
	while (start < file.size() && file[start] == 0)
		start++;
	// Silence before Start comes in whole buffers.
	start -= start % c.bufferSize;
	ASSERT_GE(file.size(), start + calls * c.bufferSize);

	size_t sampleSize = c.format == media_raw_audio_format::B_AUDIO_FLOAT ? 4 : 2;
	size_t count = Recorder::kBuffers * c.bufferSize / sampleSize;
	for (size_t i = 0; i < count; i++) {
		const uint8* got = file.data() + start + i * sampleSize;
		const uint8* wrote = recorder.written.data() + i * sampleSize;
		if (sampleSize == 2) {
			int16 played, original;
			memcpy(&played, got, 2);
			memcpy(&original, wrote, 2);
			// The cast drops the fraction, so -1037 at half volume must play as -518, not -519.
			ASSERT_EQ(played, (int16)(original * c.volume)) << "sample " << i;
		} else {
			float played, original;
			memcpy(&played, got, 4);
			memcpy(&original, wrote, 4);
			ASSERT_FLOAT_EQ(played, original * c.volume) << "sample " << i;
		}
	}
	// After the callback's last buffer only silence follows.
	for (size_t i = start + calls * c.bufferSize; i < file.size(); i++)
		ASSERT_EQ(file[i], 0) << "byte " << i;
}

// The cases cover full volume, scaled 16-bit stereo and mono, and scaled float samples. The names
// become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, SoundPlayerPlays,
    testing::Values(
        PlayCase{"Stereo16Full", media_raw_audio_format::B_AUDIO_SHORT, 2, 44100, 4096, 1.0f},
        PlayCase{"Stereo16Half", media_raw_audio_format::B_AUDIO_SHORT, 2, 44100, 4096, 0.5f},
        PlayCase{"Mono16At22k", media_raw_audio_format::B_AUDIO_SHORT, 1, 22050, 2048, 0.8f},
        PlayCase{"StereoFloatQuarter", media_raw_audio_format::B_AUDIO_FLOAT, 2, 48000, 8192,
                 0.25f}),
    [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

// A callback that takes a while: Stop must wait for it, and none may follow.
struct SlowCallback
{
	std::atomic<int> calls{0};
	std::atomic<bool> inside{false};
	// Cleared first and set last in Play, so it is false whenever a call is partway through. It
	// starts true because no call is pending then.
	std::atomic<bool> finishedLast{true};

	static void Play(void* cookie, void* buffer, size_t size, const media_raw_audio_format&)
	{
		SlowCallback* self = static_cast<SlowCallback*>(cookie);
		self->finishedLast = false;
		self->inside = true;
		memset(buffer, 1, size);
		auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
		// Keeps the callback busy for 50 ms, long enough for the test to see inside set and call
		// Stop during the call.
		while (std::chrono::steady_clock::now() < until) {
		}
		self->calls++;
		self->inside = false;
		self->finishedLast = true;
	}
};

TEST_F(DiskAudio, StopReturnsOnlyWhenTheCallbackCanNoLongerRun)
{
	media_raw_audio_format format = {44100, 2, media_raw_audio_format::B_AUDIO_SHORT,
	                                 B_MEDIA_LITTLE_ENDIAN, 4096};
	SlowCallback slow;
	BSoundPlayer player(&format, "slow", &SlowCallback::Play, nullptr, &slow);
	ASSERT_EQ(player.InitCheck(), B_OK);
	ASSERT_EQ(player.Start(), B_OK);
	ASSERT_TRUE(WaitFor([&] { return slow.inside.load(); }));
	player.Stop(true, true);
	EXPECT_TRUE(slow.finishedLast);
	EXPECT_FALSE(slow.inside);

	// The device goes on writing silence while stopped; once it has written more, the
	// callback has had every chance to run again.
	int calls = slow.calls;
	// The size is taken after Stop, so growth by three buffers shows that the device kept running
	// while the callback stayed out.
	size_t size = FileSize();
	ASSERT_TRUE(WaitFor([&] { return FileSize() >= size + 3 * 4096; }));
	EXPECT_EQ(slow.calls, calls);

	// And it plays again after a new Start.
	ASSERT_EQ(player.Start(), B_OK);
	ASSERT_TRUE(WaitFor([&] { return slow.calls > calls; }));
}

TEST_F(DiskAudio, UnplayableFormatsFailInitCheckAndStart)
{
	// Each case breaks one thing in an otherwise ordinary format. A 16-bit stereo frame is 4
	// bytes, and 4095 is not a multiple of that.
	struct
	{
		const char* name;
		media_raw_audio_format format;
	} cases[] = {
	    {"unknown sample format", {44100, 2, 0x77, B_MEDIA_LITTLE_ENDIAN, 4096}},
	    {"buffer not whole frames",
	     {44100, 2, media_raw_audio_format::B_AUDIO_SHORT, B_MEDIA_LITTLE_ENDIAN, 4095}},
	    {"too many channels",
	     {44100, 64, media_raw_audio_format::B_AUDIO_SHORT, B_MEDIA_LITTLE_ENDIAN, 4096}},
	};
	for (auto& c : cases) {
		// The cookie may be null only because Start has to fail: Recorder::Play would dereference
		// it on its first call.
		BSoundPlayer player(&c.format, "bad", &Recorder::Play, nullptr, nullptr);
		EXPECT_NE(player.InitCheck(), B_OK) << c.name;
		EXPECT_NE(player.Start(), B_OK) << c.name;
		player.Stop(true, true); // harmless
	}
}

// Between two buffers the audio thread runs the volume stage and SDL's own loop; neither
// may allocate once playing.
struct AllocationProbe
{
	static constexpr int kCalls = 16;
	uint64_t seen[kCalls] = {};
	std::atomic<int> calls{0};

	static void Play(void* cookie, void* buffer, size_t size, const media_raw_audio_format&)
	{
		AllocationProbe* self = static_cast<AllocationProbe*>(cookie);
		memset(buffer, 0x11, size);
		int call = self->calls.load();
		// Calls after the sixteenth are still counted but store nothing, so playback may run on
		// until Stop without writing past the array.
		if (call < kCalls)
			self->seen[call] = wf::testing::ThreadAllocations();
		self->calls = call + 1;
	}
};

TEST_F(DiskAudio, PlayingAllocatesNothingBetweenBuffers)
{
	media_raw_audio_format format = {44100, 2, media_raw_audio_format::B_AUDIO_SHORT,
	                                 B_MEDIA_LITTLE_ENDIAN, 4096};
	AllocationProbe probe;
	BSoundPlayer player(&format, "probe", &AllocationProbe::Play, nullptr, &probe);
	ASSERT_EQ(player.InitCheck(), B_OK);
	// A volume other than 1 gives the volume stage samples to change while allocations are being
	// counted.
	player.SetVolume(0.5f);
	ASSERT_EQ(player.Start(), B_OK);
	ASSERT_TRUE(WaitFor([&] { return probe.calls >= AllocationProbe::kCalls; }));
	player.Stop(true, true);
	// The first buffers may still allocate while playback gets going. The reading in the fourth
	// call is the baseline, and the twelve after it must match exactly.
	for (int i = 4; i < AllocationProbe::kCalls; i++)
		EXPECT_EQ(probe.seen[i], probe.seen[3]) << "before buffer " << i;
}

} // namespace
