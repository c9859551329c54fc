// Pointer and keyboard input routed through windows to views.
#include "WindowTestSupport.h"

#include "host/DisplayHeadless.h"
#include "interface/WindowPort.h"

#include <thread>

namespace wf::testing {
namespace {

class InputTest : public WindowTest
{
protected:
	// Two side-by-side views in a 200 × 100 window at (100, 100).
	void Build()
	{
		MakeWindow(BRect(100, 100, 299, 199));
		fLeft = new ProbeView(BRect(0, 0, 99, 99), "left");
		fRight = new ProbeView(BRect(100, 0, 199, 99), "right");
		fWindow->AddChild(fLeft);
		fWindow->AddChild(fRight);
		Start();
	}

	static std::vector<uint32> Kinds(const ProbeView* view)
	{
		std::vector<uint32> kinds;
		for (const auto& event : view->events)
			kinds.push_back(event.what);
		return kinds;
	}

	ProbeView* fLeft = nullptr;
	ProbeView* fRight = nullptr;
};

TEST_F(InputTest, PointerEventsGoToTheViewUnderThePointerInItsCoordinates)
{
	Build();
	MouseDown(fWindow, BPoint(150, 40));
	MouseUp(fWindow, BPoint(150, 40));
	ASSERT_EQ(Kinds(fRight), (std::vector<uint32>{B_MOUSE_DOWN, B_MOUSE_UP}));
	EXPECT_EQ(fRight->events[0].where, BPoint(50, 40));
	EXPECT_TRUE(fLeft->events.empty());

	// The secondary button, as GetMouse sees it while the press is handled.
	MouseDown(fWindow, BPoint(160, 40), B_SECONDARY_MOUSE_BUTTON);
	EXPECT_EQ(fRight->buttonsAtDown, (uint32)B_SECONDARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(160, 40));
	fRight->events.clear();

	// Moving across the border: the left view is entered, then exited.
	MouseMoved(fWindow, BPoint(20, 20));
	MouseMoved(fWindow, BPoint(30, 20));
	MouseMoved(fWindow, BPoint(120, 20));
	ASSERT_EQ(fLeft->events.size(), 3u);
	EXPECT_EQ(fLeft->events[0].transit, (uint32)B_ENTERED_VIEW);
	EXPECT_EQ(fLeft->events[1].transit, (uint32)B_INSIDE_VIEW);
	EXPECT_EQ(fLeft->events[2].transit, (uint32)B_EXITED_VIEW);
	EXPECT_EQ(fRight->events.back().transit, (uint32)B_ENTERED_VIEW);
	// GetMouse agrees with the event, in the view's own coordinates.
	EXPECT_EQ(fLeft->mouseAtMove[1], BPoint(30, 20));
	EXPECT_EQ(fRight->mouseAtMove.back(), BPoint(20, 20));
}

TEST_F(InputTest, EventMaskHoldsThePointerAcrossTheWindowEdgeUntilButtonsAreUp)
{
	Build();
	fLeft->onMouseDown = [](BView* v, BPoint) {
		v->SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	};
	MouseDown(fWindow, BPoint(50, 50));
	// Over the right view, then outside the window altogether.
	MouseMoved(fWindow, BPoint(150, 50), B_PRIMARY_MOUSE_BUTTON);
	MouseMoved(fWindow, BPoint(-30, 250), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(-30, 250));
	MouseMoved(fWindow, BPoint(150, 50));

	ASSERT_EQ(Kinds(fLeft),
	          (std::vector<uint32>{B_MOUSE_DOWN, B_MOUSE_MOVED, B_MOUSE_MOVED, B_MOUSE_UP}));
	EXPECT_EQ(fLeft->events[1].where, BPoint(150, 50));
	EXPECT_EQ(fLeft->events[1].transit, (uint32)B_OUTSIDE_VIEW);
	EXPECT_EQ(fLeft->events[2].where, BPoint(-30, 250));
	EXPECT_EQ(fLeft->mouseAtMove[1], BPoint(-30, 250));
	EXPECT_EQ(fLeft->events[3].where, BPoint(-30, 250));
	// Released: the right view gets the pointer again, and saw nothing before.
	ASSERT_EQ(Kinds(fRight), (std::vector<uint32>{B_MOUSE_MOVED}));
	EXPECT_EQ(fRight->events[0].transit, (uint32)B_ENTERED_VIEW);
}

TEST_F(InputTest, WithoutAMaskNoViewHearsThePointerOutsideTheWindow)
{
	Build();
	MouseDown(fWindow, BPoint(50, 50));
	MouseMoved(fWindow, BPoint(-30, 50), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(-30, 50));
	// Entered on the press's own move? No: the press came first, then only an exit.
	std::vector<uint32> kinds = Kinds(fLeft);
	ASSERT_FALSE(kinds.empty());
	EXPECT_EQ(kinds[0], (uint32)B_MOUSE_DOWN);
	for (const auto& event : fLeft->events) {
		if (event.what == B_MOUSE_MOVED) {
			EXPECT_EQ(event.transit, (uint32)B_EXITED_VIEW);
		}
		EXPECT_NE(event.what, (uint32)B_MOUSE_UP);
	}
}

TEST_F(InputTest, PressesCarryTheirClickCount)
{
	Build();
	const bigtime_t t = 5000000;
	Click(fWindow, BPoint(10, 10), B_PRIMARY_MOUSE_BUTTON, t);
	Click(fWindow, BPoint(11, 10), B_PRIMARY_MOUSE_BUTTON, t + 200000);
	Click(fWindow, BPoint(11, 10), B_PRIMARY_MOUSE_BUTTON, t + 2000000);
	std::vector<int32> clicks;
	for (const auto& event : fLeft->events) {
		if (event.what == B_MOUSE_DOWN)
			clicks.push_back(event.clicks);
	}
	EXPECT_EQ(clicks, (std::vector<int32>{1, 2, 1}));
}

TEST_F(InputTest, WheelTurnsReachTheViewUnderThePointer)
{
	Build();
	MouseMoved(fWindow, BPoint(150, 10));
	Wheel(fWindow, 3);
	Wheel(fWindow, -1);
	std::vector<float> deltas;
	for (const auto& event : fRight->events) {
		if (event.what == B_MOUSE_WHEEL_CHANGED)
			deltas.push_back(event.where.y);
	}
	EXPECT_EQ(deltas, (std::vector<float>{3, -1}));
}

TEST_F(InputTest, KeysGoToTheFocusViewAndTabMovesTheFocus)
{
	MakeWindow();
	ProbeView* first =
	    new ProbeView(BRect(0, 0, 9, 9), "first", B_FOLLOW_LEFT_TOP, B_WILL_DRAW | B_NAVIGABLE);
	ProbeView* plain = new ProbeView(BRect(10, 0, 19, 9), "plain");
	ProbeView* second =
	    new ProbeView(BRect(20, 0, 29, 9), "second", B_FOLLOW_LEFT_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fWindow->AddChild(first);
	fWindow->AddChild(plain);
	fWindow->AddChild(second);
	Start();

	KeyPress(fWindow, "a"); // no focus yet: nobody
	ASSERT_TRUE(fWindow->Lock());
	first->MakeFocus(true);
	fWindow->Unlock();
	Type(fWindow, "é✓");
	KeyPress(fWindow, "k", B_SHIFT_KEY);
	KeyPress(fWindow, B_TAB);
	KeyPress(fWindow, B_ENTER);

	ASSERT_EQ(first->events.size(), 4u);
	EXPECT_EQ(first->events[0].bytes, "é");
	EXPECT_EQ(first->events[1].bytes, "✓");
	EXPECT_EQ(first->events[2].bytes, "k");
	EXPECT_EQ(first->events[2].modifiers, (uint32)B_SHIFT_KEY);
	EXPECT_EQ(first->events[3].bytes, "\t");
	EXPECT_TRUE(plain->events.empty());
	ASSERT_EQ(second->events.size(), 1u);
	EXPECT_EQ(second->events[0].bytes, "\n");
	EXPECT_EQ(fWindow->CurrentFocus(), second);

	// Hiding the focus view takes the keyboard away from it.
	ASSERT_TRUE(fWindow->Lock());
	second->Hide();
	EXPECT_EQ(fWindow->CurrentFocus(), nullptr);
	fWindow->Unlock();
}

TEST_F(InputTest, ShortcutsAndEscapeAreTheWindowsOwn)
{
	MakeWindow(BRect(0, 0, 99, 99), B_TITLED_WINDOW_LOOK, B_CLOSE_ON_ESCAPE);
	ProbeView* view = new ProbeView(BRect(0, 0, 9, 9), "v");
	fWindow->AddChild(view);
	BMessage* shortcut = new BMessage('Shrt');
	fWindow->AddShortcut('K', B_COMMAND_KEY, shortcut, view);
	Start();
	ASSERT_TRUE(fWindow->Lock());
	view->MakeFocus(true);
	fWindow->Unlock();

	KeyPress(fWindow, "k", B_COMMAND_KEY);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	// The shortcut took the key and posted its message to its target.
	ASSERT_EQ(view->events.size(), 1u);
	EXPECT_EQ(view->events[0].what, (uint32)'Shrt');

	// Escape closes the window; nothing may wait on it afterwards.
	Headless()->InjectKey(WindowPort::IdOf(fWindow), DisplayInput::kKeyDown, 0, B_ESCAPE, "\x1b",
	                      0);
	EXPECT_TRUE(WaitUntilDeleted());
}

} // namespace
} // namespace wf::testing
