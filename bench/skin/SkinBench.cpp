// Loading a full skin from its file and building its sheets at double size, smoothed
// (what entering skin mode at double size costs), against the same load at single size
// and at double size by pixel repetition in the same run. The skin is made here: the
// eleven sheets at their classic sizes as 24-bit BMPs with some texture, deflated, plus
// the two colour files.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "SkinFixtures.h"
#include "WinampSkin.h"

using namespace skintest;

namespace {

const std::string& SkinPath()
{
	static std::string path = [] {
		struct Sheet
		{
			const char* name;
			int32_t width, height;
		} sheets[] = {
		    {"main.bmp", 275, 116},   {"titlebar.bmp", 344, 87}, {"cbuttons.bmp", 136, 36},
		    {"volume.bmp", 68, 433},  {"balance.bmp", 47, 433},  {"posbar.bmp", 307, 10},
		    {"playpaus.bmp", 42, 9},  {"nums_ex.bmp", 108, 13},  {"shufrep.bmp", 92, 85},
		    {"pledit.bmp", 280, 186}, {"eqmain.bmp", 275, 315},
		};
		ZipBuilder archive;
		for (const Sheet& sheet : sheets) {
			Bytes bmp = BuildBmp({sheet.width, sheet.height, 24, [](int32_t x, int32_t y) {
				                      // Bands and a little noise, so the deflated size is
				                      // realistic.
				                      uint32_t noise =
				                          (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
				                      return (uint32_t(x / 8 % 4 * 40 + noise) << 16) |
				                             (uint32_t(y / 4 % 8 * 20) << 8) |
				                             uint32_t((x + y) % 64 + noise);
			                      }});
			archive.Deflated(std::string("Skin/") + sheet.name, bmp);
		}
		archive.Deflated("Skin/pledit.txt", Text("[Text]\r\nNormal=#00FF00\r\nCurrent=#FFFFFF\r\n"
		                                         "NormalBG=#000000\r\nSelectedBG=#0000C6\r\n"));
		std::string colours;
		for (int i = 0; i < 24; i++)
			colours += std::to_string(i * 10) + "," + std::to_string(i * 5) + ",0, // colour\r\n";
		archive.Deflated("Skin/viscolor.txt", Text(colours));
		Bytes bytes = archive.Finish();
		std::string file = "/tmp/wrenfold-skin-bench-" + std::to_string(getpid()) + ".wsz";
		std::ofstream(file, std::ios::binary)
		    .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
		return file;
	}();
	return path;
}

void LoadAt(benchmark::State& state, int scale, bool smooth)
{
	const std::string& path = SkinPath();
	WinampSkin skin;
	for (auto _ : state) {
		if (!skin.Load(path.c_str())) {
			state.SkipWithError("the skin did not load");
			return;
		}
		skin.SetScale(scale, smooth);
		benchmark::DoNotOptimize(skin.Sheet("main.bmp"));
	}
}

void BM_LoadDoubleSmooth(benchmark::State& state)
{
	LoadAt(state, 2, true);
}
BENCHMARK(BM_LoadDoubleSmooth)->Unit(benchmark::kMillisecond);

void BM_LoadSingle(benchmark::State& state)
{
	LoadAt(state, 1, false);
}
BENCHMARK(BM_LoadSingle)->Unit(benchmark::kMillisecond);

void BM_LoadDoubleRepeat(benchmark::State& state)
{
	LoadAt(state, 2, false);
}
BENCHMARK(BM_LoadDoubleRepeat)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::remove(SkinPath().c_str());
	return 0;
}
