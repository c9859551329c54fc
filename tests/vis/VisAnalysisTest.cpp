/*
 * Checks the visualiser's steps against literal numbers: band levels, spectrum bins, the fall of
 * bars and peaks, scope samples, and the plans for the unit grid and the scope's segments.
 * Analyse() runs the path from a snapshot through a fresh FFT state to band levels. Buffers are
 * often filled beforehand with values that the expected results do not contain, so that an entry
 * left unwritten shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VisAnalysis.h"
#include "fft.h"

namespace {

// A band holds the bins from its own table entry up to, but not including, the next, so the table
// needs kVisBands + 1 entries. A bin outside all bands gives -1, and the sine test then expects
// every band dark.
int BandOfBin(int bin)
{
	for (int i = 0; i < kVisBands; i++) {
		if (bin >= kXscaleLong[i] && bin < kXscaleLong[i + 1])
			return i;
	}
	return -1;
}

std::vector<int> Analyse(const std::vector<float>& snapshot)
{
	fft_state* state = fft_init();
	std::vector<int> levels(kVisBands, -1);
	VisAnalyse(snapshot.data(), state, levels.data());
	fft_close(state);
	return levels;
}

TEST(VisAnalysis, BandLevels)
{
	struct Case
	{
		int v;
		// The pairs 1 and 2, and 64 and 65, lie on either side of a step: to the first level shown
		// and to the top one.
		int level;
	} cases[] = {
	    {0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {16, 9}, {64, 14}, {65, 15}, {255, 15},
	};
	for (const Case& c : cases)
		EXPECT_EQ(VisBandLevel(c.v), c.level) << "v " << c.v;
}

TEST(VisAnalysis, SpectrumBins)
{
	struct Case
	{
		const char* name;
		// The expected bin is the square root of the power, divided by 256, cut to a whole number
		// and held at 32767: 255 gives 0, 256 gives 1, and 8388608 / 256 = 32768 is held.
		float power;
		int16_t bin;
	} cases[] = {
	    {"silence", 0.0f, 0},
	    {"below one step", 255.0f * 255.0f, 0},
	    {"one step", 256.0f * 256.0f, 1},
	    {"half of the top", 4194304.0f * 4194304.0f, 16384},
	    {"just past 16 bits holds at the top", 8388608.0f * 8388608.0f, 32767},
	    // A full-scale square wave's fundamental is 4/pi times louder than a sine.
	    {"louder than 16 bits holds at the top", 10680000.0f * 10680000.0f, 32767},
	};
	for (const Case& c : cases) {
		std::vector<float> power(kFftBins, 0.0f);
		power[0] = 1e12f; // never shown
		power[9] = c.power;
		std::vector<int16_t> bins(kVisSpectrumBins, -1);
		VisSpectrumBins(power.data(), bins.data());
		// Bins are shifted by one, as power[0] is left out: power[9] shows in bins[8], and bins[0]
		// stays 0 despite the huge power[0].
		EXPECT_EQ(bins[8], c.bin) << c.name;
		EXPECT_EQ(bins[0], 0) << c.name;
	}
}

TEST(VisAnalysis, FullScaleSineLightsOnlyItsBand)
{
	for (int k = 1; k <= 183; k++) {
		std::vector<float> snapshot(kVisSnapshotSize);
		// A whole number of cycles in the snapshot keeps the sine's energy in one FFT bin, so
		// neighbouring bands must stay at 0.
		for (int n = 0; n < kVisSnapshotSize; n++)
			snapshot[n] = static_cast<float>(std::sin(2.0 * M_PI * k * n / kVisSnapshotSize));
		std::vector<int> levels = Analyse(snapshot);
		// FFT bin k is spectrum bin k - 1, because the constant part is not shown.
		int band = BandOfBin(k - 1);
		for (int i = 0; i < kVisBands; i++)
			EXPECT_EQ(levels[i], i == band ? 15 : 0) << "bin " << k << " band " << i;
	}
}

TEST(VisAnalysis, QuietInputsShowNothing)
{
	struct Case
	{
		const char* name;
		float value;
	} cases[] = {{"silence", 0.0f}, {"full-scale dc", 1.0f}, {"negative dc", -0.6f}};
	// A constant input has all its power in FFT bin 0, which no band shows, so even full scale
	// reads as silence.
	for (const Case& c : cases) {
		std::vector<int> levels = Analyse(std::vector<float>(kVisSnapshotSize, c.value));
		EXPECT_EQ(levels, std::vector<int>(kVisBands, 0)) << c.name;
	}
}

TEST(VisAnalysis, NoFftStateReadsAsSilence)
{
	std::vector<float> snapshot(kVisSnapshotSize, 0.5f);
	// Starts at 7 so that the zeros must have been written by the call.
	std::vector<int> levels(kVisBands, 7);
	VisAnalyse(snapshot.data(), nullptr, levels.data());
	EXPECT_EQ(levels, std::vector<int>(kVisBands, 0));
}

TEST(VisAnalysis, FalloffAfterLoudAudio)
{
	std::vector<int> loud(kVisBands, 15), silent(kVisBands, 0);
	std::vector<double> bars(kVisBands, 0.0), peaks(kVisBands, 0.0);
	VisFalloff(loud.data(), bars.data(), peaks.data());
	EXPECT_EQ(bars[0], 15.0);
	EXPECT_EQ(peaks[0], 15.0);

	// A bar drops 2.2 a tick: 15.0, 12.8, and so on to 1.8, where the next step would give -0.4
	// and is held at 0.
	const double expectedBars[] = {12.8, 10.6, 8.4, 6.2, 4.0, 1.8, 0.0, 0.0};
	for (int tick = 1; tick <= 8; tick++) {
		VisFalloff(silent.data(), bars.data(), peaks.data());
		EXPECT_NEAR(bars[0], expectedBars[tick - 1], 1e-9) << "tick " << tick;
		EXPECT_NEAR(peaks[0], 15.0 - 0.2 * tick, 1e-9) << "tick " << tick;
	}
	for (int tick = 9; tick <= 74; tick++)
		VisFalloff(silent.data(), bars.data(), peaks.data());
	// Peaks drop 0.2 a tick, so 74 ticks leave about 0.2 of the 15. Tick 75 may miss 0 by a
	// rounding error, hence one more tick before exactly 0 is expected.
	EXPECT_GT(peaks[0], 0.0);
	VisFalloff(silent.data(), bars.data(), peaks.data());
	VisFalloff(silent.data(), bars.data(), peaks.data());
	EXPECT_EQ(peaks[0], 0.0);
	EXPECT_EQ(bars[0], 0.0);

	// A new level lifts bar and peak at once; a lower one leaves the peak above the bar.
	std::vector<int> levels(kVisBands, 0);
	levels[3] = 9;
	VisFalloff(levels.data(), bars.data(), peaks.data());
	// Level 4 is below where the bar falls to, 9 - 2.2 = 6.8, so the bar goes on falling; the peak
	// is at 9 - 0.2 = 8.8.
	levels[3] = 4;
	VisFalloff(levels.data(), bars.data(), peaks.data());
	EXPECT_NEAR(bars[3], 6.8, 1e-9);
	EXPECT_NEAR(peaks[3], 8.8, 1e-9);
}

TEST(VisAnalysis, ScopeSampling)
{
	struct Case
	{
		float value;
		// The sample times 8, cut towards 0 and held within -4 to 4: 0.3 gives 2.4 and so 2, 0.124
		// gives 0.992 and so 0, and 1.0 gives 8, held at 4.
		int32_t scope;
	} cases[] = {
	    {0.5f, 4},    {-0.5f, -4}, {1.0f, 4},     {-1.0f, -4}, {0.124f, 0},
	    {-0.124f, 0}, {0.125f, 1}, {-0.125f, -1}, {0.3f, 2},   {-0.3f, -2},
	};
	for (const Case& c : cases) {
		std::vector<float> snapshot(kVisSnapshotSize, 0.0f);
		snapshot[6] = c.value;   // the first point
		snapshot[511] = c.value; // the last point
		std::vector<int32_t> scope(kVisScopePoints, 99);
		VisScopeSample(snapshot.data(), scope.data());
		EXPECT_EQ(scope[0], c.scope) << c.value;
		EXPECT_EQ(scope[75], c.scope) << c.value;
		// Points between the ends must not read samples 6 or 511.
		for (int j = 1; j < 75; j++)
			EXPECT_EQ(scope[j], 0) << c.value << " point " << j;
	}
}

TEST(VisAnalysis, UnitPlan)
{
	std::vector<double> bars(kVisBands, 0.0), peaks(kVisBands, 0.0);
	bars[0] = 15.0;
	bars[1] = 0.0;
	bars[2] = 3.9;
	peaks[2] = 5.5;
	peaks[4] = 0.1; // above 0: sits on the bottom row
	uint8_t units[kVisRows][kVisColumns];

	VisPlanUnits(1, bars.data(), peaks.data(), units);
	// Row 0 of units is the top. A full bar runs from 18 in the bottom row down to 3 in the top
	// row.
	for (int r = 0; r < kVisRows; r++)
		EXPECT_EQ(units[15 - r][0], 18 - r) << "full bar row " << r;
	EXPECT_EQ(units[15][1], 18); // level 0 still lights the bottom row
	EXPECT_EQ(units[14][1], 0);
	// Level 3.9 is cut to 3, which is row 15 - 3 = 12 with unit 18 - 3 = 15; the peak of 5.5
	// likewise lands in row 15 - 5 = 10.
	EXPECT_EQ(units[12][2], 15); // bar 3.9 reaches row 3
	EXPECT_EQ(units[11][2], 1);  // grid dot above it
	EXPECT_EQ(units[10][2], 23); // peak in row 5
	EXPECT_EQ(units[15][4], 23);
	for (int r = 0; r < kVisRows; r++)
		EXPECT_EQ(units[r][75], 0) << "column 75 is background, row " << r;

	// In these modes bars and peaks are ignored and only the grid remains, with a dot at even
	// columns of odd rows. Each cell is compared, so leftovers from the plan above would show.
	for (int mode : {0, 2}) {
		VisPlanUnits(mode, bars.data(), peaks.data(), units);
		for (int r = 0; r < kVisRows; r++) {
			for (int c = 0; c < kVisColumns; c++) {
				int expected = (c % 2 == 0 && r % 2 == 1) ? 1 : 0;
				ASSERT_EQ(units[r][c], expected) << "mode " << mode << " " << r << "," << c;
			}
		}
	}
}

TEST(VisAnalysis, ScopePlan)
{
	std::vector<int32_t> scope(kVisScopePoints, 0);
	scope[0] = 2;
	scope[1] = -1;
	scope[2] = -4;
	scope[3] = -4;
	std::vector<VisSegment> segments(kVisScopePoints - 1);
	VisPlanScope(scope.data(), segments.data());
	struct Case
	{
		int j;
		// A value v lies at y = 8 - v, and segment j spans points j and j + 1: values 2 and -1
		// give 6 and 9. The colour is the lower end plus 10, here 19, whichever way the line
		// slopes.
		int32_t yTop, yBottom;
		uint8_t color;
	} cases[] = {{0, 6, 9, 19}, {1, 9, 12, 22}, {2, 12, 12, 22}, {3, 8, 12, 22}, {4, 8, 8, 18}};
	for (const Case& c : cases) {
		EXPECT_EQ(segments[c.j].x0, c.j);
		EXPECT_EQ(segments[c.j].x1, c.j + 1);
		EXPECT_EQ(segments[c.j].yTop, c.yTop) << c.j;
		EXPECT_EQ(segments[c.j].yBottom, c.yBottom) << c.j;
		EXPECT_EQ(segments[c.j].color, c.color) << c.j;
	}
}

} // namespace
