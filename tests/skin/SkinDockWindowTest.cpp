/*
 * Repeats the docking checks on real BWindows, with no fake host set, on a headless display unless
 * one is already in use. The windows are shown and idle before the dock reads their frames.
 */
#include <gtest/gtest.h>

#include <Window.h>

#include "SkinDock.h"
#include "WindowTesting.h"

using namespace wf::testing;

namespace {

class SkinDockOnWindows : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
	}

	void SetUp() override
	{
		const char* titles[] = {"main player", "playlist", "equaliser"};
		for (int i = 0; i < 3; i++) {
			// Stacked under each other, each sharing its top row with the one above.
			float top = 100 + 115 * i;
			fWindows[i] = new BWindow(BRect(100, top, 374, top + 115), titles[i],
			                          B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
			fWindows[i]->Show();
			ASSERT_TRUE(WaitUntilIdle(fWindows[i]));
		}
	}

	void TearDown() override
	{
		for (BWindow* window : fWindows) {
			// Quit needs the window locked and deletes it, so the pointer must not be followed
			// afterwards.
			if (window->Lock())
				window->Quit();
			EXPECT_TRUE(WaitUntilGone(window));
		}
	}

	BWindow* fWindows[3] = {};
};

TEST_F(SkinDockOnWindows, MovingTheMainPlayerCarriesTheDockedWindowsButNotAHiddenOne)
{
	SkinDock dock;
	dock.Build(fWindows[0], fWindows[1], fWindows[2]);
	ASSERT_TRUE(dock.docked[1]);
	ASSERT_TRUE(dock.docked[2]);

	BPoint p = dock.Move(fWindows[0], BPoint(600, 300));
	EXPECT_EQ(p, BPoint(600, 300));
	EXPECT_EQ(fWindows[1]->Frame(), BRect(600, 415, 874, 530));
	EXPECT_EQ(fWindows[2]->Frame(), BRect(600, 530, 874, 645));

	// A hidden window is left out of the group.
	fWindows[2]->Hide();
	ASSERT_TRUE(WaitUntilIdle(fWindows[2]));
	ASSERT_TRUE(fWindows[0]->Lock());
	// Moving the main player itself is left to the caller of Move. It has to be in place before
	// UpdateDock, or the playlist, already at 415, would not be touching it.
	fWindows[0]->MoveTo(p);
	fWindows[0]->Unlock();
	dock.UpdateDock();
	EXPECT_TRUE(dock.docked[1]);
	EXPECT_FALSE(dock.docked[2]);
	dock.Move(fWindows[0], BPoint(700, 300));
	EXPECT_EQ(fWindows[1]->Frame().LeftTop(), BPoint(700, 415));
	EXPECT_EQ(fWindows[2]->Frame().LeftTop(), BPoint(600, 530));
}

} // namespace
