// The docked skinned windows dragged with the real pointer: xdotool presses, moves and
// releases on an X server of the test's own, without a window manager and under openbox, at
// single and double size. Dragged by its title strip, the main player takes the station
// list and the equaliser along to the pixel (as the X server places them); the station
// list dragged away comes out of the group, and brought back within 12 pixels it snaps
// under the main player and docks again. Skipped outside scripts/session-run.
#include <gtest/gtest.h>

#include <Window.h>

#include <memory>
#include <ostream>
#include <string>

#include "EqView.h"
#include "EqWindow.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "PrivateXServer.h"
#include "SkinDock.h"
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "SkinWindowTestSupport.h"
#include "TestDisplay.h"
#include "host/DisplayHeadless.h"
#include "host/DisplaySdl.h"

using namespace skintest;
using namespace wf::testing;

namespace {

struct Desktop
{
	const char* name;
	bool windowManager;
	int scale;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
	*out << desktop.name;
}

class DockedDragX : public ::testing::TestWithParam<Desktop>
{
protected:
	void SetUp() override
	{
		if (TestDisplayName() == nullptr)
			GTEST_SKIP() << "no test display (run through scripts/session-run)";
		fX = std::make_unique<PrivateXServer>(GetParam().windowManager, 1920, 1080);
		ASSERT_NE(fX->Display(), nullptr) << "Xvfb or openbox did not start";
		fSdl = InstallSdlOnTestDisplay(fX->Display());
		ASSERT_NE(fSdl, nullptr);

		const int s = GetParam().scale;
		std::map<std::string, Bytes> members = {{"pledit.bmp", PatternSheet(kPleditId, 280, 186)},
		                                        {"eqmain.bmp", PatternSheet(kEqMainId, 275, 315)}};
		int id = 0;
		for (const auto& [name, size] : MainPlayerSheets())
			members[name] = PatternSheet(id++, size.width, size.height);
		fSkin = MakeSkin(members, s);
		ASSERT_NE(fSkin, nullptr);

		// Docked as a drag leaves them: each on the bottom row of the one above.
		const BPoint at(100, 40);
		fMain = new SkinWindow(at, fSkin.get(), BMessenger(), s);
		fPlaylist = new PlaylistWindow(at + BPoint(0, 116 * s - 1), fSkin.get(), BMessenger(), s);
		fEq = new EqWindow(at + BPoint(0, 232 * s - 2), fSkin.get(), BMessenger(), s);
		for (BWindow* window : Windows()) {
			window->Show();
			ASSERT_TRUE(WaitUntilIdle(window));
		}
		fDock.Build(fMain, fPlaylist, fEq);
		ASSERT_TRUE(fDock.docked[1] && fDock.docked[2]);
		_SetDock(&fDock);
		for (int i = 0; i < 3; i++)
			ExpectAt(i, Windows()[i]->Frame().LeftTop());
	}

	void TearDown() override
	{
		if (fMain != nullptr)
			_SetDock(nullptr);
		for (BWindow* window : Windows()) {
			if (window == nullptr)
				continue;
			const std::string title = window->Title();
			if (window->Lock())
				window->Quit();
			// The window goes on the main thread's pumping: the SDL side closes it there.
			bigtime_t limit = system_time() + 10000000;
			while (FindWindow(title.c_str()) == window && system_time() < limit)
				Pump(1);
		}
		if (fSdl != nullptr)
			wf::DisplayServer::Install(new wf::DisplayHeadless(1920, 1080));
		fX.reset();
	}

	std::vector<BWindow*> Windows() { return {fMain, fPlaylist, fEq}; }

	void _SetDock(SkinDock* dock)
	{
		auto give = [](BWindow* window, SkinDock*& field, SkinDock* value) {
			if (window->Lock()) {
				field = value;
				window->Unlock();
			}
		};
		give(fMain, fMain->view->dock, dock);
		give(fPlaylist, fPlaylist->view->dock, dock);
		give(fEq, fEq->view->dock, dock);
	}

	void Pump(int times)
	{
		for (int i = 0; i < times; i++)
			fSdl->Pump(2000);
	}

	// Where the X server has window i's left-top corner, (-1, -1) when it cannot tell.
	BPoint XPosition(int i)
	{
		return fX->WindowPosition(Windows()[i]->Title(), [this] { fSdl->Pump(2000); });
	}

	// Pumps until window i's frame and the X server both have its left-top at where.
	void ExpectAt(int i, BPoint where)
	{
		BWindow* window = Windows()[i];
		bigtime_t limit = system_time() + 10000000;
		while (system_time() < limit &&
		       (window->Frame().LeftTop() != where || XPosition(i) != where))
			Pump(10);
		EXPECT_EQ(window->Frame().LeftTop(), where) << window->Title();
		EXPECT_EQ(XPosition(i), where) << window->Title();
	}

	// Presses window i at grab (its own coordinates), moves the pointer through the offsets
	// from the press, and releases. The window is clicked there first: without a window
	// manager the click moves the keyboard focus, and the platform answers a focus change
	// during a hold by taking the pointer again, which races xdotool's quick moves (the last
	// move of a drag that starts on another window than the focused one can be lost).
	void Drag(int i, BPoint grab, std::initializer_list<BPoint> offsets)
	{
		const BPoint press = Windows()[i]->Frame().LeftTop() + grab;
		const std::string at = std::to_string(int(press.x)) + " " + std::to_string(int(press.y));
		fX->Run("xdotool mousemove --sync " + at + " click 1", [this] { fSdl->Pump(2000); });
		Pump(20);
		std::string command = "xdotool mousedown 1";
		for (BPoint offset : offsets)
			command += PrivateXServer::Moves({press + offset});
		fX->Run(command + " mouseup 1", [this] { fSdl->Pump(2000); });
		// The last events may have come after the last pump: take them in, then let every
		// window handle what it was sent.
		Pump(10);
		for (BWindow* window : Windows())
			WaitUntilIdle(window);
	}

	// The title text of the main player, between its buttons; the others' title strips.
	BPoint Title() const { return BPoint(120 * GetParam().scale, 7 * GetParam().scale); }

	std::unique_ptr<PrivateXServer> fX;
	wf::DisplaySdl* fSdl = nullptr; // owned by DisplayServer once installed
	std::unique_ptr<WinampSkin> fSkin;
	SkinWindow* fMain = nullptr;
	PlaylistWindow* fPlaylist = nullptr;
	EqWindow* fEq = nullptr;
	SkinDock fDock;
};

TEST_P(DockedDragX, TheGroupFollowsThePointerAndAWindowLeavesAndRejoinsIt)
{
	const BPoint main = fMain->Frame().LeftTop();
	const BPoint playlistOffset = fPlaylist->Frame().LeftTop() - main;
	const BPoint eqOffset = fEq->Frame().LeftTop() - main;

	// The main player takes both along.
	Drag(0, Title(), {BPoint(40, 25), BPoint(160, 90), BPoint(230, 120)});
	ExpectAt(0, main + BPoint(230, 120));
	ExpectAt(1, main + BPoint(230, 120) + playlistOffset);
	ExpectAt(2, main + BPoint(230, 120) + eqOffset);

	// The station list dragged away leaves the group, and the equaliser under it too.
	Drag(1, Title(), {BPoint(150, 60), BPoint(300, 80)});
	const BPoint playlistAway = fPlaylist->Frame().LeftTop();
	EXPECT_FALSE(fDock.docked[1]);
	EXPECT_FALSE(fDock.docked[2]);
	Drag(2, Title(), {BPoint(700, 0)}); // out of the way of what follows
	const BPoint eqAt = fEq->Frame().LeftTop();
	Drag(0, Title(), {BPoint(-60, 10)});
	ExpectAt(0, main + BPoint(170, 130));
	ExpectAt(1, playlistAway);
	ExpectAt(2, eqAt);

	// Brought back to 10 pixels under the main player, a little to the right, it snaps
	// onto the main player's bottom row and docks again.
	const BRect frame = fMain->Frame();
	const BPoint near(frame.left + 5, frame.bottom + 10);
	Drag(1, Title(), {near - playlistAway});
	ExpectAt(1, BPoint(frame.left, frame.bottom));
	EXPECT_TRUE(fDock.docked[1]);
	Drag(0, Title(), {BPoint(-30, -20)});
	ExpectAt(1, fMain->Frame().LeftTop() + BPoint(0, frame.Height()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DockedDragX,
                         ::testing::Values(Desktop{"NoWindowManager", false, 1},
                                           Desktop{"NoWindowManagerDouble", false, 2},
                                           Desktop{"Openbox", true, 1},
                                           Desktop{"OpenboxDouble", true, 2}),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace
