#include <gtest/gtest.h>

#include <View.h>
#include <Window.h>

#include "EqView.h"
#include "EqWindow.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinDock.h"
#include "SkinPointer.h"
#include "SkinWindowTestSupport.h"

using namespace skintest;
using namespace wf::testing;

namespace {

// The main player's part in docking: a borderless window dragged by its title strip
// through the dock.
class DragView : public BView
{
public:
	DragView(BRect frame) : BView(frame, "drag", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}

	void MouseDown(BPoint where) override
	{
		fDragging = true;
		BeginWindowDrag(this, where, &fStartScreen, &fWindowStart);
	}
	void MouseMoved(BPoint where, uint32, const BMessage*) override
	{
		if (fDragging)
			DragWindow(this, where, fStartScreen, fWindowStart, dock);
	}
	void MouseUp(BPoint) override
	{
		if (fDragging && dock != nullptr)
			dock->UpdateDock();
		fDragging = false;
	}

	SkinDock* dock = nullptr;

private:
	bool fDragging = false;
	BPoint fStartScreen, fWindowStart;
};

class DockedWindowsTest : public ::testing::TestWithParam<int>
{
protected:
	static void SetUpTestSuite()
	{
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
	}

	void SetUp() override
	{
		const int s = GetParam();
		fSkin = MakeSkin({{"pledit.bmp", PatternSheet(kPleditId, 280, 186)},
		                  {"eqmain.bmp", PatternSheet(kEqMainId, 275, 315)}},
		                 s);
		ASSERT_NE(fSkin, nullptr);
		// The playlist as the skin-mode controller places it, two blank rows below the main
		// player; the equaliser further down.
		const BPoint at(100, 60);
		fMain = new BWindow(BRect(at.x, at.y, at.x + 275 * s - 1, at.y + 116 * s - 1),
		                    "Wrenfold Player", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
		fMainView = new DragView(fMain->Bounds());
		fMain->AddChild(fMainView);
		fPlaylist = new PlaylistWindow(at + BPoint(0, 116 * s + 2), fSkin.get(), BMessenger(), s);
		fEq = new EqWindow(at + BPoint(0, 232 * s + 40), fSkin.get(), BMessenger(), s);
		for (BWindow* window : Windows()) {
			window->Show();
			ASSERT_TRUE(WaitUntilIdle(window));
		}
		fDock.Build(fMain, fPlaylist, fEq);
		auto give = [this](BWindow* window, auto assign) {
			ASSERT_TRUE(window->Lock());
			assign();
			window->Unlock();
		};
		give(fMain, [this] { fMainView->dock = &fDock; });
		give(fPlaylist, [this] { fPlaylist->view->dock = &fDock; });
		give(fEq, [this] { fEq->view->dock = &fDock; });
	}

	void TearDown() override
	{
		for (BWindow* window : Windows()) {
			if (window->Lock())
				window->Quit();
			EXPECT_TRUE(WaitUntilGone(window));
		}
	}

	std::vector<BWindow*> Windows() { return {fMain, fPlaylist, fEq}; }

	// Presses at grab (window coordinates), moves the pointer by each step in turn (screen
	// pixels, from the press) and releases.
	void Drag(BWindow* window, BPoint grab, std::initializer_list<BPoint> steps)
	{
		const BPoint start = window->Frame().LeftTop() + grab;
		MouseDown(window, grab);
		BPoint last = start;
		for (BPoint step : steps) {
			last = start + step;
			MouseMoved(window, InWindow(window, last), B_PRIMARY_MOUSE_BUTTON);
		}
		MouseUp(window, InWindow(window, last));
		for (BWindow* each : Windows())
			WaitUntilIdle(each);
	}

	BPoint TitleOf(BWindow* window) const { return BPoint(60 * GetParam(), 7 * GetParam()); }
	BPoint LeftTop(BWindow* window) const { return window->Frame().LeftTop(); }

	std::unique_ptr<WinampSkin> fSkin;
	BWindow* fMain = nullptr;
	DragView* fMainView = nullptr;
	PlaylistWindow* fPlaylist = nullptr;
	EqWindow* fEq = nullptr;
	SkinDock fDock;
};

INSTANTIATE_TEST_SUITE_P(Scales, DockedWindowsTest, ::testing::Values(1, 2));

TEST_P(DockedWindowsTest, SnappedTogetherTheyMoveAsOneAndComeApartWhenDraggedAway)
{
	// Three pixels apart, as placed: not docked.
	EXPECT_FALSE(fDock.docked[1]);
	EXPECT_FALSE(fDock.docked[2]);

	// Within 12 pixels below, each snaps onto the window above, sharing its bottom row.
	Drag(fPlaylist, TitleOf(fPlaylist), {BPoint(0, -1)});
	EXPECT_EQ(LeftTop(fPlaylist), BPoint(100, fMain->Frame().bottom));
	Drag(fEq, TitleOf(fEq), {BPoint(0, fPlaylist->Frame().bottom + 2 - LeftTop(fEq).y)});
	EXPECT_EQ(LeftTop(fEq), BPoint(100, fPlaylist->Frame().bottom));
	EXPECT_TRUE(fDock.docked[1]);
	EXPECT_TRUE(fDock.docked[2]);

	// The main player drags both along, to the pixel, at every step.
	const BPoint playlistOffset = LeftTop(fPlaylist) - LeftTop(fMain);
	const BPoint eqOffset = LeftTop(fEq) - LeftTop(fMain);
	const BPoint grab = TitleOf(fMain);
	const BPoint start = LeftTop(fMain) + grab;
	MouseDown(fMain, grab);
	for (BPoint step : {BPoint(40, 30), BPoint(300, 120), BPoint(301, 121)}) {
		SCOPED_TRACE(step.x);
		MouseMoved(fMain, InWindow(fMain, start + step), B_PRIMARY_MOUSE_BUTTON);
		WaitUntilIdle(fPlaylist);
		WaitUntilIdle(fEq);
		EXPECT_EQ(LeftTop(fMain), BPoint(100, 60) + step);
		EXPECT_EQ(LeftTop(fPlaylist) - LeftTop(fMain), playlistOffset);
		EXPECT_EQ(LeftTop(fEq) - LeftTop(fMain), eqOffset);
	}
	MouseUp(fMain, InWindow(fMain, start + BPoint(301, 121)));
	EXPECT_TRUE(fDock.docked[1]);
	EXPECT_TRUE(fDock.docked[2]);

	// The playlist dragged away alone leaves the group, and so does the equaliser under it.
	const BPoint mainAt = LeftTop(fMain);
	Drag(fPlaylist, TitleOf(fPlaylist), {BPoint(200, 150)});
	EXPECT_FALSE(fDock.docked[1]);
	EXPECT_FALSE(fDock.docked[2]);
	const BPoint playlistAt = LeftTop(fPlaylist);
	Drag(fEq, TitleOf(fEq), {BPoint(800, 0)}); // out of the way of what follows
	Drag(fMain, TitleOf(fMain), {BPoint(-50, -20)});
	EXPECT_EQ(LeftTop(fMain), mainAt + BPoint(-50, -20));
	EXPECT_EQ(LeftTop(fPlaylist), playlistAt);

	// Brought back to 12 pixels under the main player, overlapping it, it snaps and docks.
	const BRect main = fMain->Frame();
	const BPoint near(main.left + 7, main.bottom + 12);
	Drag(fPlaylist, TitleOf(fPlaylist), {near - LeftTop(fPlaylist)});
	EXPECT_EQ(LeftTop(fPlaylist), BPoint(main.left, main.bottom));
	EXPECT_TRUE(fDock.docked[1]);
	Drag(fMain, TitleOf(fMain), {BPoint(10, 10)});
	EXPECT_EQ(LeftTop(fPlaylist) - LeftTop(fMain), BPoint(0, main.Height()));

	// 13 pixels away is too far to snap.
	Drag(fPlaylist, TitleOf(fPlaylist), {BPoint(0, 13)});
	EXPECT_EQ(LeftTop(fPlaylist).y, fMain->Frame().bottom + 13);
	EXPECT_FALSE(fDock.docked[1]);
}

} // namespace
