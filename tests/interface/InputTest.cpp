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

// Haiku's drag of a borderless window: the pressed point stays under the pointer, however
// many moves wait while the window is busy.
TEST_F(InputTest, AWindowDraggedByHandFollowsThePointerThroughQueuedMoves)
{
	const struct
	{
		const char* name;
		uint32 options;
		size_t movesSeen;
	} cases[] = {
	    {"every move", B_LOCK_WINDOW_FOCUS, 10},
	    {"no pointer history", B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		MakeWindow(BRect(100, 100, 299, 199), B_NO_BORDER_WINDOW_LOOK);
		ProbeView* handle = new ProbeView(BRect(0, 0, 199, 99), "handle");
		BPoint grab;
		handle->onMouseDown = [&](BView* v, BPoint where) {
			grab = where;
			v->SetMouseEventMask(B_POINTER_EVENTS, c.options);
		};
		handle->onMouseMoved = [&](BView* v, BPoint where) {
			if (v->Window()->CurrentMessage()->GetInt32("buttons", 0) != 0)
				v->Window()->MoveTo(v->ConvertToScreen(where) - grab);
		};
		fWindow->AddChild(handle);
		Start();

		ScreenPointer(B_MOUSE_DOWN, BPoint(110, 110), B_PRIMARY_MOUSE_BUTTON);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		handle->events.clear();
		// Ten 5-pixel moves queue up behind the lock the test holds.
		ASSERT_TRUE(fWindow->Lock());
		for (int i = 1; i <= 10; i++)
			ScreenPointer(B_MOUSE_MOVED, BPoint(110 + 5 * i, 110), B_PRIMARY_MOUSE_BUTTON);
		fWindow->Unlock();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(150, 100));
		EXPECT_EQ(handle->events.size(), c.movesSeen);

		ScreenPointer(B_MOUSE_UP, BPoint(160, 110), 0);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		EXPECT_EQ(handle->events.back().what, (uint32)B_MOUSE_UP);
		EXPECT_EQ(handle->events.back().where, BPoint(10, 10));
		TearDown();
	}
}

// A press that locks the focus keeps the window active, and the keyboard with it, while a
// new window shows; the new one takes over at the release.
TEST_F(InputTest, LockingTheFocusHoldsItUntilTheRelease)
{
	for (bool locked : {true, false}) {
		SCOPED_TRACE(locked ? "locked" : "not locked");
		Build();
		fLeft->onMouseDown = [locked](BView* v, BPoint) {
			v->SetMouseEventMask(B_POINTER_EVENTS, locked ? B_LOCK_WINDOW_FOCUS : 0);
			v->MakeFocus(true);
		};
		MouseDown(fWindow, BPoint(50, 50));
		ProbeWindow* other = new ProbeWindow(BRect(400, 100, 499, 199), "other");
		ProbeView* otherView = new ProbeView(BRect(0, 0, 99, 99), "other view");
		other->AddChild(otherView);
		other->Show();
		ASSERT_TRUE(WaitUntilIdle(other));
		ASSERT_TRUE(other->Lock());
		otherView->MakeFocus(true);
		other->Unlock();
		Headless()->InjectKey(-1, DisplayInput::kKeyDown, 'k', 'k', "k", 0);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		ASSERT_TRUE(WaitUntilIdle(other));
		EXPECT_EQ(fWindow->IsActive(), locked);
		EXPECT_EQ(other->IsActive(), !locked);
		EXPECT_EQ(fLeft->events.back().what, locked ? (uint32)B_KEY_DOWN : (uint32)B_MOUSE_DOWN);

		MouseUp(fWindow, BPoint(50, 50));
		ASSERT_TRUE(WaitUntilIdle(other));
		EXPECT_FALSE(fWindow->IsActive());
		EXPECT_TRUE(other->IsActive());
		if (other->Lock())
			other->Quit();
		EXPECT_TRUE(WaitUntilGone(other));
		TearDown();
	}
}

// A view whose event mask asks for pointer events hears them over other windows and over
// other views of its own, until it stops asking.
TEST_F(InputTest, AnEventMaskListensToThePointerEverywhere)
{
	Build();
	ASSERT_TRUE(fWindow->Lock());
	fLeft->SetEventMask(B_POINTER_EVENTS);
	fWindow->Unlock();
	ProbeWindow* other = new ProbeWindow(BRect(400, 100, 499, 199), "other");
	ProbeView* otherView = new ProbeView(BRect(0, 0, 99, 99), "other view");
	other->AddChild(otherView);
	other->Show();
	ASSERT_TRUE(WaitUntilIdle(other));

	ScreenPointer(B_MOUSE_MOVED, BPoint(420, 130), 0); // over the other window
	ScreenPointer(B_MOUSE_DOWN, BPoint(420, 130), B_PRIMARY_MOUSE_BUTTON);
	ScreenPointer(B_MOUSE_UP, BPoint(420, 130), 0);
	ScreenPointer(B_MOUSE_MOVED, BPoint(250, 130), 0); // over our right view
	ASSERT_TRUE(WaitUntilIdle(other));
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(Kinds(otherView), (std::vector<uint32>{B_MOUSE_MOVED, B_MOUSE_DOWN, B_MOUSE_UP}));
	EXPECT_EQ(Kinds(fLeft),
	          (std::vector<uint32>{B_MOUSE_MOVED, B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED}));
	EXPECT_EQ(fLeft->events[0].where, BPoint(320, 30));
	EXPECT_EQ(fLeft->events[0].transit, (uint32)B_OUTSIDE_VIEW);
	EXPECT_EQ(fLeft->events[3].where, BPoint(150, 30));
	EXPECT_EQ(Kinds(fRight), (std::vector<uint32>{B_MOUSE_MOVED}));

	ASSERT_TRUE(fWindow->Lock());
	fLeft->SetEventMask(0);
	fWindow->Unlock();
	ScreenPointer(B_MOUSE_MOVED, BPoint(430, 130), 0);
	ASSERT_TRUE(WaitUntilIdle(other));
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(fLeft->events.size(), 4u);
	if (other->Lock())
		other->Quit();
	EXPECT_TRUE(WaitUntilGone(other));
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
