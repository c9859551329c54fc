// Presenting a whole 550 × 232 window through the SDL2 display server, against copying the
// same bytes with memcpy. Needs an X display: run through scripts/session-run with
// DISPLAY=$WF_TEST_DISPLAY, e.g.
//   scripts/session-run sh -c 'DISPLAY=$WF_TEST_DISPLAY
//   build/default/bench/interface/bench_present'
#include "host/DisplaySdl.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32 kWidth = 550;
constexpr int32 kHeight = 232;

struct NoInput : wf::DisplayClient
{
	void DisplayEvent(const wf::DisplayInput&) override {}
};

std::vector<uint8> Frame(uint8 seed)
{
	std::vector<uint8> bits((size_t)kWidth * kHeight * 4);
	for (size_t i = 0; i < bits.size(); i++)
		bits[i] = (uint8)(i * 7 + seed);
	return bits;
}

void BM_MemcpyFrame(benchmark::State& state)
{
	std::vector<uint8> source = Frame(1), target(source.size());
	for (auto _ : state) {
		memcpy(target.data(), source.data(), source.size());
		benchmark::DoNotOptimize(target.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}
BENCHMARK(BM_MemcpyFrame);

void BM_PresentSdl(benchmark::State& state)
{
	wf::DisplaySdl server;
	if (server.InitCheck() != B_OK) {
		state.SkipWithError("no display");
		return;
	}
	NoInput client;
	wf::DisplayWindowSettings settings;
	settings.title = "present";
	settings.left = 50;
	settings.top = 50;
	settings.width = kWidth;
	settings.height = kHeight;
	settings.borderless = true;
	int32 id = server.CreateWindow(&client, settings);
	server.ShowWindow(id);
	for (int i = 0; i < 50; i++)
		server.Pump(1000);
	std::vector<uint8> frames[2] = {Frame(1), Frame(2)};
	int n = 0;
	for (auto _ : state) {
		const std::vector<uint8>& bits = frames[n++ & 1];
		server.Present(id, bits.data(), kWidth * 4, kWidth, kHeight, 0, 0, kWidth - 1, kHeight - 1);
		server.Pump(0); // copies to the window surface and hands it to the X server
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)frames[0].size());
	server.DestroyWindow(id);
	server.Pump(0);
}
BENCHMARK(BM_PresentSdl)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
