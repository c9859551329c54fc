// A full redraw of the skinned playlist and equaliser at double size with smoothed sheets,
// as the window does it: the view invalidated under the window's lock and the window's
// update pass run on its own thread, timed until it has drawn (the headless display server,
// so no screen's present is in it). Peers in the same run: the round trip alone (a sync
// with nothing to draw), and one memcpy of the window's pixel bytes (the copy floor). The
// playlist is measured with 10 and 10,000 rows: only the visible rows draw, so the two
// should take the same time; and with names that fit and names that must be cut.
#include <benchmark/benchmark.h>

#include <Window.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EqView.h"
#include "EqWindow.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinFixtures.h"
#include "SkinListView.h"
#include "WinampSkin.h"
#include "WindowTesting.h"

using namespace skintest;

namespace {

constexpr int kScale = 2;
constexpr size_t kWindowBytes = size_t(275 * kScale) * (116 * kScale) * 4;

// Textured sheets at their classic sizes, as a real skin's would be.
WinampSkin& Skin()
{
	static WinampSkin* skin = [] {
		auto texture = [](int32_t x, int32_t y) {
			uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
			return (uint32_t(x / 8 % 4 * 40 + noise) << 16) | (uint32_t(y / 4 % 8 * 20) << 8) |
			       uint32_t((x + y) % 64 + noise);
		};
		ZipBuilder archive;
		archive.Deflated("pledit.bmp", BuildBmp({280, 186, 24, texture}));
		archive.Deflated("eqmain.bmp", BuildBmp({275, 315, 24, texture}));
		archive.Deflated("pledit.txt", Text("[Text]\r\nNormal=#00FF00\r\nCurrent=#FFFFFF\r\n"
		                                    "NormalBG=#000000\r\nSelectedBG=#0000C6\r\n"));
		Bytes zip = archive.Finish();
		auto* loaded = new WinampSkin();
		loaded->LoadFromMemory(zip.data(), zip.size());
		loaded->SetScale(kScale, true);
		return loaded;
	}();
	return *skin;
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

// Redraws view (and its children) whole, count times, until the window has drawn.
void Redraw(benchmark::State& state, BWindow* window, BView* view)
{
	window->Show();
	wf::testing::WaitUntilIdle(window);
	for (auto _ : state) {
		window->Lock();
		view->Invalidate();
		window->Unlock();
		wf::testing::WaitUntilIdle(window);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(kWindowBytes));
}

void BM_PlaylistRedraw(benchmark::State& state)
{
	auto* window = new PlaylistWindow(BPoint(40, 40), &Skin(), BMessenger(), kScale);
	window->view->list->SetRows(Stations(int32(state.range(0)), state.range(1) != 0));
	window->view->list->selected = 3;
	window->view->list->current = 1;
	Redraw(state, window, window->view);
	Quit(window);
}
// Arguments: rows, and whether the names are cut.
BENCHMARK(BM_PlaylistRedraw)
    ->Args({10, 0})
    ->Args({10000, 0})
    ->Args({10, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_EqRedraw(benchmark::State& state)
{
	auto* window = new EqWindow(BPoint(40, 300), &Skin(), BMessenger(), kScale);
	for (int32 i = 0; i < EqView::kBands; i++)
		window->view->bands[i] = (i % 3 - 1) * 13.0f;
	window->view->on = true;
	Redraw(state, window, window->view);
	Quit(window);
}
BENCHMARK(BM_EqRedraw)->Unit(benchmark::kMicrosecond);

// The same round trip with nothing invalidated: what the redraws spend beyond drawing.
void BM_RoundTrip(benchmark::State& state)
{
	auto* window = new EqWindow(BPoint(40, 300), &Skin(), BMessenger(), kScale);
	window->Show();
	wf::testing::WaitUntilIdle(window);
	for (auto _ : state)
		wf::testing::WaitUntilIdle(window);
	Quit(window);
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);

void BM_CopyFloor(benchmark::State& state)
{
	std::vector<uint8> from(kWindowBytes, 1), to(kWindowBytes);
	for (auto _ : state) {
		memcpy(to.data(), from.data(), kWindowBytes);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * int64_t(kWindowBytes));
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
	wf::testing::UseHeadlessDisplay(1920, 1080);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
