// The skinned main player under the pointer, through the window's real input path on the
// headless server: slider and bar values at their edges and roundings, buttons that act on
// release over the button pressed, the title strip's buttons, window drags with snapping
// (to the screen, and through a dock), and the pop-up menu.
#include "SkinWindowFixture.h"

#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Screen.h>

#include <memory>

#include "SkinDock.h"
#include "WinampVis.h"
#include "host/DisplayHeadless.h"
#include "interface/WindowPort.h"

using namespace skintest;
using namespace wf::testing;

namespace {

class SkinMainPointer : public SkinWindowTest
{
protected:
	// The one message a press and release at the unit point sends.
	BMessage PressAt(float x, float y)
	{
		fLog->Clear();
		Click(fWindow, At(x, y));
		fLog->Drain();
		std::vector<BMessage> messages = fLog->Messages();
		EXPECT_EQ(messages.size(), 1u) << "at " << x << ", " << y;
		return messages.empty() ? BMessage() : messages.front();
	}

	// Window coordinates of a screen point, for dragging a window that moves.
	BPoint FromScreen(BPoint screen) { return screen - fWindow->Frame().LeftTop(); }

	template <typename Reader> auto Read(Reader read)
	{
		EXPECT_TRUE(fWindow->Lock());
		auto value = read(*fWindow->view);
		fWindow->Unlock();
		return value;
	}
};

TEST_F(SkinMainPointer, SliderAndBarValuesAtTheirEdgesAndRoundings)
{
	struct Case
	{
		float x, y;
		uint32 what;
		const char* field;
		int32 value;
	} cases[] = {
	    {107, 60, 'Volm', "vol", 0},    {107.9f, 60, 'Volm', "vol", 0},
	    {108, 71, 'Volm', "vol", 2},    {131.5f, 57, 'Volm', "vol", 48},
	    {157, 60, 'Volm', "vol", 100},  {174.9f, 60, 'Volm', "vol", 100},
	    {177, 60, 'Blnc', "bal", -100}, {178, 60, 'Blnc', "bal", -92},
	    {188, 60, 'Blnc', "bal", -12},  {189, 60, 'Blnc', "bal", 0},
	    {190, 60, 'Blnc', "bal", 0},    {191, 60, 'Blnc', "bal", 12},
	    {192, 60, 'Blnc', "bal", 20},   {201, 60, 'Blnc', "bal", 92},
	    {202, 60, 'Blnc', "bal", 100},  {214.9f, 71, 'Blnc', "bal", 100},
	    {16, 72, 'Seek', "sec", 0},     {17, 75, 'Seek', "sec", 1},
	    {100, 83, 'Seek', "sec", 115},  {235, 75, 'Seek', "sec", 300},
	    {270, 75, 'Seek', "sec", 300},
	};
	for (int scale : {1, 2}) {
		Open(MainPlayerSheets(), scale);
		Set([](SkinMainView& v) { v.duration = 300; });
		for (const Case& c : cases) {
			SCOPED_TRACE(testing::Message() << "scale " << scale << " at " << c.x << ", " << c.y);
			BMessage sent = PressAt(c.x, c.y);
			EXPECT_EQ(sent.what, c.what);
			EXPECT_EQ(sent.GetInt32(c.field, -999), c.value);
		}
		Close();
	}
}

TEST_F(SkinMainPointer, ASliderDragSendsOnEveryMoveAndEndsWithTheButton)
{
	Open(MainPlayerSheets());
	MouseDown(fWindow, At(120, 60));
	EXPECT_TRUE(Read([](SkinMainView& v) { return v.volumeDragging && v.volumePressed; }));
	// The same place again still sends; outside the window the captured pointer goes on.
	for (BPoint to : {At(130, 60), At(130, 60), At(250, 300), BPoint(-50, 60)})
		MouseMoved(fWindow, to, B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, BPoint(-50, 60));
	fLog->Drain();
	std::vector<int32> values;
	for (const BMessage& message : fLog->Messages())
		values.push_back(message.GetInt32("vol", -1));
	EXPECT_EQ(values, (std::vector<int32>{26, 46, 46, 100, 0}));
	EXPECT_TRUE(Read([](SkinMainView& v) { return !v.volumeDragging && !v.volumePressed; }));
	EXPECT_EQ(Read([](SkinMainView& v) { return v.volume; }), 0);

	fLog->Clear();
	MouseMoved(fWindow, At(140, 60));
	fLog->Drain();
	EXPECT_TRUE(fLog->Messages().empty()) << "no hover behaviour";
}

TEST_F(SkinMainPointer, SeekWithNoTrackSendsNothingButItsReleaseEndsTheBar)
{
	Open(MainPlayerSheets());
	MouseDown(fWindow, At(100, 75));
	MouseMoved(fWindow, At(150, 75), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_TRUE(Read([](SkinMainView& v) { return v.seeking; }));
	MouseUp(fWindow, At(150, 75));
	EXPECT_FALSE(Read([](SkinMainView& v) { return v.seeking; }));
	EXPECT_EQ(Read([](SkinMainView& v) { return v.position; }), 0);
	BMessage next = PressAt(120, 95);
	EXPECT_EQ(next.what, uint32('Next'));
}

TEST_F(SkinMainPointer, ButtonsActOnReleaseOverTheButtonPressed)
{
	Open(MainPlayerSheets(), 2);
	struct Case
	{
		float x, y;
		uint32 what;
	} cases[] = {{16, 88, 'Prev'},  {38.9f, 105.9f, 'Prev'}, {39, 97, 'PlPs'},  {70, 97, 'PlPs'},
	             {100, 97, 'PlPs'}, {130.9f, 97, 'Next'},    {241, 58, 'SkTg'}, {263, 69, 'SkTg'},
	             {219, 64, 'EqTg'}, {240.9f, 64, 'EqTg'}};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
		EXPECT_EQ(PressAt(c.x, c.y).what, c.what);
		EXPECT_EQ(Read([](SkinMainView& v) { return v.pressed; }), -1);
	}

	// Pressed on play, released over stop: nothing, though play stays held meanwhile.
	fLog->Clear();
	MouseDown(fWindow, At(50, 97));
	MouseMoved(fWindow, At(100, 97), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(Read([](SkinMainView& v) { return v.pressed; }), kSkinButtonPlay);
	MouseUp(fWindow, At(100, 97));
	// Pressed, left and come back before the release: it acts.
	MouseDown(fWindow, At(50, 97));
	MouseMoved(fWindow, At(50, 50), B_PRIMARY_MOUSE_BUTTON);
	MouseMoved(fWindow, At(45, 90), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, At(45, 90));
	fLog->Drain();
	EXPECT_EQ(fLog->Codes(), std::vector<uint32>{'PlPs'});

	// Just outside the buttons: nothing.
	fLog->Clear();
	for (BPoint unit : {BPoint(15.9f, 97), BPoint(131, 97), BPoint(50, 106), BPoint(264, 64)})
		Click(fWindow, At(unit.x, unit.y));
	fLog->Drain();
	EXPECT_TRUE(fLog->Messages().empty());
}

TEST_F(SkinMainPointer, AQuickClickHandledLateStillActsWhereItWasPressed)
{
	Open(MainPlayerSheets());
	// While the window is busy, a secondary click on the title and a primary click on play
	// come and go, and the pointer moves away: the presses are read from their messages,
	// not from where the pointer and buttons are by the time they are handled.
	const int32 id = wf::WindowPort::IdOf(fWindow);
	ASSERT_TRUE(fWindow->Lock());
	Headless()->InjectMouse(id, wf::DisplayInput::kMouseDown, 50, 97, B_PRIMARY_MOUSE_BUTTON);
	Headless()->InjectMouse(id, wf::DisplayInput::kMouseUp, 50, 97, 0);
	Headless()->InjectMouse(id, wf::DisplayInput::kMouseMoved, 260, 110, 0);
	fWindow->Unlock();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	fLog->Drain();
	EXPECT_EQ(fLog->Codes(), std::vector<uint32>{'PlPs'});
	EXPECT_EQ(Read([](SkinMainView& v) { return v.pressed; }), -1);

	ASSERT_TRUE(fWindow->Lock());
	Headless()->InjectMouse(id, wf::DisplayInput::kMouseDown, 100, 7, B_SECONDARY_MOUSE_BUTTON);
	Headless()->InjectMouse(id, wf::DisplayInput::kMouseUp, 100, 7, 0);
	Headless()->InjectMouse(id, wf::DisplayInput::kMouseMoved, 260, 110, 0);
	fWindow->Unlock();
	BWindow* menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr) << "the secondary button of the press opens the menu";
	EXPECT_EQ(menu->Frame().LeftTop(), BPoint(200, 107));
	EXPECT_FALSE(Read([](SkinMainView& v) { return v.dragging; }));
	KeyPress(menu, B_ESCAPE);
	EXPECT_TRUE(WaitUntilGone(menu));
}

TEST_F(SkinMainPointer, FireButtonSendsTheTableMessageWithoutFields)
{
	Open(MainPlayerSheets());
	ASSERT_TRUE(fWindow->Lock());
	for (int32 id = -1; id <= kSkinButtonCount; id++)
		fWindow->view->FireButton(id);
	fWindow->Unlock();
	fLog->Drain();
	EXPECT_EQ(fLog->Codes(),
	          (std::vector<uint32>{'Prev', 'PlPs', 'PlPs', 'PlPs', 'Next', 'SkTg', 'EqTg'}));
	for (const BMessage& message : fLog->Messages())
		EXPECT_EQ(message.CountNames(B_ANY_TYPE), 0);
}

TEST_F(SkinMainPointer, TheTitleStripMinimisesHidesAndOpensTheMenu)
{
	Open(MainPlayerSheets(), 2);
	// The menu button opens the menu just below itself.
	Click(fWindow, At(10, 7));
	BWindow* menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(menu->Frame().LeftTop(), BPoint(100 + 12, 100 + 28));
	KeyPress(menu, B_ESCAPE);
	EXPECT_TRUE(WaitUntilGone(menu));

	Click(fWindow, At(248, 7));
	EXPECT_TRUE(fWindow->IsMinimized());
	fWindow->Minimize(false);

	fLog->Drain();
	EXPECT_TRUE(fLog->Messages().empty()) << "the menu and minimise buttons send nothing";
	// Close asks the main window to leave skin mode, which hides every skinned window: the
	// player hidden alone could leave nothing on the screen to come back through.
	Click(fWindow, At(268, 7));
	fLog->Drain();
	EXPECT_EQ(fLog->Codes(), std::vector<uint32>{'SkCl'});
	EXPECT_FALSE(fWindow->IsHidden());
	EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 649, 331));
}

TEST_F(SkinMainPointer, TheSecondaryButtonOpensTheMenuAndStartsNoDrag)
{
	Open(MainPlayerSheets());
	MouseDown(fWindow, At(100, 7), B_SECONDARY_MOUSE_BUTTON);
	BWindow* menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(menu->Frame().LeftTop(), BPoint(200, 107));
	EXPECT_FALSE(Read([](SkinMainView& v) { return v.dragging; }));
	KeyPress(menu, B_ESCAPE);
	EXPECT_TRUE(WaitUntilGone(menu));
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(100, 100));

	// On a transport button: the button is held and the menu opens.
	MouseDown(fWindow, At(120, 95), B_SECONDARY_MOUSE_BUTTON);
	menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(Read([](SkinMainView& v) { return v.pressed; }), kSkinButtonNext);
	KeyPress(menu, B_ESCAPE);
	EXPECT_TRUE(WaitUntilGone(menu));

	// Anywhere else: the menu alone.
	MouseDown(fWindow, At(200, 100), B_SECONDARY_MOUSE_BUTTON);
	menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(Read([](SkinMainView& v) { return v.pressed; }), -1);
	KeyPress(menu, B_ESCAPE);
	EXPECT_TRUE(WaitUntilGone(menu));
	fLog->Drain();
	EXPECT_TRUE(fLog->Messages().empty());
}

TEST_F(SkinMainPointer, ADragMovesTheWindowAndSnapsWithin12PixelsOfTheScreenEdges)
{
	Open(MainPlayerSheets());
	const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	const BPoint grip(150, 107); // screen point of the title text, window at (100, 100)
	MouseDown(fWindow, At(50, 7));
	EXPECT_TRUE(Read([](SkinMainView& v) { return v.dragging; }));
	struct Case
	{
		BPoint proposed; // where the pointer would put the window's left-top corner
		BPoint placed;
	} cases[] = {
	    {BPoint(400, 300), BPoint(400, 300)},
	    {BPoint(12, 300), BPoint(0, 300)},
	    {BPoint(13, 300), BPoint(13, 300)},
	    {BPoint(-12, 12), BPoint(0, 0)},
	    {BPoint(400, 13), BPoint(400, 13)},
	    {BPoint(screen.right - 274 - 12, screen.bottom - 115 + 12),
	     BPoint(screen.right - 274, screen.bottom - 115)},
	    {BPoint(screen.right - 274 - 13, 500), BPoint(screen.right - 274 - 13, 500)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.proposed.x << ", " << c.proposed.y);
		MouseMoved(fWindow, FromScreen(grip + c.proposed - BPoint(100, 100)),
		           B_PRIMARY_MOUSE_BUTTON);
		EXPECT_EQ(fWindow->Frame().LeftTop(), c.placed);
	}
	MouseUp(fWindow, FromScreen(grip + BPoint(300, 200)));
	EXPECT_FALSE(Read([](SkinMainView& v) { return v.dragging; }));
	fLog->Drain();
	EXPECT_TRUE(fLog->Messages().empty());
}

TEST_F(SkinMainPointer, ADragGoesThroughTheDockAndItsEndRelearnsTheDocking)
{
	Open(MainPlayerSheets());
	// A window standing in for the playlist, 3 pixels below the player: not docked yet.
	BWindow* playlist = new BWindow(BRect(100, 219, 374, 334), "playlist", B_NO_BORDER_WINDOW_LOOK,
	                                B_NORMAL_WINDOW_FEEL, 0);
	playlist->Show();
	SkinDock dock;
	dock.Build(fWindow, playlist, nullptr);
	EXPECT_FALSE(dock.docked[1]);
	Set([&](SkinMainView& v) { v.dock = &dock; });

	// Dragged 12 pixels above the playlist's top: the player's bottom snaps onto it.
	MouseDown(fWindow, At(50, 7));
	// (Proposed at (105, 92); the left edges, 5 apart, are aligned as well.)
	MouseMoved(fWindow, FromScreen(BPoint(155, 99)), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(100, 219 - 115));
	MouseUp(fWindow, FromScreen(BPoint(155, 99)));
	EXPECT_TRUE(dock.docked[1]);

	// Now the playlist moves with the player.
	MouseDown(fWindow, At(50, 7));
	MouseMoved(fWindow, FromScreen(BPoint(150, 111) + BPoint(200, 100)), B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, FromScreen(BPoint(350, 211)));
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(300, 204));
	EXPECT_EQ(playlist->Frame().LeftTop(), BPoint(300, 319));

	Set([](SkinMainView& v) { v.dock = nullptr; });
	if (playlist->Lock())
		playlist->Quit();
	EXPECT_TRUE(WaitUntilGone(playlist));
}

TEST_F(SkinMainPointer, TheMenuItemsMarksAndTarget)
{
	Open(MainPlayerSheets());
	struct Case
	{
		bool playing, paused;
		int scale;
		bool smooth;
		const char* first;
	} cases[] = {{true, false, 1, false, "Pause"},
	             {true, true, 2, false, "Play"},
	             {false, false, 1, true, "Play"},
	             {false, true, 2, true, "Play"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.first);
		Reload(MainPlayerSheets(), c.scale, c.smooth);
		Set([&](SkinMainView& v) { v.playing = c.playing, v.paused = c.paused; });
		ASSERT_TRUE(fWindow->Lock());
		std::unique_ptr<BPopUpMenu> menu(fWindow->view->MakeMenu());
		fWindow->Unlock();
		EXPECT_STREQ(menu->Name(), "main");
		EXPECT_FALSE(menu->IsRadioMode());
		EXPECT_FALSE(menu->IsLabelFromMarked());
		struct Item
		{
			const char* label; // null: a separator
			uint32 what;
			bool marked;
		} items[] = {{c.first, 'PlPs', false},
		             {"Next", 'Next', false},
		             {nullptr, 0, false},
		             {"Add Station\xe2\x80\xa6", 'StAd', false},
		             {nullptr, 0, false},
		             {"Load Skin (.wsz)\xe2\x80\xa6", 'Skin', false},
		             {"Exit Skin Mode", 'SkCl', false},
		             {nullptr, 0, false},
		             {"Double Size (2\xc3\x97)", 'Sk2x', c.scale == 2},
		             {"Smooth Scaling", 'SkSm', c.smooth},
		             {nullptr, 0, false},
		             {"Quit", B_QUIT_REQUESTED, false}};
		ASSERT_EQ(menu->CountItems(), int32(std::size(items)));
		for (int32 i = 0; i < menu->CountItems(); i++) {
			SCOPED_TRACE(i);
			BMenuItem* item = menu->ItemAt(i);
			if (items[i].label == nullptr) {
				EXPECT_EQ(item->Message(), nullptr);
				continue;
			}
			EXPECT_STREQ(item->Label(), items[i].label);
			ASSERT_NE(item->Message(), nullptr);
			EXPECT_EQ(item->Message()->what, items[i].what);
			EXPECT_EQ(item->IsMarked(), items[i].marked);
			EXPECT_EQ(item->Messenger(), BMessenger(fLog));
		}
	}
}

TEST_F(SkinMainPointer, TheMenuOpensWithTheButtonUpAndDeliversToTheMainWindow)
{
	Open(MainPlayerSheets());
	struct Case
	{
		int downs; // from no selection: one down picks the first item
		uint32 what;
	} cases[] = {{2, 'Next'}, {5, 'SkCl'}, {8, B_QUIT_REQUESTED}};
	for (const Case& c : cases) {
		fLog->Clear();
		Click(fWindow, At(200, 100), B_SECONDARY_MOUSE_BUTTON);
		BWindow* menu = WaitForWindow("main");
		ASSERT_NE(menu, nullptr) << "open after the release";
		for (int i = 0; i < c.downs; i++)
			KeyPress(menu, B_DOWN_ARROW);
		KeyPress(menu, B_ENTER);
		EXPECT_TRUE(WaitUntilGone(menu));
		fLog->Drain();
		EXPECT_EQ(fLog->Codes(), std::vector<uint32>{c.what});
	}
	EXPECT_FALSE(fWindow->IsHidden()) << "the window itself was not asked to quit";
}

TEST_F(SkinMainPointer, ACloseRequestOnlyHidesAndReloadSkinLaysOutForTheScale)
{
	Open(MainPlayerSheets());
	RequestClose(fWindow);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_TRUE(fWindow->IsHidden());
	EXPECT_EQ(FindWindow("Wrenfold Player"), fWindow);
	fWindow->Show();

	for (int scale : {2, 1, 3, 0}) {
		SCOPED_TRACE(scale);
		fWindow->ReloadSkin(scale);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		const int s = scale < 2 ? 1 : 2;
		EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 100 + 275 * s - 1, 100 + 116 * s - 1));
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(fWindow->view->scale, s);
		EXPECT_EQ(fWindow->view->Bounds(), BRect(0, 0, 275 * s - 1, 116 * s - 1));
		EXPECT_EQ(fWindow->view->vis->scale, s);
		EXPECT_EQ(fWindow->view->vis->Frame(),
		          BRect(24 * s, 43 * s, 24 * s + 76 * s - 1, 43 * s + 16 * s - 1));
		fWindow->Unlock();
	}
	EXPECT_EQ(fWindow->Title(), std::string("Wrenfold Player"));
	EXPECT_EQ(fWindow->Look(), B_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(fWindow->Flags(),
	          uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK));
}

} // namespace
