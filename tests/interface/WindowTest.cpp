// Window and view geometry, resizing modes, Show/Hide counting, closing.
#include "WindowTestSupport.h"

#include <Screen.h>

#include "host/DisplayHeadless.h"
#include "interface/WindowPort.h"

namespace wf::testing {
namespace {

// These tests compare what a window reports about itself with what the headless display recorded
// for it. A typical test builds the window with MakeWindow, adds views while it is still hidden,
// calls Start to show it and wait for its thread, and then changes it. Where the display or a hook
// is reached through the window's thread, WaitUntilIdle comes before the check. Attached views are
// changed with the window's lock held, and the fixture's TearDown quits whatever window is left.
class WindowGeometry : public WindowTest
{
};

TEST_F(WindowGeometry, FrameAndBoundsIncludeBothCorners)
{
	MakeWindow(BRect(200, 200, 960, 440));
	EXPECT_EQ(fWindow->Frame(), BRect(200, 200, 960, 440));
	// Both edges belong to the rectangle, so 200 to 960 is a width of 760 but covers 761 pixel
	// columns. The display counts pixels and therefore reports 761 by 241.
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 760, 240));
	Start();
	DisplayWindowSettings state;
	ASSERT_TRUE(Headless()->GetWindowState(WindowPort::IdOf(fWindow), &state, nullptr, nullptr));
	EXPECT_EQ(state.width, 761);
	EXPECT_EQ(state.height, 241);

	ASSERT_TRUE(fWindow->Lock());
	// ResizeTo takes the same one-less measure: with the left edge at 10, a width of 419 puts the
	// right edge at 429 and covers 420 pixels.
	fWindow->ResizeTo(419, 229);
	fWindow->MoveTo(10, 20);
	// Answered at once, before the window's thread has done anything.
	EXPECT_EQ(fWindow->Frame(), BRect(10, 20, 429, 249));
	fWindow->CenterOnScreen();
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	EXPECT_EQ(screen, BRect(0, 0, 1919, 1079));
	// Centring works on pixel counts: (1920 - 420) / 2 = 750 and (1080 - 230) / 2 = 425.
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(750, 425));
	fWindow->Unlock();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	ASSERT_TRUE(Headless()->GetWindowState(WindowPort::IdOf(fWindow), &state, nullptr, nullptr));
	EXPECT_EQ(state.left, 750);
	EXPECT_EQ(state.top, 425);
	EXPECT_EQ(state.width, 420);
	EXPECT_EQ(state.height, 230);
	int32 width = 0, height = 0;
	EXPECT_FALSE(ReadPixels(fWindow, &width, &height).empty());
	EXPECT_EQ(width, 420);
	EXPECT_EQ(height, 230);
}

TEST_F(WindowGeometry, ViewsFollowTheirResizingModeWhenTheWindowGrows)
{
	// Each view starts at 10 to 29 on both axes. Following both edges stretches it by the growth
	// (29 + 40 = 69, 29 + 20 = 49), following only the far edge shifts it by the growth, and
	// centring shifts it by half, 20 and 10.
	const struct
	{
		const char* name;
		uint32 mode;
		BRect after; // the window grows by 40 × 20 from 100 × 100
	} cases[] = {
	    {"none", B_FOLLOW_NONE, BRect(10, 10, 29, 29)},
	    {"left top", B_FOLLOW_LEFT_TOP, BRect(10, 10, 29, 29)},
	    {"all", B_FOLLOW_ALL, BRect(10, 10, 69, 49)},
	    {"left right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 69, 29)},
	    {"right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(50, 30, 69, 49)},
	    {"top bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 29, 49)},
	    {"centred", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(30, 20, 49, 39)},
	};
	MakeWindow(BRect(0, 0, 99, 99));
	std::vector<ProbeView*> views;
	for (const auto& c : cases) {
		// B_FRAME_EVENTS is needed for FrameResized and FrameMoved to be called, which the
		// counters below rely on.
		ProbeView* view =
		    new ProbeView(BRect(10, 10, 29, 29), c.name, c.mode, B_WILL_DRAW | B_FRAME_EVENTS);
		fWindow->AddChild(view);
		views.push_back(view);
	}
	// A child of a following parent follows that parent.
	ProbeView* inner = new ProbeView(BRect(0, 0, 9, 9), "inner", B_FOLLOW_ALL);
	// Index 2 is the "all" case. Its 40 by 20 growth passes on to the child, whose far corner goes
	// from (9, 9) to (49, 29).
	views[2]->AddChild(inner);
	Start();
	ASSERT_TRUE(fWindow->Lock());
	fWindow->ResizeBy(40, 20);
	for (size_t i = 0; i < views.size(); i++)
		EXPECT_EQ(views[i]->Frame(), cases[i].after) << cases[i].name;
	EXPECT_EQ(inner->Frame(), BRect(0, 0, 49, 29));
	// The counters are read before the lock is released, so the frame hooks must run within
	// ResizeBy and not wait for the window's thread.
	EXPECT_EQ(views[0]->resized, 0);
	EXPECT_EQ(views[2]->resized, 1);
	EXPECT_EQ(views[4]->moved, 1);
	fWindow->Unlock();
}

TEST_F(WindowGeometry, ShowAndHideNestForWindowsAndViews)
{
	MakeWindow();
	ProbeView* view = new ProbeView(BRect(0, 0, 9, 9), "v");
	fWindow->AddChild(view);
	EXPECT_TRUE(fWindow->IsHidden());
	Start();
	EXPECT_FALSE(fWindow->IsHidden());
	int32 id = WindowPort::IdOf(fWindow);
	bool visible = false;

	// Shown twice: one Hide leaves it shown, the second hides it.
	fWindow->Show();
	fWindow->Hide();
	EXPECT_FALSE(fWindow->IsHidden());
	fWindow->Hide();
	EXPECT_TRUE(fWindow->IsHidden());
	// There is no wait after Hide, so the change must have reached the display by the time Hide
	// returns.
	ASSERT_TRUE(Headless()->GetWindowState(id, nullptr, &visible, nullptr));
	EXPECT_FALSE(visible);
	// The window count may go below hidden: this Hide takes it from 0 to -1, the next Show only
	// brings it back to 0, and the one after that to 1, which is visible.
	fWindow->Hide();
	fWindow->Show();
	EXPECT_TRUE(fWindow->IsHidden());
	fWindow->Show();
	EXPECT_FALSE(fWindow->IsHidden());
	ASSERT_TRUE(Headless()->GetWindowState(id, nullptr, &visible, nullptr));
	EXPECT_TRUE(visible);

	ASSERT_TRUE(fWindow->Lock());
	// Views count hides, so two of them need two Shows. Unlike a window, a view does not save up
	// an extra Show, and a single Hide afterwards is enough.
	view->Hide();
	view->Hide();
	view->Show();
	EXPECT_TRUE(view->IsHidden());
	view->Show();
	EXPECT_FALSE(view->IsHidden());
	view->Show(); // not below shown
	view->Hide();
	EXPECT_TRUE(view->IsHidden());
	fWindow->Unlock();
}

TEST_F(WindowGeometry, FindViewAndConversionsThroughTheTree)
{
	MakeWindow(BRect(100, 50, 299, 249));
	ProbeView* outer = new ProbeView(BRect(10, 20, 109, 119), "outer");
	// The view is 21 pixels square, so its centre is (10, 10) in its own coordinates. Adding its
	// origin and that of "outer" gives x = 10 + 5 + 10 = 25 and y = 20 + 6 + 10 = 36 in the
	// window.
	ProbeView* inner = new ProbeView(BRect(5, 6, 25, 26), "inner");
	outer->AddChild(inner);
	fWindow->AddChild(outer);
	Start();
	EXPECT_EQ(FindView(fWindow, "inner"), inner);
	EXPECT_EQ(FindView(fWindow, "missing"), nullptr);
	// The test hooks aim at views by name: the centre of "inner" in window coordinates.
	EXPECT_EQ(WindowPointOf(inner), BPoint(25, 36));
	EXPECT_TRUE(ClickView(fWindow, "inner"));
	EXPECT_FALSE(ClickView(fWindow, "missing"));
	ASSERT_FALSE(inner->events.empty());
	EXPECT_EQ(inner->events[0].what, (uint32)B_MOUSE_DOWN);
	EXPECT_EQ(inner->events[0].where, BPoint(10, 10));
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(inner->Parent(), outer);
	EXPECT_EQ(inner->Window(), fWindow);
	// Each level adds its origin: 100 + 10 + 5 + 1 = 116 and 50 + 20 + 6 + 2 = 78.
	EXPECT_EQ(inner->ConvertToScreen(BPoint(1, 2)), BPoint(116, 78));
	EXPECT_EQ(inner->ConvertFromScreen(BPoint(116, 78)), BPoint(1, 2));
	EXPECT_EQ(inner->Bounds(), BRect(0, 0, 20, 20));
	EXPECT_TRUE(outer->RemoveChild(inner));
	EXPECT_EQ(inner->Window(), nullptr);
	EXPECT_EQ(fWindow->FindView("inner"), nullptr);
	fWindow->Unlock();
	// RemoveChild only detaches the view, so from then on the test owns it and must delete it.
	delete inner;
}

TEST_F(WindowGeometry, LooksAndFlagsReachTheScreen)
{
	MakeWindow(BRect(0, 0, 274, 115), B_NO_BORDER_WINDOW_LOOK,
	           B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK);
	Start();
	DisplayWindowSettings state;
	bool minimized = false;
	int32 id = WindowPort::IdOf(fWindow);
	ASSERT_TRUE(Headless()->GetWindowState(id, &state, nullptr, &minimized));
	EXPECT_TRUE(state.borderless);
	EXPECT_FALSE(state.resizable);
	fWindow->Minimize(true);
	ASSERT_TRUE(Headless()->GetWindowState(id, nullptr, nullptr, &minimized));
	EXPECT_TRUE(minimized);
	ASSERT_TRUE(fWindow->Lock());
	fWindow->SetTitle("renamed");
	fWindow->Unlock();
	ASSERT_TRUE(Headless()->GetWindowState(id, &state, nullptr, nullptr));
	EXPECT_EQ(state.title, "renamed");
	EXPECT_EQ(FindWindow("renamed"), fWindow);
}

TEST_F(WindowGeometry, CloseButtonAsksQuitRequested)
{
	MakeWindow();
	fWindow->allowQuit = false;
	Start();
	RequestClose(fWindow);
	// The request is answered on the window's thread, so the count is read only after that thread
	// has caught up.
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(fWindow->quitRequests, 1);
	EXPECT_FALSE(fDeleted);

	fWindow->allowQuit = true;
	RequestClose(fWindow);
	EXPECT_TRUE(WaitUntilDeleted());
}

TEST_F(WindowGeometry, TheLastWindowShownOrClickedIsActive)
{
	MakeWindow(BRect(0, 0, 99, 99));
	Start();
	EXPECT_TRUE(fWindow->IsActive());
	// The window's destructor writes to this flag, so it must outlive the window; the fixture's
	// own flag follows fWindow alone.
	std::atomic<bool> otherGone{false};
	ProbeWindow* other = new ProbeWindow(BRect(200, 0, 299, 99), "other");
	other->deleted = &otherGone;
	other->Show();
	ASSERT_TRUE(WaitUntilIdle(other));
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_TRUE(other->IsActive());
	EXPECT_FALSE(fWindow->IsActive());

	Click(fWindow, BPoint(5, 5));
	ASSERT_TRUE(WaitUntilIdle(other));
	EXPECT_TRUE(fWindow->IsActive());
	EXPECT_FALSE(other->IsActive());

	ASSERT_TRUE(other->Lock());
	// Quit is called with the lock held, and no Unlock follows because the window may already be
	// gone.
	other->Quit();
	EXPECT_TRUE(WaitUntilGone(other));
	EXPECT_TRUE(otherGone);
}

TEST_F(WindowGeometry, TheWindowManagersMovesAndResizesReachTheWindowAndItsViews)
{
	MakeWindow(BRect(100, 100, 199, 149));
	ProbeView* view =
	    new ProbeView(BRect(0, 0, 99, 49), "all", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS);
	view->SetViewColor(0, 0, 255);
	fWindow->AddChild(view);
	Start();
	// The injected size is in pixels: 160 by 90 at (300, 200) ends at 300 + 160 - 1 = 459 and 200
	// + 90 - 1 = 289.
	Headless()->InjectFrameChange(WindowPort::IdOf(fWindow), 300, 200, 160, 90);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(fWindow->Frame(), BRect(300, 200, 459, 289));
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(view->Frame(), BRect(0, 0, 159, 89));
	EXPECT_EQ(view->resized, 1);
	fWindow->Unlock();
	// The new part of the window is drawn.
	EXPECT_EQ(PixelAt(159, 89), Rgb(Argb(0, 0, 255)));
}

TEST_F(WindowGeometry, SizeLimitsHoldTheWindowAndReachTheWindowManager)
{
	MakeWindow(BRect(100, 100, 199, 149));
	Start();
	const int32 id = WindowPort::IdOf(fWindow);
	// Limits above the frame grow the window to them.
	fWindow->SetSizeLimits(149, 399, 79, 32767);
	EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 249, 179));
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	DisplayWindowSettings state;
	ASSERT_TRUE(Headless()->GetWindowState(id, &state, nullptr, nullptr));
	EXPECT_EQ(state.width, 150);
	EXPECT_EQ(state.height, 80);
	// The limits were given in frame measure, one less than the pixel count, so 149 becomes 150
	// here and 32767 becomes 32768.
	EXPECT_EQ(state.minWidth, 150);
	EXPECT_EQ(state.minHeight, 80);
	EXPECT_EQ(state.maxWidth, 400);
	EXPECT_EQ(state.maxHeight, 32768);

	// The user's resizes stop at them ...
	Headless()->InjectFrameChange(id, 100, 100, 60, 40);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 249, 179));
	// Width and height are limited separately: 500 is cut to 400 pixels, giving a right edge of
	// 499, while 120 lies within the limits and stays.
	Headless()->InjectFrameChange(id, 100, 100, 500, 120);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 499, 219));
	// ... and so do the program's.
	fWindow->ResizeTo(10, 10);
	EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 249, 179));
}

TEST_F(WindowGeometry, FrameAndVisibilityMayBeReadWithoutTheLock)
{
	MakeWindow(BRect(0, 0, 99, 99));
	Start();
	// Another window's thread, as docking reads its neighbours: frames are always whole.
	std::atomic<bool> stop{false};
	std::atomic<int> torn{0};
	std::thread reader([&] {
		while (!stop) {
			BRect frame = fWindow->Frame();
			// The writer only sets widths of 99 and 149. A left edge of 6 read together with a
			// right edge of 104 from the move before would give 98 and be counted.
			if (frame.Width() != 99 && frame.Width() != 149)
				torn++;
			(void)fWindow->IsHidden();
			(void)FindWindow("test window");
		}
	});
	for (int i = 0; i < 200; i++) {
		ASSERT_TRUE(fWindow->Lock());
		fWindow->MoveTo(i, i);
		fWindow->ResizeTo(i % 2 != 0 ? 149 : 99, 99);
		fWindow->Unlock();
		fWindow->Hide();
		fWindow->Show();
		fWindow->SetTitle(i % 2 != 0 ? "renamed window" : "test window");
	}
	stop = true;
	reader.join();
	EXPECT_EQ(torn, 0);
}

TEST_F(WindowGeometry, MovesByFromTwoThreadsAllCount)
{
	MakeWindow(BRect(0, 0, 99, 99));
	Start();
	// MoveBy builds on the current position, so two unlocked threads could overwrite each other's
	// step. All 1000 steps of (1, 2) from the origin must add up to (1000, 2000).
	auto mover = [this] {
		for (int i = 0; i < 500; i++)
			fWindow->MoveBy(1, 2);
	};
	std::thread other(mover);
	mover();
	other.join();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(1000, 2000));
}

// A view in a window changed by a thread that does not hold the window's lock stops the
// program, naming the call.
TEST_F(WindowGeometry, ChangingAViewWithoutTheWindowsLockStops)
{
#if !WF_LOCK_CHECKS
	GTEST_SKIP() << "built without the lock checks";
#endif
	// The window already runs a thread of its own. This style starts the test program afresh for
	// the dying child instead of only forking a process with several threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	MakeWindow();
	ProbeView* view = new ProbeView(BRect(0, 0, 49, 49), "view");
	fWindow->AddChild(view);
	Start();
	const struct
	{
		const char* call;
		std::function<void()> change;
	} cases[] = {
	    {"Invalidate", [&] { view->Invalidate(); }},
	    {"SetHighColor", [&] { view->SetHighColor(1, 2, 3); }},
	    {"AddChild", [&] { view->AddChild(new BView(BRect(0, 0, 9, 9), "child", 0, 0)); }},
	    {"FillRect", [&] { view->FillRect(BRect(0, 0, 9, 9)); }},
	};
	// Each change runs in the child process, so the parent's view stays as it was for the next
	// case.
	for (const auto& c : cases)
		EXPECT_DEATH(c.change(), std::string(c.call) + ".*not locked") << c.call;
}

} // namespace
} // namespace wf::testing
