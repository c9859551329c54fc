// The analyser view in a window of its own on the headless server, fed through the real
// audio buffer: a sine at a bin's frequency lights its band to the top at both scales,
// silence lets bars and peaks sink tick by tick, the oscilloscope draws a known snapshot,
// clicks cycle the modes, a tick allocates nothing once running, a failed FFT allocation
// leaves the floor, and a window may close while its runner ticks.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <MessageRunner.h>
#include <Window.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "AudioBuf.h"
#include "WinampSkin.h"
#include "WinampVis.h"
#include "WindowTesting.h"
#include "fft.h"

using namespace wf::testing;

namespace {

// Plays pcm (mono) as if the first `played` frames had been played.
void Play(const std::vector<int16_t>& pcm, uint64_t played)
{
	gAudio.Publish(std::vector<int16_t>(pcm), 44100, 1);
	std::lock_guard<std::mutex> hold(gAudio.lock);
	gAudio.readPos = played;
}

void Silence()
{
	gAudio.active = false;
}

std::vector<int16_t> Sine(int bin)
{
	std::vector<int16_t> pcm(kFftSize);
	for (int n = 0; n < kFftSize; n++)
		pcm[n] = int16_t(std::lround(32767 * std::sin(2 * M_PI * bin * n / kFftSize)));
	return pcm;
}

// The band that shows FFT output bin k (bins[k - 1]).
int BandOf(int k)
{
	int band = 0;
	while (kXscaleLong[band + 1] <= k - 1)
		band++;
	return band;
}

// Counts its drawings.
class CountingVis : public WinampVis
{
public:
	using WinampVis::WinampVis;

	void Draw(BRect updateRect) override
	{
		draws++;
		WinampVis::Draw(updateRect);
	}

	int draws = 0;
};

class WinampVisTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
	}

	void SetUp() override
	{
		// 24 colours that are all different.
		for (int i = 0; i < kSkinVisColors; i++) {
			fSkin.visRed[i] = uint8(10 * i);
			fSkin.visGreen[i] = uint8(250 - 10 * i);
			fSkin.visBlue[i] = uint8(100 + i);
		}
	}

	void TearDown() override
	{
		Close();
		Silence();
	}

	// A window holding only the view; with manual, its runner is stopped so the test ticks.
	void Open(int scale, bool manual = true)
	{
		fScale = scale;
		fWindow = new BWindow(BRect(200, 200, 200 + 76 * scale - 1, 200 + 16 * scale - 1), "vis",
		                      B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
		fVis = new CountingVis(BRect(0, 0, 76 * scale - 1, 16 * scale - 1), &fSkin, scale);
		fWindow->AddChild(fVis);
		fWindow->Show();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		if (manual) {
			ASSERT_TRUE(fWindow->Lock());
			delete fVis->runner;
			fVis->runner = nullptr;
			fWindow->Unlock();
			WaitUntilIdle(fWindow); // a tick posted meanwhile is handled
		}
	}

	void Close()
	{
		if (fWindow == nullptr)
			return;
		if (fWindow->Lock())
			fWindow->Quit();
		EXPECT_TRUE(WaitUntilGone(fWindow));
		fWindow = nullptr;
	}

	void Tick(int times = 1)
	{
		ASSERT_TRUE(fWindow->Lock());
		for (int i = 0; i < times; i++)
			fVis->Tick();
		fWindow->Unlock();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	uint32_t Color(int index) const
	{
		return uint32_t(fSkin.visRed[index]) << 16 | uint32_t(fSkin.visGreen[index]) << 8 |
		       fSkin.visBlue[index];
	}

	// The colour index of every unit (row 0 at the top), or -1 where a unit is not one
	// colour throughout or no analyser colour at all.
	std::vector<std::vector<int>> Units()
	{
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(fWindow, &width, &height);
		std::vector<std::vector<int>> units(16, std::vector<int>(76, -1));
		for (int row = 0; row < 16; row++) {
			for (int column = 0; column < 76; column++) {
				uint32_t first = pixels[size_t(row * fScale) * width + column * fScale] & 0xffffff;
				bool uniform = true;
				for (int dy = 0; dy < fScale; dy++)
					for (int dx = 0; dx < fScale; dx++)
						uniform &=
						    (pixels[size_t(row * fScale + dy) * width + column * fScale + dx] &
						     0xffffff) == first;
				for (int i = 0; i < kSkinVisColors && uniform; i++) {
					if (Color(i) == first) {
						units[row][column] = i;
						break;
					}
				}
			}
		}
		return units;
	}

	static int Grid(int row, int column) { return column % 2 == 0 && row % 2 == 1 ? 1 : 0; }

	// A column of the analyser: a bar `height` levels high (rows counted from the bottom,
	// row r in colour 18 - r), a peak mark in `peak` row or none (-1), the grid above.
	static void ExpectColumn(const std::vector<std::vector<int>>& units, int column, int height,
	                         int peak)
	{
		for (int r = 0; r < 16; r++) {
			int row = 15 - r;
			int expected = r == peak ? 23 : r <= height ? 18 - r : Grid(row, column);
			EXPECT_EQ(units[row][column], expected) << "column " << column << " level " << r;
		}
	}

	int Draws()
	{
		EXPECT_TRUE(fWindow->Lock());
		int draws = static_cast<CountingVis*>(fVis)->draws;
		fWindow->Unlock();
		return draws;
	}

	WinampSkin fSkin;
	BWindow* fWindow = nullptr;
	WinampVis* fVis = nullptr;
	int fScale = 1;
};

TEST_F(WinampVisTest, ASineAtABinLightsItsBandToTheTopAtBothScales)
{
	for (int scale : {1, 2}) {
		Open(scale);
		for (int k : {1, 7, 58, 60, 120, 183}) {
			SCOPED_TRACE(testing::Message() << "scale " << scale << " bin " << k);
			ASSERT_TRUE(fWindow->Lock());
			std::fill(fVis->bars, fVis->bars + kVisBands, 0.0);
			std::fill(fVis->peaks, fVis->peaks + kVisBands, 0.0);
			fWindow->Unlock();
			Play(Sine(k), kFftSize);
			Tick();
			std::vector<std::vector<int>> units = Units();
			const int band = BandOf(k);
			for (int column = 0; column < 75; column++) {
				if (column == band)
					ExpectColumn(units, column, 15, 15);
				else
					ExpectColumn(units, column, 0, -1);
			}
			for (int row = 0; row < 16; row++)
				EXPECT_EQ(units[row][75], Grid(row, 75)) << "the last column is grid alone";
		}
		Close();
	}
}

TEST_F(WinampVisTest, SilenceAfterLoudAudioSinksTickByTick)
{
	Open(1);
	const int k = 20, band = BandOf(k);
	Play(Sine(k), kFftSize);
	Tick();
	Silence();
	// What the falloff gives, tick after tick, in the view's own double arithmetic.
	double bar = 15, peak = 15;
	for (int tick = 1; tick <= 80; tick++) {
		SCOPED_TRACE(tick);
		Tick();
		bar = std::max(0.0, bar - 2.2);
		peak = std::max(0.0, peak - 0.2);
		std::vector<std::vector<int>> units = Units();
		ExpectColumn(units, band, int(bar), peak > 0 ? int(peak) : -1);
		if (tick == 6) {
			EXPECT_EQ(int(bar), 1);
		} else if (tick == 7) {
			EXPECT_EQ(bar, 0.0) << "the bar reaches its floor on the 7th tick";
		}
	}
	EXPECT_EQ(peak, 0.0) << "the peak mark is gone after about 75 ticks";
}

TEST_F(WinampVisTest, TicksThatChangeNothingOnTheScreenDrawNothing)
{
	Open(1);
	Play(Sine(20), kFftSize);
	Tick();
	Silence();
	Tick(80); // the bar and its peak mark sink to the floor
	int draws = Draws();
	Tick(10);
	EXPECT_EQ(Draws(), draws);
	Play(Sine(20), kFftSize);
	Tick();
	EXPECT_EQ(Draws(), draws + 1);
	ExpectColumn(Units(), BandOf(20), 15, 15);

	// The same trace twice is drawn once.
	MouseDown(fWindow, BPoint(10, 5));
	MouseUp(fWindow, BPoint(10, 5));
	ASSERT_EQ(fVis->mode, 2);
	Tick();
	draws = Draws();
	Tick();
	EXPECT_EQ(Draws(), draws);
}

TEST_F(WinampVisTest, TheOscilloscopeDrawsAKnownSnapshotAndThenLiesFlat)
{
	for (int scale : {1, 2}) {
		SCOPED_TRACE(scale);
		Open(scale);
		MouseDown(fWindow, BPoint(10, 5));
		MouseUp(fWindow, BPoint(10, 5));
		ASSERT_EQ(fVis->mode, 2);
		// Points 0 and 1 sample frames 6 and 13: 0.375 gives 3, -0.25 gives -2; the rest 0.
		std::vector<int16_t> pcm(kFftSize, 0);
		pcm[6] = int16_t(0.375 * 32768);
		pcm[13] = int16_t(-0.25 * 32768);
		Play(pcm, kFftSize);
		Tick();
		std::vector<std::vector<int>> units = Units();
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(fWindow, &width, &height);
		auto at = [&](int x, int y) { return pixels[size_t(y) * width + x] & 0xffffff; };
		// Segment 0 runs from (0, 5) to (1, 10) units, segment 1 from (1, 8) to (2, 10),
		// both in colour 20; the flat rest lies on row 8 in colour 18.
		EXPECT_EQ(at(0, 5 * scale), Color(20));
		EXPECT_EQ(at(scale, 10 * scale), Color(20));
		EXPECT_EQ(at(scale, 8 * scale), Color(20));
		EXPECT_EQ(at(2 * scale, 10 * scale), Color(20));
		for (int y = 5 * scale; y <= 10 * scale; y++) {
			bool lit = false;
			for (int x = 0; x <= 2 * scale; x++)
				lit |= at(x, y) == Color(20);
			EXPECT_TRUE(lit) << "row " << y;
		}
		for (int x = 2 * scale + 1; x <= 75 * scale; x++)
			EXPECT_EQ(at(x, 8 * scale), Color(18)) << "x " << x;
		EXPECT_NE(at(10 * scale, 4 * scale), Color(18));
		// Drawn again without a tick: flat.
		ASSERT_TRUE(fWindow->Lock());
		fVis->Invalidate();
		fWindow->Unlock();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		pixels = ReadPixels(fWindow, &width, &height);
		for (int x = 0; x <= 75 * scale; x++)
			EXPECT_EQ(at(x, 8 * scale), Color(18)) << "x " << x;
		EXPECT_EQ(at(0, 5 * scale), Color(Grid(5, 0)));
		// A full-scale swing is held to 4 each way.
		std::vector<int16_t> square(kFftSize);
		for (int n = 0; n < kFftSize; n++)
			square[n] = n < 256 ? 32767 : -32768;
		Play(square, kFftSize);
		Tick();
		pixels = ReadPixels(fWindow, &width, &height);
		EXPECT_EQ(at(10 * scale, 4 * scale), Color(22));
		EXPECT_EQ(at(60 * scale, 12 * scale), Color(22));
		Close();
	}
}

TEST_F(WinampVisTest, ClicksCycleTheModesAndThreeComeBackToAClearedAnalyser)
{
	Open(2);
	Play(Sine(30), kFftSize);
	Tick();
	EXPECT_GT(fVis->bars[BandOf(30)], 0);
	const int expected[] = {2, 0, 1};
	for (int mode : expected) {
		Click(fWindow, BPoint(30, 10));
		EXPECT_EQ(fVis->mode, mode);
		if (mode == 0) {
			// Off: ticks compute nothing and the grid alone is drawn.
			BMessenger(fVis).SendMessage(kMsgVisTick);
			ASSERT_TRUE(WaitUntilIdle(fWindow));
			std::vector<std::vector<int>> units = Units();
			for (int row = 0; row < 16; row++)
				for (int column = 0; column < 76; column++)
					ASSERT_EQ(units[row][column], Grid(row, column));
		}
	}
	for (int i = 0; i < kVisBands; i++) {
		EXPECT_EQ(fVis->bars[i], 0.0);
		EXPECT_EQ(fVis->peaks[i], 0.0);
	}
	for (int j = 0; j < kVisScopePoints; j++)
		EXPECT_EQ(fVis->scope[j], 0);
}

TEST_F(WinampVisTest, ATickAndItsDrawingAllocateNothingOnceRunning)
{
	Open(2);
	Play(Sine(12), kFftSize);
	for (int mode : {1, 2}) {
		SCOPED_TRACE(mode);
		ASSERT_TRUE(fWindow->Lock());
		fVis->mode = mode;
		// The drawing as the update pass runs it, without the hand-over to the screen,
		// which is the display server's.
		for (int i = 0; i < 3; i++) {
			fVis->Tick();
			fVis->Draw(fVis->Bounds());
		}
		uint64_t before = ThreadAllocations();
		for (int i = 0; i < 20; i++) {
			fVis->Tick();
			fVis->Draw(fVis->Bounds());
		}
		EXPECT_EQ(ThreadAllocations() - before, 0u);
		fWindow->Unlock();
	}
}

TEST_F(WinampVisTest, WithoutAnFftStateTheBarsStayAtTheirFloorUntilOneCanBeMade)
{
	Open(1);
	Play(Sine(25), kFftSize);
	ASSERT_TRUE(fWindow->Lock());
	ASSERT_EQ(fVis->fft, nullptr) << "made on the first analyser tick";
	FailThreadAllocationsOfSize(sizeof(fft_state));
	fVis->Tick();
	fVis->Tick();
	FailThreadAllocationsOfSize(0);
	EXPECT_EQ(fVis->fft, nullptr);
	fWindow->Unlock();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	std::vector<std::vector<int>> units = Units();
	for (int column = 0; column < 75; column++)
		ExpectColumn(units, column, 0, -1);

	Tick();
	EXPECT_NE(fVis->fft, nullptr);
	ExpectColumn(Units(), BandOf(25), 15, 15);
}

TEST_F(WinampVisTest, AScaleOrColourChangeRedrawsTheGridForIt)
{
	Open(1);
	Play(Sine(9), kFftSize);
	Tick();
	// As the main player lays its analyser out for double size, then a new skin's colours.
	ASSERT_TRUE(fWindow->Lock());
	fWindow->ResizeTo(76 * 2 - 1, 16 * 2 - 1);
	fVis->ResizeTo(76 * 2 - 1, 16 * 2 - 1);
	fVis->scale = fScale = 2;
	fVis->Invalidate();
	fWindow->Unlock();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		std::vector<std::vector<int>> units = Units();
		for (int column = 0; column < 75; column++)
			ExpectColumn(units, column, column == BandOf(9) ? 15 : 0,
			             column == BandOf(9) ? 15 : -1);
		ASSERT_TRUE(fWindow->Lock());
		fSkin.visGreen[kVisBackground] = 77;
		fVis->Invalidate();
		fWindow->Unlock();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}
}

TEST_F(WinampVisTest, WithoutTheGridsPictureTheSameIsPaintedUnitByUnit)
{
	Open(2);
	Play(Sine(25), kFftSize);
	Tick();
	// A new dot colour makes the view draw its grid's picture again, which cannot be made.
	ASSERT_TRUE(fWindow->Lock());
	fSkin.visRed[kVisGridDot] = 200;
	FailThreadAllocationsOfSize(sizeof(BBitmap));
	fVis->Draw(fVis->Bounds());
	FailThreadAllocationsOfSize(0);
	fWindow->Unlock();
	std::vector<std::vector<int>> units = Units();
	for (int column = 0; column < 75; column++)
		ExpectColumn(units, column, column == BandOf(25) ? 15 : 0, column == BandOf(25) ? 15 : -1);
}

TEST_F(WinampVisTest, AWindowMayCloseWhileItsRunnerTicks)
{
	Play(Sine(40), 0);
	for (int round = 0; round < 5; round++) {
		Open(1 + round % 2, false);
		// Playing on: the runner's ticks read the advancing buffer meanwhile.
		for (int step = 0; step < 4; step++) {
			{
				std::lock_guard<std::mutex> hold(gAudio.lock);
				gAudio.readPos = std::min<uint64_t>(gAudio.readPos + 128, gAudio.pcm.size());
			}
			snooze(10000);
		}
		Close();
	}
	EXPECT_EQ(fWindow, nullptr);
}

} // namespace
