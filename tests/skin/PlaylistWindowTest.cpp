/*
 * Drives the playlist window and the station list inside it with synthetic events, then checks the
 * list's fields, the window's pixels and the messages that reach the sink. The frame and scroll
 * thumb are checked against a pattern sheet whose pixels reveal their own coordinates, while the
 * rows are checked by colour or against a reference view. Changes to the list are made under the
 * window's lock, and the tests wait for the redraw before reading pixels. Units are unscaled
 * window positions, as the suite runs at scales 1 and 2.
 */
#include <gtest/gtest.h>

#include <Font.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <functional>
#include <set>

#include "ClockTesting.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinListView.h"
#include "SkinWindowTestSupport.h"

using namespace skintest;
using namespace wf::testing;

namespace {

const BPoint kWindowAt(100, 100);

// Numbers the names from 1 while the rows count from 0, so row 0 is "Station 1".
std::vector<std::string> Names(int32 count)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < count; i++)
		names.push_back("Station " + std::to_string(i + 1));
	return names;
}

class PlaylistWindowTest : public SkinnedWindowTest<PlaylistWindow>
{
protected:
	void
	Open(std::map<std::string, Bytes> members = {{"pledit.bmp", PatternSheet(kPleditId, 280, 186)},
	                                             {"pledit.txt", Text(TestPledit())}},
	     bool smooth = false)
	{
		SkinnedWindowTest::Open(kWindowAt, members, smooth);
	}

	// Runs change on the list under the window's lock, as the main window does.
	void WithList(const std::function<void(SkinListView*)>& change)
	{
		// Rows and selection are also used by the window's thread for drawing and input, so they
		// may not change without its lock. The lock is released before the wait, because the
		// window needs it to draw.
		ASSERT_TRUE(fWindow->Lock());
		change(fWindow->view->list);
		fWindow->Unlock();
		WaitUntilIdle(fWindow);
	}

	SkinListView* List() { return fWindow->view->list; }

	// The middle of row slot k of the list, in window pixels.
	BPoint Row(int32 k) { return Unit(100, 20) + BPoint(0, (k + 0.5f) * List()->rowHeight); }

	// What the window has sent so far, once it has all arrived.
	std::vector<BMessage> Sent()
	{
		// Messages arrive asynchronously and pile up over a whole test, so callers compare the
		// count with an earlier one or expect the total.
		fSink->Drain();
		return fSink->Messages();
	}
};

INSTANTIATE_TEST_SUITE_P(Scales, PlaylistWindowTest, ::testing::Values(1, 2));

// Ties a window position to the sheet pixel that must show there; both are in units, and the test
// scales only the first.
struct FramePoint
{
	BPoint unit;       // in the window
	SheetPoint source; // in the sheet
};

TEST_P(PlaylistWindowTest, TheFrameIsDrawnFromItsSprites)
{
	Open();
	const int32 visible = List()->VisibleRows();
	ASSERT_GT(visible, 0);
	// Ten rows more than fit make the list scrollable, which the thumb needs in order to be drawn
	// at all.
	WithList([&](SkinListView* list) { list->SetRows(Names(visible + 10)); });

	// The points sit at the edges of the sprites and of their repeats. The fillers are 25 columns
	// wide from column 25 on, so column 87 is column 12 of the third one, 127 + 12 = 139 in the
	// sheet. The sides repeat every 29 rows, so row 49 starts again at sheet row 42.
	const FramePoint frame[] = {
	    {{0, 0}, {0, 0}},         {{24, 19}, {24, 19}},
	    {{25, 0}, {127, 0}}, // corner, filler 1
	    {{49, 19}, {151, 19}},    {{87, 0}, {139, 0}},
	    {{88, 0}, {26, 0}}, // title over fillers
	    {{187, 19}, {125, 19}},   {{188, 0}, {140, 0}},
	    {{249, 0}, {151, 0}},     {{250, 0}, {153, 0}},
	    {{264, 3}, {167, 3}},     {{274, 19}, {177, 19}}, // right corner
	    {{0, 20}, {0, 42}},       {{11, 48}, {11, 70}},
	    {{0, 49}, {0, 42}}, // left side
	    {{11, 77}, {11, 70}},     {{255, 20}, {31, 42}},
	    {{259, 48}, {35, 70}}, // right side
	    {{268, 49}, {44, 42}},    {{274, 77}, {50, 70}},
	    {{260, 38}, {36, 60}},    {{260, 20}, {52, 53}},
	    {{267, 37}, {59, 70}}, // the thumb at 20
	    {{0, 78}, {0, 72}},       {{124, 115}, {124, 109}},
	    {{125, 78}, {126, 72}}, // bottom
	    {{274, 115}, {275, 109}}, {{35, 103}, {35, 97}},
	};
	WindowPixels pixels(fWindow);
	const int s = Scale();
	for (const FramePoint& point : frame) {
		SCOPED_TRACE(testing::Message() << point.unit.x << ", " << point.unit.y);
		// Both corners of the unit's pixel block.
		EXPECT_EQ(pixels.SheetAt(point.unit.x * s, point.unit.y * s, kPleditId), point.source);
		EXPECT_EQ(pixels.SheetAt(point.unit.x * s + s - 1, point.unit.y * s + s - 1, kPleditId),
		          point.source);
	}
}

TEST_P(PlaylistWindowTest, TheThumbStandsForTheFirstRowShown)
{
	Open();
	const int32 visible = List()->VisibleRows();
	WithList([&](SkinListView* list) { list->SetRows(Names(visible + 10)); });
	const int s = Scale();
	// top 0, 5 and 10 of 10 rows to scroll: the thumb at 20, 40 and 60 units.
	for (auto [top, y] : {std::pair{0, 20}, {5, 40}, {10, 60}}) {
		SCOPED_TRACE(top);
		WithList([&](SkinListView* list) {
			list->top = top;
			// The thumb lies at column 260, outside the list's own frame, so the window's view has
			// to be redrawn and not just the list.
			fWindow->view->Invalidate();
		});
		WindowPixels pixels(fWindow);
		EXPECT_EQ(pixels.SheetAt(260 * s, y * s, kPleditId), (SheetPoint{52, 53}));
		EXPECT_EQ(pixels.SheetAt(268 * s - 1, (y + 18) * s - 1, kPleditId), (SheetPoint{59, 70}));
		// The pixels just above and just below must not come from the thumb's first column, which
		// pins its position to the pixel at scale 2 as well.
		EXPECT_NE(pixels.SheetAt(260 * s, y * s - 1, kPleditId).x, 52);
		EXPECT_NE(pixels.SheetAt(260 * s, (y + 18) * s, kPleditId).x, 52);
	}

	// As many rows as fit: no thumb, the side shows through.
	WithList([&](SkinListView* list) { list->SetRows(Names(visible)); });
	WindowPixels pixels(fWindow);
	// The side sprite starts at column 255 from sheet column 31, so column 260 shows sheet column
	// 36.
	EXPECT_EQ(pixels.SheetAt(260 * s, 20 * s, kPleditId), (SheetPoint{36, 42}));
}

TEST_P(PlaylistWindowTest, WithoutItsSheetTheFrameIsFlatAndTheRowsStillDraw)
{
	Open({{"pledit.txt", Text(TestPledit())}});
	WithList([&](SkinListView* list) { list->SetRows(Names(3)); });
	WindowPixels pixels(fWindow);
	const int s = Scale();
	// The title bar falls back to one colour and the rest of the frame to the list's normal
	// background.
	for (auto [x, y] : {std::pair{0, 0}, {274, 19}, {268, 7}})
		EXPECT_EQ(pixels.At(x * s, y * s), 0x1e1e3cu);
	for (auto [x, y] : {std::pair{0, 20}, {258, 30}, {274, 115}, {20, 95}})
		EXPECT_EQ(pixels.At(x * s, y * s), kNormalBg);
	// The separator stands right after the number column, so this pixel shows that the rows are
	// drawn without the sheet.
	EXPECT_EQ(pixels.At(12 * s + List()->numberWidth, 20 * s + 1), kNormal);
}

TEST_P(PlaylistWindowTest, BeyondASmallSheetTheFrameIsFlat)
{
	Open({{"pledit.bmp", PatternSheet(kPleditId, 100, 50)}, {"pledit.txt", Text(TestPledit())}});
	WindowPixels pixels(fWindow);
	const int s = Scale();
	EXPECT_EQ(pixels.SheetAt(5 * s, 5 * s, kPleditId), (SheetPoint{5, 5}));
	for (auto [x, y] : {std::pair{274, 19}, {268, 7}})
		EXPECT_EQ(pixels.At(x * s, y * s), 0x1e1e3cu);
	// Only sprites inside the 100 x 50 sheet can be drawn. Point (258, 30) is row 10 of the side,
	// sheet row 52, just past the sheet's end, so it takes the flat colour.
	for (auto [x, y] : {std::pair{258, 30}, {274, 115}, {20, 95}})
		EXPECT_EQ(pixels.At(x * s, y * s), kNormalBg);
}

TEST_P(PlaylistWindowTest, TheNumberColumnIsAsWideAsTheRowCountsDigits)
{
	Open();
	// The expected widths are measured with the font the rows use, the plain font at 9 times the
	// scale.
	BFont font(be_plain_font);
	font.SetSize(9 * Scale());
	const float digit = font.StringWidth("9");
	const int32 listLeft = 12 * Scale(), listTop = 20 * Scale();

	std::map<int32, int32> width;
	std::map<int32, int32> numberEnd; // the rightmost ink of the first row's number
	for (int32 count : {0, 9, 10}) {
		SCOPED_TRACE(count);
		WithList([&](SkinListView* list) {
			list->SetRows(Names(count));
			// Setting top directly brings the widest number into the first slot, where the scan
			// below looks for it.
			list->top = count > 0 ? count - 1 : 0; // the last row, "9." or "10.", on top
		});
		width[count] = List()->numberWidth;
		WindowPixels pixels(fWindow);
		const int32 rowHeight = List()->rowHeight;
		// The separator runs down the whole row at the column's edge.
		for (int32 y = 0; y < rowHeight && count > 0; y++)
			EXPECT_EQ(pixels.At(listLeft + width[count], listTop + y), kNormal);
		if (count == 0) {
			EXPECT_EQ(pixels.At(listLeft + width[count], listTop + 1), kNormalBg);
		}
		// Walks left from the separator and stops at the first column with any ink, which is the
		// right end of the number.
		for (int32 x = listLeft + width[count] - 1; x > listLeft && count > 0; x--) {
			bool ink = false;
			for (int32 y = 0; y < rowHeight; y++)
				ink |= pixels.At(x, listTop + y) != kNormalBg;
			if (ink) {
				numberEnd[count] = x - listLeft;
				break;
			}
		}
	}
	// An empty list reserves one digit; ten rows take two.
	EXPECT_EQ(width[0], width[9]);
	// Each width is truncated after the digits are multiplied, so the difference need not be a
	// truncated digit. With a digit 5.5 wide, 11 - 5 is 6, while int32(5.5) is 5.
	EXPECT_EQ(width[10] - width[9], int32(2 * digit) - int32(digit));
	// "9." and "10." end at the same distance before the separator.
	EXPECT_EQ(width[9] - numberEnd[9], width[10] - numberEnd[10]);
	// At least textGap pixels stay free between the number and the separator.
	EXPECT_LE(numberEnd[9], width[9] - List()->textGap);
}

TEST_P(PlaylistWindowTest, SelectedAndCurrentRowsTakeTheirColours)
{
	Open();
	WithList([&](SkinListView* list) {
		list->SetRows(Names(4));
		list->selected = 1;
		list->MarkCurrent(2);
	});
	WindowPixels pixels(fWindow);
	// Starts right of the separator, so the colours gathered below come from the name and its
	// background only.
	const int32 left = 12 * Scale() + List()->numberWidth + 1;
	const int32 right = 255 * Scale() - 1;
	// Gathers the distinct colours in one row slot. Exact text pixels depend on the font, while
	// the set of colours is enough to tell the row states apart.
	auto colours = [&](int32 slot) {
		std::set<uint32_t> seen;
		for (int32 y = 0; y < List()->rowHeight; y++) {
			for (int32 x = left; x < right; x++)
				seen.insert(pixels.At(x, 20 * Scale() + slot * List()->rowHeight + y));
		}
		return seen;
	};
	// Small glyphs may never reach the full colour: Normal's red is low, Current's high.
	auto reddest = [](const std::set<uint32_t>& colours) {
		uint32_t red = 0;
		for (uint32_t colour : colours)
			red = std::max(red, colour >> 16);
		return red;
	};
	auto normal = colours(0), selected = colours(1), current = colours(2);
	// Smoothed glyph edges give many shades between text and background, whereas an empty row
	// would give just one.
	EXPECT_GT(normal.size(), 10u) << "the name is drawn";
	EXPECT_TRUE(normal.count(kNormalBg));
	EXPECT_LE(reddest(normal), 0x20u);
	EXPECT_TRUE(selected.count(kSelectedBg));
	EXPECT_FALSE(selected.count(kNormalBg));
	EXPECT_GE(reddest(current), 0xc0u);
	// The selection's background reaches the list's last column and does not end with the name.
	EXPECT_EQ(pixels.At(right, 20 * Scale() + List()->rowHeight), kSelectedBg);
}

// A row of a list of its own, beside a view drawing the text the row should show.
class RowReference : public BView
{
public:
	// Keeps a plain pointer to the list, which therefore has to live as long as this view draws.
	RowReference(BRect frame, const SkinListView* list, std::string text)
	    : BView(frame, "reference", B_FOLLOW_NONE, B_WILL_DRAW), fList(list), fText(std::move(text))
	{
	}

	// Repeats the list's text drawing with the same font, colours and baseline, so that a correct
	// row matches it pixel for pixel. The list's widths are read at draw time, so the list must
	// have its rows by then.
	void Draw(BRect) override
	{
		SetHighColor(0x10, 0x18, 0x20);
		FillRect(Bounds());
		BFont font(be_plain_font);
		font.SetSize(9 * fList->scale);
		SetFont(&font);
		SetHighColor(0x20, 0xe0, 0x10);
		DrawString(fText.c_str(), BPoint(fList->numberWidth + fList->textGap, fList->ascent + 1));
	}

private:
	const SkinListView* fList;
	std::string fText;
};

// The longest prefix (in bytes) that fits with "…", or the whole text when it fits alone.
std::string Fitted(const std::string& text, float available, const BFont& font)
{
	// Passing the byte count lets a prefix be measured even when it ends inside a character.
	auto width = [&](const std::string& t) { return font.StringWidth(t.c_str(), t.size()); };
	if (width(text) <= available)
		return text;
	// The condition tests before it decrements, so the body sees size - 1 down to 0. At length 0
	// the bare "…" is returned even if it does not fit.
	for (size_t length = text.size(); length-- > 0;) {
		std::string cut = text.substr(0, length) + "\xe2\x80\xa6";
		if (width(cut) <= available || length == 0)
			return cut;
	}
	return text;
}

TEST_P(PlaylistWindowTest, NamesAreCutByteByByteToWhatFits)
{
	Open();
	const int s = Scale();
	BFont font(be_plain_font);
	font.SetSize(9 * s);
	// The list runs from unit 12 to 255, which is 243 units.
	const float listWidth = 243 * s;
	// What is left for the name once the number column, the separator's one pixel and a gap on
	// either side of the text are taken off.
	const float available =
	    listWidth - List()->numberWidth - 2 * List()->textGap - 1; // for a one-digit list
	std::string exact;
	// Stops with the longest run of "i" that still fits, so one more byte is just too wide.
	while (font.StringWidth((exact + "i").c_str()) <= available)
		exact += "i";
	// A character wider than the stray byte it leaves when cut (a three-em dash), after a
	// padding that puts the cut inside it.
	std::string accented;
	for (std::string pad; pad.size() < 80 && accented.empty(); pad += "i") {
		std::string name = pad + "\xe2\xb8\xbb\xe2\xb8\xbb";
		std::string fitted = Fitted(name, available, font);
		const size_t kept = fitted.size() - 3; // before the "…"
		// The character takes three bytes, so a remainder other than 0 means the cut left part of
		// one behind. Four bytes kept after the padding are one whole character and the first byte
		// of the next.
		if (kept > pad.size() && (kept - pad.size()) % 3 != 0)
			accented = name;
	}
	ASSERT_FALSE(accented.empty()) << "no padding puts the cut inside a character";

	// In the last case the list is 4 pixels wider than its fixed parts. Less the separator that
	// leaves 3 for the name, so only the "…" is expected.
	struct Case
	{
		const char* what;
		std::string name;
		float width; // of the list, pixels
		std::string shown;
	} cases[] = {
	    {"fits exactly", exact, listWidth, exact},
	    {"one byte too long", exact + "i", listWidth, Fitted(exact + "i", available, font)},
	    {"cut inside a character", accented, listWidth, Fitted(accented, available, font)},
	    {"empty", "", listWidth, ""},
	    {"not even the first byte fits", "W", float(List()->numberWidth + 2 * List()->textGap + 4),
	     "\xe2\x80\xa6"},
	};
	EXPECT_EQ(cases[0].shown, exact);
	EXPECT_EQ(cases[1].shown.substr(cases[1].shown.size() - 3), "\xe2\x80\xa6");

	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const float height = 20 * s;
		// The window is two rows high: the list under test fills the upper half and the reference
		// the lower one, so matching pixels lie exactly height apart.
		BWindow* window = new BWindow(BRect(600, 300, 600 + c.width - 1, 300 + 2 * height - 1),
		                              "rows", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
		auto* list =
		    new SkinListView(BRect(0, 0, c.width - 1, height - 1), fSkin.get(), BMessenger(), s);
		window->AddChild(list);
		ASSERT_TRUE(window->Lock());
		list->SetRows({c.name});
		window->Unlock();
		window->AddChild(
		    new RowReference(BRect(0, height, c.width - 1, 2 * height - 1), list, c.shown));
		window->Show();
		WindowPixels pixels(window);
		int32 differing = 0;
		for (int32 y = 0; y < list->rowHeight; y++) {
			// The reference draws neither number nor separator, so the comparison starts just
			// right of the separator.
			for (int32 x = list->numberWidth + 1; x < int32(c.width); x++)
				differing += pixels.At(x, y) != pixels.At(x, y + int32(height));
		}
		EXPECT_EQ(differing, 0);
		// Quit has to be called with the window locked. It also deletes both views, so neither may
		// be used afterwards.
		if (window->Lock())
			window->Quit();
		EXPECT_TRUE(WaitUntilGone(window));
	}
}

TEST_P(PlaylistWindowTest, ASecondClickOnTheSelectedRowWithinTheTimePlaysIt)
{
	Open();
	WithList([&](SkinListView* list) { list->SetRows(Names(5)); });
	struct Case
	{
		// Microseconds between the two clicks. 399999 still plays the row and 400000 no longer
		// does, so the limit itself is excluded.
		bigtime_t apart;
		int32 secondRow;
		bool plays;
	} cases[] = {{399999, 1, true}, {400000, 1, false}, {1000, 2, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.apart);
		// Without this, the first click could land on a row left selected by the case before and
		// count as a second one.
		WithList([](SkinListView* list) { list->selected = -1; });
		const size_t before = Sent().size();
		// With the clock stopped, the clicks are exactly c.apart apart however slowly the test
		// runs.
		StopSystemTime();
		Click(fWindow, Row(1));
		EXPECT_EQ(List()->selected, 1);
		AdvanceSystemTime(c.apart);
		Click(fWindow, Row(c.secondRow));
		ResumeSystemTime();
		EXPECT_EQ(List()->selected, c.secondRow);
		std::vector<BMessage> sent = Sent();
		ASSERT_EQ(sent.size(), before + (c.plays ? 1 : 0));
		if (c.plays) {
			EXPECT_EQ(sent.back().what, uint32('Stnx'));
			// The message carries the row's index counted from 0, not the number shown beside the
			// name.
			EXPECT_EQ(sent.back().GetInt32("index", -1), 1);
		}
	}
}

TEST_P(PlaylistWindowTest, ClicksBelowTheRowsAreIgnored)
{
	Open();
	WithList([&](SkinListView* list) { list->SetRows(Names(2)); });
	// Slots 0 and 1 hold rows and slot 3 is empty, so the click must neither select anything nor
	// send a message.
	Click(fWindow, Row(3));
	EXPECT_EQ(List()->selected, -1);
	WithList([&](SkinListView* list) { list->SetRows({}); });
	Click(fWindow, Row(0));
	EXPECT_EQ(List()->selected, -1);
	EXPECT_TRUE(Sent().empty());
}

TEST_P(PlaylistWindowTest, TheWheelScrollsThreeRowsANotchWithinTheList)
{
	Open();
	const int32 visible = List()->VisibleRows();
	// Wheel events go to the view under the pointer, so it has to rest over the list first.
	MouseMoved(fWindow, Row(0));
	for (int32 count : {visible + 10, visible, 0}) {
		SCOPED_TRACE(count);
		WithList([&](SkinListView* list) { list->SetRows(Names(count)); });
		// The highest top that still fills the list; it is 0 when all rows fit, and then no notch
		// may scroll.
		const int32 maxTop = std::max(0, count - visible);
		Wheel(fWindow, 1);
		EXPECT_EQ(List()->top, std::min(3, maxTop));
		Wheel(fWindow, 100);
		EXPECT_EQ(List()->top, maxTop);
		Wheel(fWindow, -1);
		// From the end at 10, one notch back leads to 7; a list that cannot scroll stays at 0.
		EXPECT_EQ(List()->top, std::max(0, maxTop - 3));
		Wheel(fWindow, -100);
		EXPECT_EQ(List()->top, 0);
	}
	// The thumb follows the wheel.
	WithList([&](SkinListView* list) { list->SetRows(Names(visible + 10)); });
	Wheel(fWindow, 100);
	WindowPixels pixels(fWindow);
	EXPECT_EQ(pixels.SheetAt(260 * Scale(), 60 * Scale(), kPleditId), (SheetPoint{52, 53}));
	// The thumb has left its place at the top, where the side shows again.
	EXPECT_EQ(pixels.SheetAt(260 * Scale(), 20 * Scale(), kPleditId), (SheetPoint{36, 42}));
}

TEST_P(PlaylistWindowTest, DraggingTheThumbScrollsAndStopsAtBothEnds)
{
	Open();
	const int32 visible = List()->VisibleRows();
	WithList([&](SkinListView* list) { list->SetRows(Names(visible + 10)); });
	// Lies on the thumb, which covers units 260 to 267 across and 20 to 37 down while top is 0.
	const BPoint press = Unit(262, 30);
	MouseDown(fWindow, press);
	MouseMoved(fWindow, press + BPoint(0, 20 * Scale()), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(List()->top, 5); // half the track, half the range
	MouseMoved(fWindow, press + BPoint(0, 1000), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(List()->top, 10);
	// Moving 1000 pixels either way leaves the window, yet the drag goes on until the release and
	// top is held within 0 and 10.
	MouseMoved(fWindow, press - BPoint(0, 1000), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(List()->top, 0);
	MouseMoved(fWindow, press + BPoint(0, 1000), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, press + BPoint(0, 1000));
	EXPECT_EQ(List()->top, 10);
	EXPECT_FALSE(fWindow->view->scrolling);
	EXPECT_EQ(WindowPixels(fWindow).SheetAt(260 * Scale(), 60 * Scale(), kPleditId),
	          (SheetPoint{52, 53}));

	// Everything shown: nothing to scroll.
	WithList([&](SkinListView* list) { list->SetRows(Names(visible)); });
	MouseDown(fWindow, press);
	MouseMoved(fWindow, press + BPoint(0, 1000), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, press + BPoint(0, 1000));
	EXPECT_EQ(List()->top, 0);
}

TEST_P(PlaylistWindowTest, TheAddButtonAsksForASearchOnlyWhenReleasedOverIt)
{
	Open();
	Click(fWindow, Unit(20, 95));
	std::vector<BMessage> sent = Sent();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].what, uint32('StAd'));
	// The request carries no fields; its code alone says what is wanted.
	EXPECT_TRUE(sent[0].IsEmpty());

	// Pressed on the button but released elsewhere: the press is dropped, so the count stays at
	// the one message from before.
	MouseDown(fWindow, Unit(20, 95));
	MouseMoved(fWindow, Unit(200, 95), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, Unit(200, 95));
	EXPECT_EQ(Sent().size(), 1u);
	EXPECT_FALSE(fWindow->view->addPressed);
}

TEST_P(PlaylistWindowTest, TheCloseButtonHidesTheWindowAndKeepsTheRows)
{
	Open();
	WithList([&](SkinListView* list) {
		list->SetRows(Names(6));
		list->selected = 4;
	});
	// The press already hides the window, and neither it nor the release may send anything.
	MouseDown(fWindow, Unit(268, 7));
	EXPECT_TRUE(fWindow->IsHidden());
	MouseUp(fWindow, Unit(268, 7));
	EXPECT_TRUE(Sent().empty());
	fWindow->Show();
	WaitUntilIdle(fWindow);
	EXPECT_EQ(List()->rows.size(), 6u);
	EXPECT_EQ(List()->selected, 4);

	// The window manager's close request only hides it too.
	RequestClose(fWindow);
	WaitUntilIdle(fWindow);
	EXPECT_TRUE(fWindow->IsHidden());
}

TEST_P(PlaylistWindowTest, MarkingTheCurrentRowScrollsItIntoView)
{
	Open();
	const int32 visible = List()->VisibleRows();
	WithList([&](SkinListView* list) { list->SetRows(Names(30)); });
	WithList([](SkinListView* list) { list->MarkCurrent(20); });
	// A row below the view scrolls just far enough to become the last one shown. With 5 visible
	// rows, top is 16 and the rows are 16 to 20.
	EXPECT_EQ(List()->top, 20 - visible + 1); // the last slot
	WithList([](SkinListView* list) { list->MarkCurrent(2); });
	EXPECT_EQ(List()->top, 2); // the first slot
	// -1 clears the mark and must not scroll, as there is no row to bring into view.
	WithList([](SkinListView* list) { list->MarkCurrent(-1); });
	EXPECT_EQ(List()->top, 2);
	EXPECT_EQ(List()->current, -1);
}

TEST_P(PlaylistWindowTest, ReloadingTheSkinLaysTheWindowOutAgainAndKeepsTheRows)
{
	Open();
	WithList([&](SkinListView* list) {
		list->SetRows(Names(30));
		list->selected = 7;
		list->MarkCurrent(12);
	});
	// Marking row 12 may have scrolled the list, so its actual position is noted to compare after
	// the reload.
	const int32 top = List()->top;
	const int other = 3 - Scale();
	// The scaled sheets are replaced here, so the window is locked to keep it from drawing with
	// them meanwhile.
	ASSERT_TRUE(fWindow->Lock());
	fSkin->SetScale(other, false);
	fWindow->Unlock();
	fWindow->ReloadSkin(other);
	WaitUntilIdle(fWindow);
	EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 100 + 275 * other - 1, 100 + 116 * other - 1));
	// The list's frame in units is 12 to 255 and 20 to 78; the right and bottom edges are
	// inclusive, hence the - 1.
	EXPECT_EQ(List()->Frame(), BRect(12 * other, 20 * other, 255 * other - 1, 78 * other - 1));
	EXPECT_EQ(List()->selected, 7);
	EXPECT_EQ(List()->current, 12);
	EXPECT_EQ(List()->top, top);
	BFont font(be_plain_font);
	font.SetSize(9 * other);
	font_height height;
	font.GetHeight(&height);
	// Adding 1.5 and truncating rounds the font's height and adds one pixel: 10.6 becomes 12.
	EXPECT_EQ(List()->rowHeight, int32(height.ascent + height.descent + height.leading + 1.5f));
	WindowPixels pixels(fWindow);
	EXPECT_EQ(pixels.SheetAt(275 * other - 1, 116 * other - 1, kPleditId), (SheetPoint{275, 109}));
}

TEST_P(PlaylistWindowTest, TheTitleStripOpensTheSkinMenuAtItsCorner)
{
	Open({{"pledit.bmp", PatternSheet(kPleditId, 280, 186)}}, true);
	MouseDown(fWindow, Unit(50, 10), B_SECONDARY_MOUSE_BUTTON);
	BWindow* menu = WaitForWindow("plMenu");
	ASSERT_NE(menu, nullptr);
	// The title bar is 20 units high here, so the menu opens right below it at the close button's
	// column.
	EXPECT_EQ(menu->Frame().LeftTop(), kWindowAt + Unit(264, 20));
	// The secondary press must open the menu without also starting a window drag.
	EXPECT_FALSE(fWindow->view->dragging);
	MouseUp(fWindow, Unit(50, 10));
	KeyPress(menu, B_DOWN_ARROW);
	KeyPress(menu, B_DOWN_ARROW);
	KeyPress(menu, B_ENTER);
	EXPECT_TRUE(WaitUntilGone(menu));
	std::vector<BMessage> sent = Sent();
	// Choosing the entry sends exactly one message; opening the menu and moving through it send
	// none.
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].what, uint32('SkCl'));
}

TEST_P(PlaylistWindowTest, WithoutADockTheTitleStripDragSnapsToTheScreensEdges)
{
	Open();
	const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	const BPoint grab = kWindowAt + Unit(50, 10);
	MouseDown(fWindow, Unit(50, 10));
	// Within 12 pixels of the screen's left edge the window snaps to 0, while at 13 it stays put.
	// The distance is the same number of screen pixels at both scales.
	for (auto [to, landed] : {std::pair{BPoint(130, 160), BPoint(130, 160)},
	                          {BPoint(12, 300), BPoint(0, 300)},
	                          {BPoint(13, 300), BPoint(13, 300)}}) {
		SCOPED_TRACE(to.x);
		// The pointer keeps its place within the title strip, so its target is the grab point
		// moved by as much as the window should move. InWindow converts it using the window's
		// present position, which changes with each step.
		MouseMoved(fWindow, InWindow(fWindow, grab + to - kWindowAt), B_PRIMARY_MOUSE_BUTTON);
		EXPECT_EQ(fWindow->Frame().LeftTop(), landed);
	}
	MouseUp(fWindow, InWindow(fWindow, grab + BPoint(13, 300) - kWindowAt));
	EXPECT_FALSE(fWindow->view->dragging);
	EXPECT_LT(fWindow->Frame().right, screen.right);
}

} // namespace
