// The skinned main player with the real pointer: xdotool on an X server of the test's own,
// without a window manager and under openbox. The borderless window lands where asked,
// follows a drag by the title text to the pixel (and snaps to the screen's edge), opens
// its menu on the secondary button without moving, hides on its close button and
// minimises on its minimise button, where a window manager is there to do it: without one
// nothing takes the window off the screen, so it stays mapped.
// Skipped outside scripts/session-run (no WF_TEST_DISPLAY), like the other real-display tests.
#include "SkinWindowFixture.h"

#include "PrivateXServer.h"
#include "TestDisplay.h"

#include "host/DisplayHeadless.h"
#include "host/DisplaySdl.h"

#include <OS.h>

#include <memory>

using namespace skintest;

namespace wf::testing {
namespace {

struct Desktop
{
	const char* name;
	bool windowManager;
};

class SkinWindowSdl : public ::testing::TestWithParam<Desktop>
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
		fLog = new MessageLog();
		fLog->Run();
		Bytes archive = PatternSkin(MainPlayerSheets());
		ASSERT_TRUE(fSkin.LoadFromMemory(archive.data(), archive.size()));
		fSkin.SetScale(1, false);
		fWindow = new SkinWindow(BPoint(120, 90), &fSkin, BMessenger(fLog), 1);
		fWindow->Show();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		// Mapped and placed before anything is clicked.
		ExpectAt(BPoint(120, 90));
	}

	void TearDown() override
	{
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
		if (fWindow != nullptr) {
			bigtime_t limit = system_time() + 10000000;
			while (system_time() < limit && FindWindow("Wrenfold Player") != nullptr)
				Pump(1);
		}
		if (fLog != nullptr && fLog->Lock())
			fLog->Quit();
		if (fSdl != nullptr)
			DisplayServer::Install(new DisplayHeadless(1920, 1080));
		fX.reset();
	}

	void Pump(int times)
	{
		for (int i = 0; i < times; i++)
			fSdl->Pump(2000);
	}

	// Pumps until done() holds or ten seconds have passed.
	template <typename Done> bool PumpUntil(Done done)
	{
		bigtime_t limit = system_time() + 10000000;
		while (!done()) {
			if (system_time() > limit)
				return false;
			Pump(5);
		}
		return true;
	}

	std::string Run(const std::string& command)
	{
		return fX->Run(command, [this] { fSdl->Pump(2000); });
	}

	BPoint XPosition()
	{
		return fX->WindowPosition("Wrenfold Player", [this] { fSdl->Pump(2000); });
	}

	bool XViewable()
	{
		return !Run("xdotool search --onlyvisible --name '^Wrenfold Player$'").empty();
	}

	void ExpectAt(BPoint where)
	{
		PumpUntil([&] { return fWindow->Frame().LeftTop() == where && XPosition() == where; });
		EXPECT_EQ(fWindow->Frame().LeftTop(), where);
		EXPECT_EQ(XPosition(), where);
	}

	std::unique_ptr<PrivateXServer> fX;
	DisplaySdl* fSdl = nullptr; // owned by DisplayServer once installed
	MessageLog* fLog = nullptr;
	WinampSkin fSkin;
	SkinWindow* fWindow = nullptr;
};

TEST_P(SkinWindowSdl, LandsWhereAskedAndFollowsADragByTheTitleText)
{
	// Pressed on the title text at unit (100, 7): screen (220, 97).
	Run("xdotool mousemove --sync 220 97 mousedown 1" +
	    PrivateXServer::Moves({{260, 120}, {400, 230}, {520, 340}}) + " mouseup 1");
	ExpectAt(BPoint(420, 333));

	// Towards the left edge: 12 pixels away it snaps, 13 away it stays.
	// (The pointer is still where the last drag left it; a move there would wait for ever.)
	Run("xdotool mousedown 1" + PrivateXServer::Moves({{300, 340}, {112, 340}}) + " mouseup 1");
	ExpectAt(BPoint(0, 333));
	Run("xdotool mousemove --sync 100 340 mousedown 1" + PrivateXServer::Moves({{113, 340}}) +
	    " mouseup 1");
	ExpectAt(BPoint(13, 333));
	fLog->Drain();
	EXPECT_TRUE(fLog->Messages().empty());
}

TEST_P(SkinWindowSdl, TheSecondaryButtonOpensTheMenuAndStartsNoDrag)
{
	// Held and moved up and to the left, away from the menu that opened below the pointer.
	Run("xdotool mousemove --sync 220 97 mousedown 3" +
	    PrivateXServer::Moves({{180, 70}, {150, 50}}) + " mouseup 3");
	Pump(50);
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(120, 90));
	EXPECT_EQ(XPosition(), BPoint(120, 90));
	if (FindWindow("main") != nullptr)
		Run("xdotool key Escape");
	ASSERT_TRUE(PumpUntil([&] { return FindWindow("main") == nullptr; }));

	// A click opens it where the pointer is, and it stays open for the choice: the second
	// row, "Next", chosen with the real pointer.
	Run("xdotool mousemove --sync 220 97 click 3");
	BWindow* menu = nullptr;
	ASSERT_TRUE(PumpUntil([&] { return (menu = FindWindow("main")) != nullptr; }));
	EXPECT_EQ(menu->Frame().LeftTop(), BPoint(220, 97));
	BPoint next = menu->Frame().LeftTop() + BPoint(30, 31);
	Run("xdotool mousemove --sync " + std::to_string(int(next.x)) + " " +
	    std::to_string(int(next.y)) + " click 1");
	ASSERT_TRUE(PumpUntil([&] { return fLog->Messages().size() == 1; }));
	EXPECT_EQ(fLog->Codes(), std::vector<uint32>{'Next'});
	EXPECT_EQ(XPosition(), BPoint(120, 90));
}

TEST_P(SkinWindowSdl, MinimiseMinimisesAndTheCloseButtonAsksToLeaveSkinMode)
{
	// Minimise at unit (248, 7).
	Run("xdotool mousemove --sync 368 97 click 1");
	ASSERT_TRUE(PumpUntil([&] { return fWindow->IsMinimized(); }));
	if (GetParam().windowManager)
		EXPECT_TRUE(PumpUntil([&] { return !XViewable(); })) << "openbox iconifies it";
	else {
		// Nobody to iconify it: it stays on the screen, where a click still reaches it.
		Pump(50);
		EXPECT_TRUE(XViewable());
	}
	fWindow->Minimize(false);
	ASSERT_TRUE(PumpUntil([&] { return XViewable(); }));
	Pump(20);

	// Close at unit (268, 7): the main window is asked to leave skin mode, which hides it.
	Run("xdotool mousemove --sync 388 97 click 1");
	EXPECT_TRUE(PumpUntil([&] { return !fLog->Messages().empty(); }));
	EXPECT_EQ(fLog->Codes(), std::vector<uint32>{'SkCl'});
	EXPECT_FALSE(fWindow->IsHidden());
}

INSTANTIATE_TEST_SUITE_P(Desktops, SkinWindowSdl,
                         ::testing::Values(Desktop{"NoWindowManager", false},
                                           Desktop{"Openbox", true}),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace
} // namespace wf::testing
