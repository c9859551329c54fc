// The skinned station list's and equaliser's drawing at double size with smoothing, in the
// program's own skin, on the headless display server. Two ways for each window:
// - Draw: the views' Draw calls as the update pass makes them (the list after its frame),
//   on the bench's thread under the window's lock, like the main player's figure;
// - Redraw: the view invalidated and the window's own update pass run on its thread,
//   timed until it has drawn (the window's top view is filled first, and the round trip
//   to the window's thread is in it; BM_RoundTrip is that trip with nothing to draw).
// The station list is drawn with 10 and 10,000 rows (only the visible rows draw, so the two
// should take the same time) and with names that fit and names cut byte by byte. The peer
// copies the window's pixels row by row into a buffer as wide (the memory-bandwidth floor).
#include <benchmark/benchmark.h>

#include <Window.h>

#include <cstring>
#include <string>
#include <vector>

#include "EqView.h"
#include "EqWindow.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinListView.h"
#include "WinampSkin.h"
#include "WindowTesting.h"

namespace {

constexpr int kScale = 2;
constexpr int32 kWidth = 275 * kScale, kHeight = 116 * kScale;

WinampSkin* Skin()
{
	static WinampSkin* skin = [] {
		wf::testing::UseHeadlessDisplay(1920, 1080);
		auto* loaded = new WinampSkin();
		if (!loaded->Load(WF_OWN_SKIN))
			return static_cast<WinampSkin*>(nullptr);
		loaded->SetScale(kScale, true);
		return loaded;
	}();
	return skin;
}

// Names that fit, or names too long for the row, which are cut byte by byte.
std::vector<std::string> Stations(int32 count, bool cut)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < count; i++) {
		std::string name = "Deep House Radio " + std::to_string(i + 1);
		names.push_back(cut ? name + " - the longest running house music station on air" : name);
	}
	return names;
}

void Quit(BWindow* window)
{
	if (window->Lock())
		window->Quit();
	wf::testing::WaitUntilGone(window);
}

PlaylistWindow* OpenPlaylist(const benchmark::State& state)
{
	auto* window = new PlaylistWindow(BPoint(40, 40), Skin(), BMessenger(), kScale);
	window->Lock();
	SkinListView* list = window->view->list;
	list->SetRows(Stations(int32(state.range(0)), state.range(1) != 0));
	list->selected = 3;
	list->current = 1;
	window->Unlock();
	window->Show();
	wf::testing::WaitUntilIdle(window);
	return window;
}

EqWindow* OpenEq()
{
	auto* window = new EqWindow(BPoint(40, 300), Skin(), BMessenger(), kScale);
	window->Lock();
	for (int32 i = 0; i < EqView::kBands; i++)
		window->view->bands[i] = float(i % 3 - 1) * 13;
	window->view->on = true;
	window->Unlock();
	window->Show();
	wf::testing::WaitUntilIdle(window);
	return window;
}

// Invalidates view and waits until its window has drawn, each iteration.
void Redraw(benchmark::State& state, BWindow* window, BView* view)
{
	for (auto _ : state) {
		window->Lock();
		view->Invalidate();
		window->Unlock();
		wf::testing::WaitUntilIdle(window);
	}
}

bool HaveSkin(benchmark::State& state)
{
	if (Skin() != nullptr)
		return true;
	state.SkipWithError("the own skin did not load");
	return false;
}

void BM_PlaylistDraw(benchmark::State& state)
{
	if (!HaveSkin(state))
		return;
	PlaylistWindow* window = OpenPlaylist(state);
	window->Lock();
	PlaylistView* view = window->view;
	for (auto _ : state) {
		view->Draw(view->Bounds());
		view->list->Draw(view->list->Bounds());
		benchmark::ClobberMemory();
	}
	window->Unlock();
	Quit(window);
}

void BM_PlaylistRedraw(benchmark::State& state)
{
	if (!HaveSkin(state))
		return;
	PlaylistWindow* window = OpenPlaylist(state);
	Redraw(state, window, window->view);
	Quit(window);
}

// Arguments: rows, and whether the names are cut.
BENCHMARK(BM_PlaylistDraw)
    ->Args({10, 0})
    ->Args({10000, 0})
    ->Args({10, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaylistRedraw)->Args({10, 0})->Args({10000, 0})->Unit(benchmark::kMicrosecond);

void BM_EqDraw(benchmark::State& state)
{
	if (!HaveSkin(state))
		return;
	EqWindow* window = OpenEq();
	window->Lock();
	EqView* view = window->view;
	for (auto _ : state) {
		view->Draw(view->Bounds());
		benchmark::ClobberMemory();
	}
	window->Unlock();
	Quit(window);
}
BENCHMARK(BM_EqDraw)->Unit(benchmark::kMicrosecond);

void BM_EqRedraw(benchmark::State& state)
{
	if (!HaveSkin(state))
		return;
	EqWindow* window = OpenEq();
	Redraw(state, window, window->view);
	Quit(window);
}
BENCHMARK(BM_EqRedraw)->Unit(benchmark::kMicrosecond);

void BM_RoundTrip(benchmark::State& state)
{
	if (!HaveSkin(state))
		return;
	EqWindow* window = OpenEq();
	for (auto _ : state)
		wf::testing::WaitUntilIdle(window);
	Quit(window);
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);

void BM_CopyWindowPixels(benchmark::State& state)
{
	std::vector<uint32> source(size_t(kWidth) * kHeight, 0x123456), target(source.size());
	for (auto _ : state) {
		for (int32 y = 0; y < kHeight; y++)
			std::memcpy(&target[size_t(y) * kWidth], &source[size_t(y) * kWidth],
			            kWidth * sizeof(uint32));
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_CopyWindowPixels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
