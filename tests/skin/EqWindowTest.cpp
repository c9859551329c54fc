/*
 * Drives the equalizer window with synthetic mouse and key events and checks both the fields of
 * its view and the pixels it draws. The sheet is a pattern from which SheetAt recovers the sheet
 * coordinates behind a window pixel, so a test can state which sprite belongs where. Positions are
 * written in unscaled units and multiplied by the scale, since the suite runs at 1 and 2. Fields
 * are changed under the window's lock and followed by a redraw before any pixels are read.
 */
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Window.h>

#include <cmath>
#include <functional>

#include "EqView.h"
#include "EqWindow.h"
#include "SkinWindowTestSupport.h"

using namespace skintest;
using namespace wf::testing;

namespace {

const BPoint kWindowAt(100, 400);
// Where the curve's ten points lie, in units from the graph's left edge at 87; the last, 109, puts
// the curve's end at 196.
constexpr int32 kBandX[] = {0, 11, 23, 35, 47, 59, 71, 83, 97, 109};

// Left edge of a slider in units: the bands stand 18 apart from 78 on, so band 4 is at 150, and
// the preamp stands apart at 21.
int32 SliderX(int32 slider)
{
	return slider == EqView::kPreamp ? 21 : 78 + 18 * slider;
}

class EqWindowTest : public SkinnedWindowTest<EqWindow>
{
protected:
	void Open(std::map<std::string, Bytes> members = {
	              {"eqmain.bmp", PatternSheet(kEqMainId, 275, 315)}})
	{
		SkinnedWindowTest::Open(kWindowAt, members, false);
	}

	EqView* View() { return fWindow->view; }

	// The window's own thread draws from these fields, so they change only while its lock is held.
	// Setting a field directly redraws nothing, hence the Invalidate, and the wait makes sure the
	// new state is on screen before a test reads pixels.
	void WithView(const std::function<void(EqView*)>& change)
	{
		ASSERT_TRUE(fWindow->Lock());
		change(View());
		View()->Invalidate();
		fWindow->Unlock();
		WaitUntilIdle(fWindow);
	}

	void SetAll(float value)
	{
		WithView([value](EqView* view) {
			view->preamp = value;
			for (float& band : view->bands)
				band = value;
		});
	}

	// A point of a slider's track, relY pixels below its top.
	BPoint OnTrack(int32 slider, float relY) const
	{
		// 7 units in is the middle of the 14-unit slider, and 38 is the track's top. relY is in
		// window pixels and is not scaled here, so callers multiply by the scale themselves where
		// they mean units.
		return BPoint((SliderX(slider) + 7) * Scale(), 38 * Scale() + relY);
	}
	float Value(int32 slider)
	{
		return slider == EqView::kPreamp ? View()->preamp : View()->bands[slider];
	}
};

INSTANTIATE_TEST_SUITE_P(Scales, EqWindowTest, ::testing::Values(1, 2));

TEST(EqView, ThumbOffsetsAndFramesRoundUp)
{
	struct Case
	{
		float value;
		int32 frame, offset1, offset2;
	} cases[] = {
	    {20, 27, 0, 0},       {0, 14, 26, 51}, {-20, 0, 51, 102}, {19.9f, 27, 1, 1},
	    {-19.9f, 1, 51, 102}, {25, 27, 0, 0},  {-30, 0, 52, 104}, // past the ends, held
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(EqView::SliderFrame(c.value), c.frame);
		EXPECT_EQ(EqView::ThumbOffset(c.value, 1), c.offset1);
		EXPECT_EQ(EqView::ThumbOffset(c.value, 2), c.offset2);
	}
}

TEST_P(EqWindowTest, TheFrameButtonsAndBackgroundComeFromTheirSprites)
{
	Open();
	const struct
	{
		BPoint unit;
		SheetPoint source;
	} points[] = {
	    {{5, 50}, {5, 50}},      {{274, 115}, {274, 115}}, // background
	    {{0, 0}, {0, 134}},      {{274, 13}, {274, 147}},  // title bar
	    {{264, 3}, {0, 116}},    {{272, 11}, {8, 124}},    // close button
	    {{254, 3}, {254, 137}},  {{87, 17}, {0, 294}},     // title buttons, graph
	    {{199, 35}, {112, 312}}, {{14, 18}, {10, 119}},    // ON, off
	    {{39, 18}, {35, 119}},   {{71, 29}, {67, 130}},    // AUTO, off
	    {{217, 18}, {224, 164}}, {{260, 29}, {267, 175}},  // PRESETS
	};
	WindowPixels pixels(fWindow);
	const int s = Scale();
	for (const auto& point : points) {
		SCOPED_TRACE(testing::Message() << point.unit.x << ", " << point.unit.y);
		EXPECT_EQ(pixels.SheetAt(point.unit.x * s, point.unit.y * s, kEqMainId), point.source);
		// The opposite corner of the unit's block of s x s pixels, which must come from the same
		// sheet pixel.
		EXPECT_EQ(pixels.SheetAt(point.unit.x * s + s - 1, point.unit.y * s + s - 1, kEqMainId),
		          point.source);
	}
	WithView([](EqView* view) {
		view->on = true;
		view->autoMode = true;
	});
	WindowPixels lit(fWindow);
	// The lit buttons sit 59 columns to the right of the unlit ones in the sheet: 10 becomes 69
	// and 35 becomes 94.
	EXPECT_EQ(lit.SheetAt(14 * s, 18 * s, kEqMainId), (SheetPoint{69, 119}));
	EXPECT_EQ(lit.SheetAt(39 * s, 18 * s, kEqMainId), (SheetPoint{94, 119}));
}

TEST_P(EqWindowTest, EachSliderShowsTheFrameAndThumbOfItsValue)
{
	Open();
	const int s = Scale();
	for (auto [value, frame] : {std::pair{-20.0f, 0}, {0.0f, 14}, {20.0f, 27}}) {
		SCOPED_TRACE(value);
		SetAll(value);
		WindowPixels pixels(fWindow);
		const int32 offset = EqView::ThumbOffset(value, s);
		// The slider backgrounds lie 14 to a row, 15 columns apart, with the second row starting
		// at 229. Frame 14 is therefore at (13, 229) and frame 27 at (208, 229).
		const SheetPoint background = {13 + 15 * (frame % 14), frame <= 13 ? 164 : 229};
		// The loop relies on kPreamp coming right before band 0.
		for (int32 slider = EqView::kPreamp; slider < EqView::kBands; slider++) {
			SCOPED_TRACE(slider);
			const int32 x = SliderX(slider) * s, top = 38 * s;
			// The thumb is 11 units wide and starts one unit in, so the track's corner columns
			// show the background whatever the value.
			EXPECT_EQ(pixels.SheetAt(x, top, kEqMainId), background);
			EXPECT_EQ(pixels.SheetAt(x + 14 * s - 1, top + 63 * s - 1, kEqMainId),
			          (SheetPoint{background.x + 13, background.y + 62}));
			EXPECT_EQ(pixels.SheetAt(x + s, top + offset, kEqMainId), (SheetPoint{0, 164}));
			EXPECT_EQ(pixels.SheetAt(x + 12 * s - 1, top + offset + 11 * s - 1, kEqMainId),
			          (SheetPoint{10, 174}));
			if (offset > 0) {
				// At scale 2 a thumb one pixel too high would still show its first sheet row at
				// the offset, so the pixel above has to differ as well.
				EXPECT_NE(pixels.SheetAt(x + s, top + offset - 1, kEqMainId), (SheetPoint{0, 164}));
			}
		}
	}
}

TEST_P(EqWindowTest, TheCurveTakesItsColourFromTheSheetsColumn)
{
	Open();
	const int s = Scale();
	// Flat at 0: one line 9 units below the graph's top, coloured from row 9 of the column.
	SetAll(0);
	WindowPixels flat(fWindow);
	for (int32 x = 87 * s; x <= 196 * s; x++)
		ASSERT_EQ(flat.SheetAt(x, 26 * s, kEqMainId), (SheetPoint{115, 303})) << x;
	EXPECT_EQ(flat.SheetAt(100 * s, 26 * s - 1, kEqMainId), (SheetPoint{13, 302}));
	// The line is one window pixel thick at both scales. At scale 2 the pixel below it still
	// belongs to unit 26, so the graph's background shows row 303 there and not 304.
	EXPECT_EQ(flat.SheetAt(100 * s, 26 * s + 1, kEqMainId),
	          s == 1 ? (SheetPoint{13, 304}) : (SheetPoint{13, 303}));

	// Flat at the top: row 0 of the column.
	SetAll(20);
	EXPECT_EQ(WindowPixels(fWindow).SheetAt(150 * s, 17 * s, kEqMainId), (SheetPoint{115, 294}));
	SetAll(0);

	// From the top to the middle: rows 0 and 9 average to 4.5, which rounds to row 5.
	WithView([](EqView* view) { view->bands[0] = 20; });
	EXPECT_EQ(WindowPixels(fWindow).SheetAt(87 * s, 17 * s, kEqMainId), (SheetPoint{115, 299}));

	// Alternating ends: each segment from the top row to the bottom one, coloured from row 9.
	WithView([](EqView* view) {
		for (int32 i = 0; i < EqView::kBands; i++)
			view->bands[i] = i % 2 == 0 ? 20 : -20;
		view->preamp = 20; // not part of the curve
	});
	WindowPixels alternating(fWindow);
	for (int32 i = 0; i < EqView::kBands; i++) {
		SCOPED_TRACE(i);
		// +20 lies on the graph's top row, 17, and -20 on its bottom row, 18 units lower. The mean
		// of rows 0 and 18 is 9, which gives the colour at 294 + 9 = 303.
		const int32 y = i % 2 == 0 ? 17 : 35;
		EXPECT_EQ(alternating.SheetAt((87 + kBandX[i]) * s, y * s, kEqMainId),
		          (SheetPoint{115, 303}));
	}
}

TEST_P(EqWindowTest, ASheetThatIsNot32BitGetsTheFixedGreenCurve)
{
	Open();
	const int s = Scale();
	// The view draws from this bitmap, so the lock has to cover the moment between the delete and
	// the new pointer.
	ASSERT_TRUE(fWindow->Lock());
	delete fSkin->sheets["eqmain.bmp"];
	fSkin->sheets["eqmain.bmp"] = new BBitmap(BRect(0, 0, 275 * s - 1, 315 * s - 1), B_RGB16);
	View()->Invalidate();
	fWindow->Unlock();
	WindowPixels pixels(fWindow);
	// The bands are still at 0, so both ends of the curve lie on row 26.
	EXPECT_EQ(pixels.At(87 * s, 26 * s), 0x64b464u);
	EXPECT_EQ(pixels.At(196 * s, 26 * s), 0x64b464u);
}

TEST_P(EqWindowTest, WithoutItsSheetTheWindowIsFlatAndItsAreasStillWork)
{
	Open({{"pledit.txt", Text(TestPledit())}});
	WindowPixels pixels(fWindow);
	const int s = Scale();
	// (150, 26) is where a flat curve would run, so the flat colour there shows that no curve is
	// drawn without the sheet.
	for (auto [x, y] : {std::pair{0, 0}, {14, 18}, {150, 26}, {274, 115}})
		EXPECT_EQ(pixels.At(x * s, y * s), 0x141428u);
	Click(fWindow, Unit(20, 22));
	EXPECT_TRUE(View()->on);
	// A press within the top 6 units of the track means the highest value, 20.
	Click(fWindow, OnTrack(4, 3 * s));
	EXPECT_EQ(View()->bands[4], 20);
}

TEST_P(EqWindowTest, ASmallSheetIsCutAtItsEdges)
{
	Open({{"eqmain.bmp", PatternSheet(kEqMainId, 100, 100)}});
	SetAll(0);
	WindowPixels pixels(fWindow);
	const int s = Scale();
	EXPECT_EQ(pixels.SheetAt(5 * s, 50 * s, kEqMainId), (SheetPoint{5, 50}));
	// Band 1's slider covers this point, but its sprites start at row 164, beyond a sheet of 100
	// rows, so the background stays visible.
	EXPECT_EQ(pixels.SheetAt(99 * s, 99 * s, kEqMainId), (SheetPoint{99, 99}));
	// The colour column lies beyond the sheet: its last pixel is taken.
	EXPECT_EQ(pixels.SheetAt(100 * s, 26 * s, kEqMainId), (SheetPoint{99, 99}));
	// Beyond the sheet the window is flat.
	for (auto [x, y] : {std::pair{150, 5}, {200, 110}, {274, 115}})
		EXPECT_EQ(pixels.At(x * s, y * s), 0x141428u);
}

TEST_P(EqWindowTest, ASliderPressJumpsTheThumbUnlessItLandsOnIt)
{
	Open();
	const int s = Scale();
	const float o0 = EqView::ThumbOffset(0, s);
	// The value for a thumb n pixels below the track's top: 20 at n = 0, falling by 40 over the 51
	// units of travel to -20.
	auto valueAt = [s](float n) { return 20 - 40 * n / (51 * s); };
	struct Case
	{
		const char* what;
		int32 slider;
		float start, relY, value;
	} cases[] = {
	    // On the thumb's top edge counts as beside it: the point 6 units in goes under the
	    // pointer.
	    {"the thumb's top edge", 3, 0, o0, valueAt(o0 - 6 * s)},
	    {"on the thumb", 3, 0, o0 + 1, 0},
	    {"below the thumb", EqView::kPreamp, 20, 30.0f * s, valueAt(24 * s)},
	    {"the top 6 units", 9, -20, 3.0f * s, 20},
	    {"the track's bottom", 0, 20, 62.0f * s, -20},
	};
	// A press beside the thumb puts the point 6 units below the thumb's top under the pointer. At
	// 30 units the thumb goes to 24, which is 20 - 40 * 24 / 51, about 1.18. At 3 units it would
	// go above the track and at 62 past -20, so both are held at the ends.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		SetAll(c.start);
		MouseDown(fWindow, OnTrack(c.slider, c.relY));
		EXPECT_FLOAT_EQ(Value(c.slider), c.value);
		EXPECT_EQ(View()->activeSlider, c.slider);
		EXPECT_TRUE(View()->sliderDragging);
		// Held, the thumb is drawn pressed.
		const int32 offset = EqView::ThumbOffset(c.value, s);
		// The pressed thumb is the sprite 12 rows below the released one in the sheet.
		EXPECT_EQ(
		    WindowPixels(fWindow).SheetAt((SliderX(c.slider) + 1) * s, 38 * s + offset, kEqMainId),
		    (SheetPoint{0, 176}));
		MouseUp(fWindow, OnTrack(c.slider, c.relY));
		EXPECT_EQ(View()->activeSlider, EqView::kNoSlider);
		EXPECT_FALSE(View()->sliderDragging);
		EXPECT_EQ(
		    WindowPixels(fWindow).SheetAt((SliderX(c.slider) + 1) * s, 38 * s + offset, kEqMainId),
		    (SheetPoint{0, 164}));
	}
}

TEST_P(EqWindowTest, DraggingASliderFollowsThePointerAndStopsAtTheEnds)
{
	Open();
	const int s = Scale();
	SetAll(0);
	const float o = EqView::ThumbOffset(0, s);
	// One pixel below the thumb's top edge is already on the thumb, so this press takes hold of it
	// without a jump.
	const BPoint press = OnTrack(5, o + 1);
	MouseDown(fWindow, press);
	MouseMoved(fWindow, press + BPoint(0, 10), B_PRIMARY_MOUSE_BUTTON);
	// The grip of one pixel is kept, so the thumb's top is at o + 10 and not o + 11. At scale 1
	// that is 36, a value of about -8.24.
	EXPECT_FLOAT_EQ(View()->bands[5], 20 - 40 * (o + 10) / (51 * s));
	MouseMoved(fWindow, press + BPoint(0, 500), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(View()->bands[5], -20); // below the track's end
	MouseMoved(fWindow, press - BPoint(0, 500), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(View()->bands[5], 20);
	// Sideways onto another slider: still this one, and nothing after the release.
	MouseMoved(fWindow, OnTrack(6, 40), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, OnTrack(6, 40));
	EXPECT_EQ(View()->bands[6], 0);
	// The pointer at 40 less the grip of 1 leaves the thumb at 39 pixels.
	EXPECT_FLOAT_EQ(View()->bands[5], 20 - 40 * 39.0f / (51 * s));
	// A move with no button held must leave the released slider alone.
	MouseMoved(fWindow, press);
	EXPECT_FLOAT_EQ(View()->bands[5], 20 - 40 * 39.0f / (51 * s));
}

TEST_P(EqWindowTest, OnAndAutoToggleAndPresetsAndTheGapsDoNothing)
{
	Open();
	// The odd number of clicks leaves both switches on, which the checks after the loop rely on.
	for (bool expected : {true, false, true}) {
		Click(fWindow, Unit(20, 22));
		EXPECT_EQ(View()->on, expected);
		Click(fWindow, Unit(60, 22));
		EXPECT_EQ(View()->autoMode, expected);
	}
	SetAll(5);
	// The PRESETS button, the gap between bands 0 and 1, the gap between the preamp and band 0,
	// and a point below the tracks, which end at 101.
	for (BPoint unit : {BPoint(230, 22), BPoint(93, 60), BPoint(50, 60), BPoint(150, 110)}) {
		SCOPED_TRACE(unit.x);
		Click(fWindow, Unit(unit.x, unit.y));
		EXPECT_TRUE(View()->on);
		EXPECT_TRUE(View()->autoMode);
		EXPECT_EQ(View()->preamp, 5);
		for (float band : View()->bands)
			EXPECT_EQ(band, 5);
		EXPECT_EQ(View()->activeSlider, EqView::kNoSlider);
	}
	// Draining first lets a message still on its way arrive, so an empty list really means that
	// none was sent.
	fSink->Drain();
	EXPECT_TRUE(fSink->Messages().empty()) << "the values reach nobody";
}

TEST_P(EqWindowTest, TheCloseButtonHidesTheWindowAndTheValuesStay)
{
	Open();
	SetAll(-7);
	// The press alone hides the window; the release that follows only completes the click.
	MouseDown(fWindow, Unit(268, 7));
	EXPECT_TRUE(fWindow->IsHidden());
	MouseUp(fWindow, Unit(268, 7));
	fWindow->Show();
	WaitUntilIdle(fWindow);
	EXPECT_EQ(View()->bands[9], -7);
	// A close request hides the window instead of destroying it, so the pointer stays valid for
	// the check below.
	RequestClose(fWindow);
	WaitUntilIdle(fWindow);
	EXPECT_TRUE(fWindow->IsHidden());
}

TEST_P(EqWindowTest, TheTitleStripOpensTheSkinMenuOrDragsTheWindow)
{
	Open();
	MouseDown(fWindow, Unit(120, 7), B_SECONDARY_MOUSE_BUTTON);
	BWindow* menu = WaitForWindow("eqMenu");
	ASSERT_NE(menu, nullptr);
	// The menu opens at the close button's column, just under the 14-unit title bar.
	EXPECT_EQ(menu->Frame().LeftTop(), kWindowAt + Unit(264, 14));
	MouseUp(fWindow, Unit(120, 7));
	// The secondary button opens the menu and must not start a drag as well.
	EXPECT_FALSE(View()->dragging);
	for (int i = 0; i < 3; i++)
		KeyPress(menu, B_DOWN_ARROW); // over the separator to "Double Size (2×)"
	KeyPress(menu, B_ENTER);
	EXPECT_TRUE(WaitUntilGone(menu));
	ASSERT_TRUE(fSink->WaitForCount(1));
	EXPECT_EQ(fSink->Messages()[0].what, uint32('Sk2x'));

	// The window moves under the pointer while dragged, so the grab point is kept in screen
	// coordinates and converted to the window's own for each event.
	const BPoint grab = kWindowAt + Unit(120, 7);
	MouseDown(fWindow, Unit(120, 7));
	EXPECT_TRUE(View()->dragging);
	MouseMoved(fWindow, InWindow(fWindow, grab + BPoint(40, -30)), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(fWindow->Frame().LeftTop(), kWindowAt + BPoint(40, -30));
	MouseUp(fWindow, InWindow(fWindow, grab + BPoint(40, -30)));
	EXPECT_FALSE(View()->dragging);
}

TEST_P(EqWindowTest, ReloadingTheSkinKeepsTheValues)
{
	Open();
	WithView([](EqView* view) {
		view->bands[2] = 12;
		view->preamp = -3;
		view->on = true;
	});
	// Switches to the scale not under test: 1 becomes 2 and 2 becomes 1.
	const int other = 3 - Scale();
	// The window draws from the skin's sheets, so its lock is held while they are rescaled.
	ASSERT_TRUE(fWindow->Lock());
	fSkin->SetScale(other, false);
	fWindow->Unlock();
	fWindow->ReloadSkin(fSkin.get(), other);
	WaitUntilIdle(fWindow);
	EXPECT_EQ(fWindow->Frame(), BRect(100, 400, 100 + 275 * other - 1, 400 + 116 * other - 1));
	EXPECT_EQ(View()->scale, other);
	EXPECT_EQ(View()->bands[2], 12);
	EXPECT_EQ(View()->preamp, -3);
	EXPECT_TRUE(View()->on);
	WindowPixels pixels(fWindow);
	EXPECT_EQ(pixels.SheetAt(275 * other - 1, 116 * other - 1, kEqMainId), (SheetPoint{274, 115}));
	// The lit ON sprite at the new scale shows that the kept value is drawn too, not just stored.
	EXPECT_EQ(pixels.SheetAt(14 * other, 18 * other, kEqMainId), (SheetPoint{69, 119}));
}

} // namespace
