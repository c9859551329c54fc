// The skinned main player's drawing at double size with smoothing, in the program's own
// skin, on the headless display server: a full redraw (the player's view and its analyser,
// as the update pass calls them), and one analyser tick with its redraw while the synthetic
// track plays. The peers copy the same number of pixels row by row into a buffer as wide
// as the window's (the memory-bandwidth floor of each). The hand-over of the pixels to the
// screen is the display server's and left out of both.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <MessageRunner.h>

#include "AudioBuf.h"
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "SyntheticTrack.h"
#include "WinampSkin.h"
#include "WinampVis.h"
#include "WindowTesting.h"

namespace {

struct Player
{
	Player()
	{
		wf::testing::UseHeadlessDisplay(1920, 1080);
		if (!skin.Load(WF_OWN_SKIN))
			return;
		skin.SetScale(2, true);
		window = new SkinWindow(BPoint(100, 100), &skin, BMessenger(), 2);
		window->Show();
		wf::testing::WaitUntilIdle(window);
		window->Lock();
		// The benchmarks tick by hand.
		delete window->view->vis->runner;
		window->view->vis->runner = nullptr;
		SkinMainView* view = window->view;
		view->title = "Lanterns Over the Fold";
		view->artist = "The Synthetic Wrens";
		view->playing = true;
		view->position = 37;
		view->duration = 240;
		window->Unlock();
		gAudio.Publish(SyntheticTrack(10), kSyntheticRate, 2);
		std::lock_guard<std::mutex> hold(gAudio.lock);
		gAudio.readPos = uint64_t(6.2 * kSyntheticRate) * 2;
	}

	WinampSkin skin;
	SkinWindow* window = nullptr;
};

Player& ThePlayer()
{
	static Player player;
	return player;
}

void BM_PlayerRedraw2x(benchmark::State& state)
{
	Player& player = ThePlayer();
	if (player.window == nullptr) {
		state.SkipWithError("the own skin did not load");
		return;
	}
	player.window->Lock();
	SkinMainView* view = player.window->view;
	for (auto _ : state) {
		view->Draw(view->Bounds());
		view->vis->Draw(view->vis->Bounds());
		benchmark::ClobberMemory();
	}
	player.window->Unlock();
}
BENCHMARK(BM_PlayerRedraw2x)->Unit(benchmark::kMicrosecond);

void BM_AnalyserTick2x(benchmark::State& state)
{
	Player& player = ThePlayer();
	if (player.window == nullptr) {
		state.SkipWithError("the own skin did not load");
		return;
	}
	player.window->Lock();
	WinampVis* vis = player.window->view->vis;
	for (auto _ : state) {
		vis->Tick();
		vis->Draw(vis->Bounds());
		benchmark::ClobberMemory();
	}
	player.window->Unlock();
}
BENCHMARK(BM_AnalyserTick2x)->Unit(benchmark::kMicrosecond);

// Copies width x height pixels between two buffers of the player's width at double size.
void CopyPixels(benchmark::State& state, int32 width, int32 height)
{
	const size_t stride = 550;
	std::vector<uint32> source(stride * 232, 0x123456), target(stride * 232);
	for (auto _ : state) {
		for (int32 y = 0; y < height; y++)
			std::memcpy(&target[y * stride], &source[y * stride], width * sizeof(uint32));
		benchmark::ClobberMemory();
	}
}

void BM_CopyPlayerPixels(benchmark::State& state)
{
	CopyPixels(state, 550, 232);
}
BENCHMARK(BM_CopyPlayerPixels)->Unit(benchmark::kMicrosecond);

void BM_CopyAnalyserPixels(benchmark::State& state)
{
	CopyPixels(state, 152, 32);
}
BENCHMARK(BM_CopyAnalyserPixels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
