// Decoding a whole track the way the decode worker does (frame by frame through the
// minimp3-shaped adapter) against libmpg123 decoding the same buffer on its own, and the
// audio callback per 4096-byte buffer against a plain copy of that size.
//
// The five-minute 128 kbps stereo MP3 is encoded at start-up with the lame CLI.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <mpg123.h>

#include "AudioBuf.h"
#include "TrackDecoder.h"

namespace {

constexpr double kTrackSeconds = 300.0;

// The lambda runs on the first call only, so both decode benchmarks share one track and its
// encoding stays out of their timed loops. If the command fails, the vector stays empty for the
// rest of the run, which is why callers test for that before decoding.
const std::vector<uint8_t>& Track()
{
	static std::vector<uint8_t> track = [] {
		// The process id keeps two benches running at once from writing the same file.
		std::string path = "/tmp/wrenfold-bench-" + std::to_string(getpid()) + ".mp3";
		std::string command =
		    "ffmpeg -hide_banner -loglevel error -f lavfi -i "
		    "'aevalsrc=0.4*sin(2*PI*(220+3*t)*t)+0.1*sin(2*PI*1250*t)+0.05*random(0)|"
		    "0.4*sin(2*PI*(660-1*t)*t)+0.05*random(1):s=44100:d=300' -f wav - "
		    "| lame --quiet -b 128 - " +
		    path;
		std::vector<uint8_t> bytes;
		if (std::system(command.c_str()) == 0) {
			std::ifstream file(path, std::ios::binary);
			bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
		}
		std::remove(path.c_str());
		return bytes;
	}();
	return track;
}

void BM_WorkerDecode(benchmark::State& state)
{
	const std::vector<uint8_t>& track = Track();
	if (track.empty()) {
		state.SkipWithError("could not encode the track (ffmpeg, lame)");
		return;
	}
	std::atomic<bool> allowed{true};
	// The worker's "[DEBUG] Decoded" line, once per iteration, is not what is measured.
	if (freopen("/dev/null", "w", stderr) == nullptr)
		return;
	size_t values = 0;
	for (auto _ : state) {
		// Declared inside the loop, so no iteration reuses the sample storage of the one before;
		// the peer's vector starts empty each time too.
		DecodedPcm pcm;
		DecodeFrames(track.data(), track.size(), FindAudioStart(track.data(), track.size()),
		             allowed, pcm);
		values = pcm.samples.size();
		benchmark::DoNotOptimize(pcm.samples.data());
	}
	// kIsRate divides by the elapsed seconds, wall-clock here through UseRealTime: 10 iterations
	// in 2 s give 300 * 10 / 2 = 1500 times real time.
	state.counters["x_realtime"] =
	    benchmark::Counter(kTrackSeconds * state.iterations(), benchmark::Counter::kIsRate);
	state.counters["values"] = values;
}
BENCHMARK(BM_WorkerDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mpg123WholeBuffer(benchmark::State& state)
{
	const std::vector<uint8_t>& track = Track();
	if (track.empty()) {
		state.SkipWithError("could not encode the track (ffmpeg, lame)");
		return;
	}
	mpg123_init();
	size_t values = 0;
	for (auto _ : state) {
		mpg123_handle* handle = mpg123_new(nullptr, nullptr);
		mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET, 0);
		// Clears the accepted formats; the loop below then allows only 16-bit output, at each rate
		// the library lists. The track keeps its own rate and channels, and the int16_t cast
		// further down relies on that encoding.
		mpg123_format_none(handle);
		const long* rates = nullptr;
		size_t count = 0;
		mpg123_rates(&rates, &count);
		for (size_t i = 0; i < count; i++)
			mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
		mpg123_open_feed(handle);
		mpg123_feed(handle, track.data(), track.size());
		std::vector<int16_t> pcm;
		for (;;) {
			off_t number;
			unsigned char* audio;
			size_t bytes;
			int result = mpg123_decode_frame(handle, &number, &audio, &bytes);
			if (result == MPG123_NEW_FORMAT)
				continue;
			// The whole track was fed at once, so a request for more data means its end and stops
			// the loop, as an error does.
			if (result != MPG123_OK)
				break;
			const int16_t* samples = reinterpret_cast<const int16_t*>(audio);
			// There are two bytes per value: a stereo frame of 1152 samples arrives as 4608 bytes
			// and adds 2304 values.
			pcm.insert(pcm.end(), samples, samples + bytes / 2);
		}
		mpg123_delete(handle);
		values = pcm.size();
		benchmark::DoNotOptimize(pcm.data());
	}
	state.counters["x_realtime"] =
	    benchmark::Counter(kTrackSeconds * state.iterations(), benchmark::Counter::kIsRate);
	state.counters["values"] = values;
}
BENCHMARK(BM_Mpg123WholeBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t kBufferBytes = 4096;

void FillLoop(benchmark::State& state, int32_t balance)
{
	AudioBuf audio;
	audio.Publish(std::vector<int16_t>(44100 * 2 * 10, 12345), 44100, 2);
	alignas(16) uint8_t buffer[kBufferBytes];
	for (auto _ : state) {
		// Seeking back to the start keeps later iterations from timing a clip that has run out.
		if (audio.finished)
			audio.Seek(0);
		audio.Fill(buffer, sizeof(buffer), balance);
		benchmark::DoNotOptimize(buffer);
		benchmark::ClobberMemory();
	}
}

void BM_FillAudioBalanced(benchmark::State& state)
{
	FillLoop(state, 35);
}
BENCHMARK(BM_FillAudioBalanced);

void BM_FillAudioCentred(benchmark::State& state)
{
	FillLoop(state, 0);
}
BENCHMARK(BM_FillAudioCentred);

void BM_Memcpy4096(benchmark::State& state)
{
	std::vector<int16_t> source(44100 * 2 * 10, 12345);
	alignas(16) uint8_t buffer[kBufferBytes];
	// Counts int16_t values, not bytes, so each 4096-byte copy moves it by 2048. After 430 copies
	// it is 880,640; another 2048 would pass the 882,000 values of the source, so it returns to 0.
	size_t at = 0;
	for (auto _ : state) {
		if (at + kBufferBytes / 2 > source.size())
			at = 0;
		memcpy(buffer, source.data() + at, sizeof(buffer));
		at += kBufferBytes / 2;
		benchmark::DoNotOptimize(buffer);
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_Memcpy4096);

} // namespace

BENCHMARK_MAIN();
