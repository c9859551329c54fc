// The list: selection by pointer and keys, its messages, invocation, scrolling in a scroll view.
#include "ControlTestSupport.h"

#include <ListView.h>
#include <OS.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringItem.h>

#include <memory>

namespace wf::testing {
namespace {

constexpr uint32 kSelect = 'selc';
constexpr uint32 kInvoke = 'invk';

class ListViewTest : public ControlTest
{
protected:
	// A list of count rows at (10, 10) in a scroll view with a vertical bar.
	void Build(int32 count, float height = 99)
	{
		MakeWindow(BRect(100, 100, 399, 299));
		fList = new BListView(BRect(10, 10, 200, 10 + height), "results", B_SINGLE_SELECTION_LIST,
		                      B_FOLLOW_ALL);
		fList->SetSelectionMessage(new BMessage(kSelect));
		fList->SetInvocationMessage(new BMessage(kInvoke));
		for (int32 i = 0; i < count; i++) {
			std::string text = "Row " + std::to_string(i);
			fItems.emplace_back(new BStringItem(text.c_str()));
			fList->AddItem(fItems.back().get());
		}
		fScroll = new BScrollView("rsv", fList, B_FOLLOW_LEFT_TOP, 0, false, true);
		fWindow->AddChild(fScroll);
		Start();
		fRow = fItems.empty() ? 0 : fItems[0]->Height();
	}

	void TearDown() override
	{
		// The items are ours: empty the list before they go.
		if (fWindow != nullptr && !fDeleted && fWindow->Lock()) {
			fList->MakeEmpty();
			fWindow->Unlock();
		}
		ControlTest::TearDown();
	}

	// Window point in the middle of a row, as the list is scrolled now.
	BPoint RowPoint(int32 index)
	{
		BRect frame;
		Locked([&] { frame = fList->ConvertToParent(fList->ItemFrame(index)); });
		frame = fScroll->ConvertToParent(frame);
		return BPoint(frame.left + 20, (frame.top + frame.bottom) / 2);
	}

	// (code, "index" or -1) of each message received.
	std::vector<std::pair<uint32, int32>> Sent()
	{
		std::vector<std::pair<uint32, int32>> sent;
		for (const BMessage& m : Messages()) {
			int32 index = -1;
			m.FindInt32("index", &index);
			sent.push_back({m.what, index});
		}
		fWindow->Clear();
		return sent;
	}

	using Sends = std::vector<std::pair<uint32, int32>>;
	BListView* fList = nullptr;
	BScrollView* fScroll = nullptr;
	std::vector<std::unique_ptr<BStringItem>> fItems;
	float fRow = 0;
};

TEST_F(ListViewTest, ClicksSelectAndEachChangeSendsTheSelectionMessage)
{
	Build(4);
	struct Step
	{
		int32 row; // -1: below the rows
		Sends sends;
		int32 selection;
	};
	const Step steps[] = {
	    {0, {{kSelect, 0}}, 0}, {0, {}, 0}, // no change, no message
	    {2, {{kSelect, 2}}, 2}, {-1, {{kSelect, -1}}, -1},
	    {-1, {}, -1},           {3, {{kSelect, 3}}, 3},
	};
	bigtime_t when = system_time();
	for (const Step& s : steps) {
		SCOPED_TRACE(s.row);
		BPoint where = s.row >= 0 ? RowPoint(s.row) : BPoint(60, 100);
		when += 1000000; // far enough apart never to make a double click
		Click(fWindow, where, B_PRIMARY_MOUSE_BUTTON, when);
		EXPECT_EQ(Sent(), s.sends);
		EXPECT_EQ(fList->CurrentSelection(), s.selection);
	}
}

TEST_F(ListViewTest, ChangesMadeByTheProgramSendAsHaikusDoButMakeEmptyDoesNot)
{
	Build(4);
	Locked([&] {
		fList->Select(1);
		fList->Select(1);
		fList->DeselectAll();
		fList->DeselectAll();
		fList->Select(7); // out of range: ignored
		fList->Select(2);
	});
	EXPECT_EQ(Sent(), (Sends{{kSelect, 1}, {kSelect, -1}, {kSelect, 2}}));
	// Removing the selected item clears the selection; removing another keeps it in place.
	Locked([&] {
		fList->RemoveItem(0);
		EXPECT_EQ(fList->CurrentSelection(), 1);
		EXPECT_EQ(fList->ItemAt(1), fItems[2].get());
		fList->RemoveItem(fItems[2].get());
		EXPECT_EQ(fList->CurrentSelection(), -1);
		fList->Select(0);
	});
	EXPECT_EQ(Sent(), (Sends{{kSelect, -1}, {kSelect, 0}}));
	Locked([&] { fList->MakeEmpty(); });
	EXPECT_EQ(Sent(), Sends{});
	EXPECT_EQ(fList->CurrentSelection(), -1);
	EXPECT_TRUE(fList->IsEmpty());
}

TEST_F(ListViewTest, ArrowKeysMoveTheSelectionAndKeepItInView)
{
	Build(20, 5 * 17 - 1);
	Locked([&] { fList->MakeFocus(); });
	KeyPress(fWindow, B_DOWN_ARROW); // nothing selected: the first row
	KeyPress(fWindow, B_DOWN_ARROW);
	KeyPress(fWindow, B_UP_ARROW);
	KeyPress(fWindow, B_UP_ARROW); // at the top already
	EXPECT_EQ(Sent(), (Sends{{kSelect, 0}, {kSelect, 1}, {kSelect, 0}}));
	KeyPress(fWindow, B_END);
	EXPECT_EQ(Sent(), (Sends{{kSelect, 19}}));
	KeyPress(fWindow, B_DOWN_ARROW);
	EXPECT_EQ(Sent(), Sends{});
	// The last row is in view: the list has scrolled to its end.
	BRect last = fList->ItemFrame(19);
	EXPECT_LE(last.bottom, fList->Bounds().bottom);
	EXPECT_GE(last.top, 0);
	KeyPress(fWindow, B_HOME);
	EXPECT_EQ(fList->ScrollOffset(), 0);
	EXPECT_EQ(Sent(), (Sends{{kSelect, 0}}));
}

TEST_F(ListViewTest, DoubleClickOrEnterOnTheSelectionSendsTheInvocationMessage)
{
	Build(4);
	bigtime_t when = system_time();
	Click(fWindow, RowPoint(1), B_PRIMARY_MOUSE_BUTTON, when);
	Click(fWindow, RowPoint(1), B_PRIMARY_MOUSE_BUTTON, when + 1000);
	EXPECT_EQ(Sent(), (Sends{{kSelect, 1}, {kInvoke, 1}}));
	// A quick second click on another row only selects it.
	Click(fWindow, RowPoint(2), B_PRIMARY_MOUSE_BUTTON, when + 2000000);
	Click(fWindow, RowPoint(3), B_PRIMARY_MOUSE_BUTTON, when + 2001000);
	EXPECT_EQ(Sent(), (Sends{{kSelect, 2}, {kSelect, 3}}));
	KeyPress(fWindow, B_ENTER);
	EXPECT_EQ(Sent(), (Sends{{kInvoke, 3}}));
	Locked([&] { fList->DeselectAll(); });
	Sent();
	KeyPress(fWindow, B_ENTER);
	EXPECT_EQ(Sent(), Sends{});
}

TEST_F(ListViewTest, WheelArrowsAndKnobScrollTheList)
{
	Build(30, 5 * 17 - 1);
	BScrollBar* bar = fScroll->ScrollBar(B_VERTICAL);
	ASSERT_NE(bar, nullptr);
	float maxScroll = 30 * fRow - 5 * 17;
	float low = -1, high = -1;
	bar->GetRange(&low, &high);
	EXPECT_EQ(low, 0);
	EXPECT_EQ(high, maxScroll);

	// One notch over the list scrolls three rows; the bar follows.
	MouseMoved(fWindow, RowPoint(1));
	Wheel(fWindow, 1);
	EXPECT_EQ(fList->ScrollOffset(), 3 * fRow);
	EXPECT_EQ(bar->Value(), 3 * fRow);
	// Clicking now selects the row under the pointer, scrolled or not.
	Click(fWindow, RowPoint(4));
	EXPECT_EQ(Sent(), (Sends{{kSelect, 4}}));
	Locked([&] { EXPECT_EQ(fList->IndexOf(BPoint(5, 1)), 3); });

	// The bar's arrows step one row; its top arrow is at its top.
	BRect barFrame = fScroll->ConvertToParent(bar->Frame());
	Click(fWindow, BPoint(barFrame.left + 6, barFrame.top + 5));
	EXPECT_EQ(fList->ScrollOffset(), 2 * fRow);
	Click(fWindow, BPoint(barFrame.left + 6, barFrame.bottom - 5));
	EXPECT_EQ(fList->ScrollOffset(), 3 * fRow);
	// Dragging the knob to the far end scrolls to the end, and no further.
	BRect knob = bar->KnobFrame().OffsetByCopy(barFrame.LeftTop());
	BPoint grip(knob.left + 6, knob.top + 3);
	MouseDown(fWindow, grip);
	MouseMoved(fWindow, BPoint(grip.x, grip.y + 500), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(grip.x, grip.y + 500));
	EXPECT_EQ(fList->ScrollOffset(), maxScroll);
	MouseMoved(fWindow, BPoint(60, 40));
	Wheel(fWindow, 5);
	EXPECT_EQ(fList->ScrollOffset(), maxScroll);
	Wheel(fWindow, -100);
	EXPECT_EQ(fList->ScrollOffset(), 0);
	EXPECT_EQ(Sent(), Sends{});
}

TEST_F(ListViewTest, SelectionAndFocusShowInTheirColours)
{
	Build(4);
	uint32 selected = Rgb(ui_color(B_LIST_SELECTED_BACKGROUND_COLOR));
	uint32 nav = Rgb(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
	BPoint row1 = RowPoint(1);
	BRect rowBand(row1.x + 100, row1.y - 2, row1.x + 150, row1.y + 2);
	EXPECT_EQ(CountColour(rowBand, selected), 0);
	Locked([&] { fList->Select(1); });
	EXPECT_EQ(CountColour(rowBand, selected), 51 * 5);
	BRect frame = fScroll->Frame();
	EXPECT_NE(PixelAt((int32)frame.left, (int32)frame.top + 40), nav);
	Locked([&] { fList->MakeFocus(); });
	EXPECT_EQ(PixelAt((int32)frame.left, (int32)frame.top + 40), nav);
	// An empty list is plain white inside.
	Locked([&] { fList->MakeEmpty(); });
	EXPECT_EQ(CountColour(rowBand, Rgb(255, 255, 255)), 51 * 5);
}

} // namespace
} // namespace wf::testing
