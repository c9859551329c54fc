// Window drags with the real pointer: xdotool presses, moves and releases on an X server of
// the test's own, once without a window manager and once under openbox. A borderless window
// dragged by hand keeps the pressed point under the pointer to the pixel, a view holding the
// pointer hears it outside its window and the release there, and MoveTo lands where asked.
// Under openbox a resize stops at the window's size limits.
// Skipped outside scripts/session-run (no WF_TEST_DISPLAY), like the other real-display tests.
#include <View.h>
#include <Window.h>

#include "PrivateXServer.h"
#include "TestDisplay.h"
#include "WindowTesting.h"

#include "host/DisplayHeadless.h"
#include "host/DisplaySdl.h"

#include <Message.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace wf::testing {
namespace {

const BRect kFrame(200, 150, 399, 269);

// Left half: drags the window the usual Haiku way. Right half: holds the pointer and notes
// where it went, in screen coordinates.
class DragView : public BView
{
public:
	DragView(BRect frame) : BView(frame, "drag", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		SetViewColor(70, 110, 160);
	}

	void MouseDown(BPoint where) override
	{
		_Note("down", where);
		fDragging = where.x < Bounds().Width() / 2;
		fGrab = where;
		SetMouseEventMask(B_POINTER_EVENTS,
		                  B_LOCK_WINDOW_FOCUS | (fDragging ? B_NO_POINTER_HISTORY : 0));
	}

	void MouseMoved(BPoint where, uint32, const BMessage*) override
	{
		if (Window()->CurrentMessage()->GetInt32("buttons", 0) == 0)
			return;
		_Note("moved", where);
		if (fDragging) {
			Window()->MoveTo(ConvertToScreen(where) - fGrab);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fHeld.push_back(ConvertToScreen(where));
	}

	void MouseUp(BPoint where) override
	{
		_Note("up", where);
		std::lock_guard<std::mutex> lock(fLock);
		fReleases.push_back(ConvertToScreen(where));
	}

	// What reached the view, in order, with screen positions: "down 350,200", "moved …", "up …".
	std::vector<std::string> Events()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fEvents;
	}

	std::vector<BPoint> Held()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fHeld;
	}

	std::vector<BPoint> Releases()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fReleases;
	}

private:
	void _Note(const char* what, BPoint where)
	{
		BPoint screen = ConvertToScreen(where);
		std::lock_guard<std::mutex> lock(fLock);
		fEvents.push_back(std::string(what) + " " + std::to_string((int)screen.x) + "," +
		                  std::to_string((int)screen.y));
	}

	bool fDragging = false; // window thread only
	BPoint fGrab;
	std::mutex fLock;
	std::vector<BPoint> fHeld;
	std::vector<BPoint> fReleases;
	std::vector<std::string> fEvents;
};

class DragWindow : public BWindow
{
public:
	DragWindow(std::atomic<bool>* deleted)
	    : BWindow(kFrame, "drag test", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
	              B_NOT_RESIZABLE),
	      fDeleted(deleted)
	{
		fView = new DragView(Bounds());
		AddChild(fView);
	}

	~DragWindow() override { *fDeleted = true; }

	DragView* fView;

private:
	std::atomic<bool>* fDeleted;
};

struct DragCase
{
	const char* name;
	bool windowManager;
};

void PrintTo(const DragCase& c, std::ostream* out)
{
	*out << c.name;
}

class SdlDrag : public ::testing::TestWithParam<DragCase>
{
protected:
	void SetUp() override
	{
		if (TestDisplayName() == nullptr)
			GTEST_SKIP() << "no test display (run through scripts/session-run)";
		fX = std::make_unique<PrivateXServer>(GetParam().windowManager);
		ASSERT_NE(fX->Display(), nullptr) << "Xvfb or openbox did not start";
		fSdl = InstallSdlOnTestDisplay(fX->Display());
		ASSERT_NE(fSdl, nullptr);
	}

	void TearDown() override
	{
		if (fSdl != nullptr)
			DisplayServer::Install(new DisplayHeadless(1920, 1080));
		fX.reset();
	}

	void Pump(int times)
	{
		for (int i = 0; i < times; i++)
			fSdl->Pump(2000);
	}

	// Runs a command against the display while this thread pumps SDL; its output.
	std::string RunWhilePumping(const std::string& command)
	{
		return fX->Run(command, [this] { fSdl->Pump(2000); });
	}

	// Where the X server has the window's left-top corner, (-1, -1) when it cannot tell.
	BPoint XPosition()
	{
		return fX->WindowPosition("drag test", [this] { fSdl->Pump(2000); });
	}

	// Pumps until the window's frame and the X server both have its left-top at where.
	void ExpectAt(BWindow* window, BPoint where)
	{
		bigtime_t limit = system_time() + 10000000;
		while (system_time() < limit &&
		       (window->Frame().LeftTop() != where || XPosition() != where))
			Pump(10);
		EXPECT_EQ(window->Frame().LeftTop(), where);
		EXPECT_EQ(XPosition(), where);
	}

	// Quits the window and pumps until it is gone.
	void Close(BWindow* window, const std::atomic<bool>& deleted)
	{
		if (window->Lock())
			window->Quit();
		bigtime_t limit = system_time() + 10000000;
		while (!deleted && system_time() < limit)
			Pump(1);
	}

	std::unique_ptr<PrivateXServer> fX;
	DisplaySdl* fSdl = nullptr; // owned by DisplayServer once installed
};

TEST_P(SdlDrag, TheWindowFollowsThePointerAndAHeldViewHearsItOutside)
{
	std::atomic<bool> deleted{false};
	DragWindow* window = new DragWindow(&deleted);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	ExpectAt(window, kFrame.LeftTop());

	// Asked for by the program.
	ASSERT_TRUE(window->Lock());
	window->MoveTo(300, 200);
	window->Unlock();
	ExpectAt(window, BPoint(300, 200));

	// Dragged by the left half, pressed 10 pixels in from the corner.
	RunWhilePumping(
	    "xdotool mousemove --sync 310 210 mousedown 1" +
	    PrivateXServer::Moves({{320, 215}, {390, 260}, {480, 300}, {610, 420}, {700, 450}}) +
	    " mouseup 1");
	ExpectAt(window, BPoint(690, 440));

	// The right half holds the pointer out of the window and hears the release there.
	RunWhilePumping("xdotool mousemove --sync 800 470 mousedown 1" +
	                PrivateXServer::Moves({{820, 480}, {820, 700}, {1000, 760}}) + " mouseup 1");
	bigtime_t limit = system_time() + 10000000;
	while (system_time() < limit && window->fView->Releases().size() < 2)
		Pump(10);
	std::vector<BPoint> held = window->fView->Held();
	ASSERT_FALSE(held.empty());
	EXPECT_EQ(held.back(), BPoint(1000, 760));
	std::vector<BPoint> releases = window->fView->Releases();
	ASSERT_EQ(releases.size(), 2u);
	EXPECT_EQ(releases[0], BPoint(700, 450));
	EXPECT_EQ(releases[1], BPoint(1000, 760));
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(690, 440));
	Close(window, deleted);
}

// The focus moves while a drag is under way (without a window manager the display gives a
// pressed window the keyboard itself, and that focus change can come in after a quick
// drag's moves): the view hears every move and then one release, in the order they came.
TEST_P(SdlDrag, AFocusChangeMidDragKeepsItsMovesAndRelease)
{
	std::atomic<bool> deleted{false};
	DragWindow* window = new DragWindow(&deleted);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	ExpectAt(window, kFrame.LeftTop());
	BWindow* other = new BWindow(BRect(700, 500, 799, 579), "elsewhere", B_TITLED_WINDOW, 0);
	other->Show();
	ASSERT_TRUE(WaitUntilIdle(other));

	// Pressed on the right half, which holds the pointer.
	RunWhilePumping("xdotool mousemove --sync 350 200 mousedown 1");
	bigtime_t limit = system_time() + 10000000;
	while (system_time() < limit && window->fView->Events().empty())
		Pump(10);
	Pump(50);
	ASSERT_EQ(window->fView->Events(), std::vector<std::string>{"down 350,200"});
	// The rest comes while the display is not looking, so the moves and the release wait in
	// its queue behind the focus change.
	fX->Run("xdotool search --name '^elsewhere$' windowfocus" +
	            PrivateXServer::Moves({{360, 210}, {420, 260}, {520, 300}}) + " mouseup 1",
	        [] { snooze(1000); });
	limit = system_time() + 10000000;
	while (system_time() < limit && window->fView->Releases().empty())
		Pump(10);
	Pump(50);
	EXPECT_EQ(window->fView->Events(),
	          (std::vector<std::string>{"down 350,200", "moved 360,210", "moved 420,260",
	                                    "moved 520,300", "up 520,300"}));

	if (other->Lock())
		other->Quit();
	Close(window, deleted);
}

// A resize asked of the window manager below the window's size limits stops at them.
TEST_P(SdlDrag, AResizeBelowTheSizeLimitsStopsAtThem)
{
	if (!GetParam().windowManager)
		GTEST_SKIP() << "only a window manager holds a window to its size hints";
	BWindow* window = new BWindow(BRect(300, 200, 499, 319), "limits test", B_TITLED_WINDOW, 0);
	window->SetSizeLimits(149, 32767, 99, 32767);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	Pump(20);
	RunWhilePumping("xdotool search --name '^limits test$' windowsize 60 40");
	bigtime_t limit = system_time() + 10000000;
	while (system_time() < limit && window->Frame().Width() != 149)
		Pump(10);
	Pump(20);
	EXPECT_EQ(window->Frame().Width(), 149);
	EXPECT_EQ(window->Frame().Height(), 99);
	if (window->Lock())
		window->Quit();
	Pump(20);
}

// A move that X reports before the window is taken into another window and that SDL reads
// after (as when a window manager frames a new window) is counted from where X has the
// window, not from its new parent's corner as well.
TEST_P(SdlDrag, AMoveReadAfterTheWindowIsReparentedLandsWhereXHasIt)
{
	if (GetParam().windowManager)
		GTEST_SKIP() << "the test itself plays the window manager";
	std::atomic<bool> deleted{false}, parentDeleted{false};
	DragWindow* parent = new DragWindow(&parentDeleted);
	ASSERT_TRUE(parent->Lock());
	parent->SetTitle("parent");
	parent->MoveTo(300, 200);
	parent->Unlock();
	parent->Show();
	ASSERT_TRUE(WaitUntilIdle(parent));
	DragWindow* window = new DragWindow(&deleted);
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	ExpectAt(window, kFrame.LeftTop());

	// Moved by another client onto the parent's corner, then put into it, all before the
	// display reads the move.
	fX->Run("sh -c 'w=$(xdotool search --name \"^drag test$\"); "
	        "p=$(xdotool search --name \"^parent$\"); "
	        "xdotool windowmove --sync $w 300 200 windowreparent $w $p'",
	        [] {});
	ExpectAt(window, BPoint(300, 200));
	// Back on the root before the windows go, each as it came.
	RunWhilePumping("sh -c 'xdotool search --name \"^drag test$\" windowreparent "
	                "$(xwininfo -root | awk \"/Window id/ {print \\$4}\")'");
	Close(window, deleted);
	Close(parent, parentDeleted);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SdlDrag,
                         ::testing::Values(DragCase{"NoWindowManager", false},
                                           DragCase{"Openbox", true}),
                         [](const ::testing::TestParamInfo<DragCase>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace
} // namespace wf::testing
