// Menu bars, menus and pop-up menus driven by injected pointer and key input.
#include "MenuTestSupport.h"

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <SeparatorItem.h>

#include "interface/MenuTracking.h"

#include <thread>

namespace wf::testing {
namespace {

// Rows of an open menu are 20 pixels high, below a one-pixel frame; separators take 9.
BPoint RowCenter(int32 row, float separatorsAbove = 0)
{
	// Row 1 gives 1 + 20 + 10 = 31. Row 2 below one separator gives 1 + 40 + 9 + 10 = 60.
	// Separators are not counted as rows; they are passed in the second argument.
	return BPoint(30, 1 + 20 * row + 9 * separatorsAbove + 10);
}

// Pixels of a window that differ from a colour, inside a rectangle.
int32 CountNot(BWindow* window, BRect rect, rgb_color color)
{
	int32 width = 0, height = 0;
	std::vector<uint32> pixels = ReadPixels(window, &width, &height);
	// The top byte is dropped, so that only red, green and blue are compared.
	uint32 want = Argb(color.red, color.green, color.blue) & 0x00ffffff;
	int32 count = 0;
	// Both edges of the rectangle are included. The right and bottom are clipped to the window's
	// pixels, but the left and top are not, so they must not be negative.
	for (int32 y = (int32)rect.top; y <= (int32)rect.bottom && y < height; y++) {
		for (int32 x = (int32)rect.left; x <= (int32)rect.right && x < width; x++)
			count += Rgb(pixels[(size_t)y * width + x]) != want;
	}
	return count;
}

// Each test calls Build itself before it touches the bar, and may leave a menu open, since
// TearDown closes it.
class MenuBarTest : public RecordingWindowTest
{
protected:
	void TearDown() override
	{
		// Open menus are tracked outside the fixture. They are closed, and the closing waited for,
		// before the base class takes down the window they belong to.
		menu_tracking::CloseAll();
		EXPECT_TRUE(WaitUntil([] { return !menu_tracking::IsOpen(); }));
		RecordingWindowTest::TearDown();
	}

	// A 300 × 200 window at (100, 100): a menu bar with the menus "Skin" and "Size", and a
	// view below it that records what reaches it.
	void Build()
	{
		MakeRecordingWindow(BRect(100, 100, 399, 299));
		// Made 21 pixels high on purpose: the bar sets its own height from its font, which the
		// first test checks.
		fBar = new BMenuBar(BRect(0, 0, 299, 20), "menu");
		fSkin = new BMenu("Skin");
		fSkin->AddItem(new BMenuItem("Load Skin (.wsz)…", new BMessage('Skin'), 'K'));
		fSkin->AddItem(new BMenuItem("Exit Skin Mode", new BMessage('SkCl')));
		fSkin->AddSeparatorItem();
		fDisabled = new BMenuItem("Double Size (2×)", new BMessage('Sk2x'), 'D');
		// The item keeps its shortcut 'D', so both a click and the key can be shown to do nothing.
		fDisabled->SetEnabled(false);
		fSkin->AddItem(fDisabled);
		fBar->AddItem(fSkin);
		fSize = new BMenu("Size");
		// The bar shows the marked item's label in place of the menu's name, so this title reads
		// "Small" at first.
		fSize->SetLabelFromMarked(true);
		fSize->AddItem(new BMenuItem("Small", new BMessage('Smal')));
		fSize->AddItem(new BMenuItem("Large", new BMessage('Larg')));
		fSize->ItemAt(0)->SetMarked(true);
		fBar->AddItem(fSize);
		fWindow->AddChild(fBar);
		// Starts 20 pixels below the bar and records its events, so a test can tell whether a
		// click got through to it.
		fBelow = new ProbeView(BRect(0, 40, 299, 199), "below");
		fWindow->AddChild(fBelow);
		Start();
	}

	// Opens a title of the bar by a click and returns its menu's window.
	BWindow* OpenTitle(BPoint where, const char* title)
	{
		Click(fWindow, where);
		// The menu's window goes by the menu's name, not by the label in the bar: "Size" finds it
		// even while the title reads "Small". The result is null if no such window appears.
		BWindow* menu = WaitForWindow(title);
		if (menu != nullptr)
			WaitUntilIdle(menu);
		return menu;
	}

	// Lets the owner window handle what the menu reported and what that sent.
	void Settle()
	{
		// One wait covers the messages already queued, but handling one may post another, so the
		// wait is repeated.
		for (int i = 0; i < 3; i++)
			WaitUntilIdle(fWindow);
	}

	BMenuBar* fBar = nullptr;
	BMenu* fSkin = nullptr;
	BMenu* fSize = nullptr;
	BMenuItem* fDisabled = nullptr;
	ProbeView* fBelow = nullptr;
};

TEST_F(MenuBarTest, AClickOnATitleOpensItsMenuBelowItAndAClickOnAnItemSendsIt)
{
	Build();
	ASSERT_TRUE(fWindow->Lock());
	// No test code sets the key menu bar; adding the bar to the window was enough.
	EXPECT_EQ(fWindow->KeyMenuBar(), fBar);
	EXPECT_EQ(fBar->Frame(), BRect(0, 0, 299, 19)) << "the bar fits its font";
	fWindow->Unlock();

	BWindow* menu = OpenTitle(BPoint(10, 10), "Skin");
	ASSERT_NE(menu, nullptr);
	// The window's corner is at (100, 100) and the bar is 20 pixels high, so the menu starts at
	// (100, 120) on the screen.
	EXPECT_EQ(menu->Frame().LeftTop(), BPoint(100, 120));
	EXPECT_EQ(menu->Look(), B_NO_BORDER_WINDOW_LOOK);
	// The open title is drawn selected.
	rgb_color selected = ui_color(B_MENU_SELECTED_BACKGROUND_COLOR);
	EXPECT_EQ(PixelAt(3, 3), Argb(selected.red, selected.green, selected.blue) & 0xffffff);

	Click(menu, RowCenter(1));
	BMessage sent;
	ASSERT_TRUE(Recording()->recorder.WaitFor('SkCl', &sent));
	// "index" is the item's position in its menu, counted from 0.
	EXPECT_EQ(sent.GetInt32("index", -1), 1);
	EXPECT_TRUE(WaitUntilGone(menu));
	Settle();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	EXPECT_EQ(PixelAt(3, 3), Argb(background.red, background.green, background.blue) & 0xffffff);
	// Compares the whole list, so a second copy or a stray message would fail here too.
	EXPECT_EQ(Recording()->recorder.Codes(), std::vector<uint32>{'SkCl'});
}

TEST_F(MenuBarTest, PressingOnATitleDraggingAndReleasingOnAnItemChoosesIt)
{
	Build();
	MouseDown(fWindow, BPoint(10, 10));
	BWindow* menu = WaitForWindow("Skin");
	ASSERT_NE(menu, nullptr);
	WaitUntilIdle(menu);
	// The press belongs to the bar's window, so the drag arrives there; the menu's rows are
	// 20 pixels below the window's top.
	BPoint onRow = RowCenter(1) + BPoint(0, 20);
	// RowCenter(1) is (30, 31) in the menu, hence (30, 51) in the bar's window. Across nothing is
	// added, because both windows have the same left edge.
	MouseMoved(fWindow, onRow, B_PRIMARY_MOUSE_BUTTON);
	MouseUp(fWindow, onRow);
	EXPECT_TRUE(Recording()->recorder.WaitFor('SkCl'));
	EXPECT_TRUE(WaitUntilGone(menu));
}

TEST_F(MenuBarTest, ReleasingOnTheTitleKeepsTheMenuOpenForAClick)
{
	Build();
	MouseDown(fWindow, BPoint(10, 10));
	BWindow* menu = WaitForWindow("Skin");
	ASSERT_NE(menu, nullptr);
	// One pixel from the press and still on the title, so this release chooses nothing.
	MouseUp(fWindow, BPoint(11, 10));
	WaitUntilIdle(menu);
	Settle();
	EXPECT_EQ(FindWindow("Skin"), menu);
	Click(menu, RowCenter(0));
	EXPECT_TRUE(Recording()->recorder.WaitFor('Skin'));
}

TEST_F(MenuBarTest, EscapeOrAClickOutsideClosesTheMenuAndSendsNothing)
{
	Build();
	const struct
	{
		const char* name;
		// Gets both windows, since some of the ways act on the menu and others on its owner.
		std::function<void(BWindow* owner, BWindow* menu)> close;
	} cases[] = {
	    {"escape in the menu", [](BWindow*, BWindow* menu) { KeyPress(menu, B_ESCAPE); }},
	    {"escape in the owner", [](BWindow* owner, BWindow*) { KeyPress(owner, B_ESCAPE); }},
	    {"click outside", [](BWindow* owner, BWindow*) { Click(owner, BPoint(250, 150)); }},
	    {"another application takes the focus",
	     [](BWindow*, BWindow* menu) {
		     // The loss of focus is imitated by posting the menu's window the message it would
		     // get.
		     BMessage deactivated(B_WINDOW_ACTIVATED);
		     deactivated.AddBool("active", false);
		     menu->PostMessage(&deactivated);
	     }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BWindow* menu = OpenTitle(BPoint(10, 10), "Skin");
		ASSERT_NE(menu, nullptr);
		c.close(fWindow, menu);
		EXPECT_TRUE(WaitUntilGone(menu));
		Settle();
	}
	EXPECT_TRUE(Recording()->recorder.Codes().empty());
	// The click that closed the menu went nowhere else.
	ASSERT_TRUE(fWindow->Lock());
	// The outside click at (250, 150) falls inside this view, so a press passed on would be in its
	// events.
	for (const auto& event : fBelow->events)
		EXPECT_NE(event.what, (uint32)B_MOUSE_DOWN);
	fWindow->Unlock();
}

TEST_F(MenuBarTest, DisabledItemsAndSeparatorsAreNotChosen)
{
	Build();
	BWindow* menu = OpenTitle(BPoint(10, 10), "Skin");
	ASSERT_NE(menu, nullptr);
	// RowCenter(2) is at 51, and 6 less is 45, inside the separator, which takes 41 to 49.
	Click(menu, RowCenter(2) + BPoint(0, -6)); // the separator
	Click(menu, RowCenter(2, 1));              // "Double Size", disabled
	Settle();
	EXPECT_EQ(FindWindow("Skin"), menu) << "the menu stays open";
	EXPECT_TRUE(Recording()->recorder.Codes().empty());
	// A disabled row is drawn in the disabled tint, not the item colour.
	rgb_color text = ui_color(B_MENU_ITEM_TEXT_COLOR);
	// Covers 17 of the row's 20 pixels in height, from 52 to 68, and starts at 20 across to take
	// in the label.
	BRect disabledRow(20, RowCenter(2, 1).y - 8, 120, RowCenter(2, 1).y + 8);
	BRect enabledRow(20, RowCenter(1).y - 8, 120, RowCenter(1).y + 8);
	// IntegerWidth and IntegerHeight are one less than the pixels covered: (100 + 1) × (16 + 1) =
	// 1717.
	int32 area = (int32)(disabledRow.IntegerWidth() + 1) * (disabledRow.IntegerHeight() + 1);
	// No pixel has the item colour when the count equals the area; the enabled row must have at
	// least one.
	EXPECT_EQ(CountNot(menu, disabledRow, text), area);
	EXPECT_LT(CountNot(menu, enabledRow, text), area);
}

TEST_F(MenuBarTest, CommandKeyShortcutsChooseEnabledItemsOfTheKeyMenuBar)
{
	Build();
	const struct
	{
		// The key's bytes as typed. "\x0b" is the ASCII control character for Control-K.
		const char* key;
		uint32 modifiers;
		uint32 sent; // 0: nothing
	} cases[] = {
	    {"k", B_COMMAND_KEY, 'Skin'},
	    {"K", B_COMMAND_KEY, 'Skin'},
	    {"k", 0, 0},
	    {"k", B_COMMAND_KEY | B_SHIFT_KEY, 0},
	    {"k", B_CONTROL_KEY, 0}, // Control is for text fields, not menus
	    {"\x0b", B_CONTROL_KEY, 0},
	    {"d", B_COMMAND_KEY, 0}, // its item is disabled
	    {"x", B_COMMAND_KEY, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.modifiers));
		// Each case is judged only by what its own key press sent.
		Recording()->recorder.Clear();
		KeyPress(fWindow, c.key, c.modifiers);
		Settle();
		std::vector<uint32> expected;
		if (c.sent != 0)
			expected.push_back(c.sent);
		EXPECT_EQ(Recording()->recorder.Codes(), expected);
	}
}

TEST_F(MenuBarTest, ChoosingInARadioMenuMarksTheItemAndRelabelsTheTitle)
{
	Build();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(fBar->ItemAt(1)->Label(), "Small");
	// The title's place depends on how wide the first title is in the current font, so it is read
	// from the bar.
	float sizeTitle = fBar->ItemAt(1)->Frame().left + 5;
	fWindow->Unlock();

	BWindow* menu = OpenTitle(BPoint(sizeTitle, 10), "Size");
	ASSERT_NE(menu, nullptr);
	// Only the marked row has anything drawn in the mark's margin.
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	EXPECT_GT(CountNot(menu, BRect(3, 3, 16, 19), background), 0);
	// The second row starts at 1 + 20 = 21, so 23 to 39 lies well inside it.
	EXPECT_EQ(CountNot(menu, BRect(3, 23, 16, 39), background), 0);
	Click(menu, RowCenter(1));
	ASSERT_TRUE(Recording()->recorder.WaitFor('Larg'));

	// There is no further wait after the message, so the marks and the title must be up to date by
	// the time it arrives.
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_FALSE(fSize->ItemAt(0)->IsMarked());
	EXPECT_TRUE(fSize->ItemAt(1)->IsMarked());
	EXPECT_EQ(fSize->FindMarkedIndex(), 1);
	EXPECT_STREQ(fBar->ItemAt(1)->Label(), "Large");
	fWindow->Unlock();
}

TEST(MenuItems, FindItemSearchesSubmenusAndMarksFollowTheMenusMode)
{
	BMenuBar bar(BRect(0, 0, 100, 20), "menu");
	BMenu* skin = new BMenu("Skin");
	BMenuItem* twice = new BMenuItem("Double Size (2×)", new BMessage('Sk2x'));
	skin->AddItem(twice);
	BMenuItem* smooth = new BMenuItem("Smooth Scaling", new BMessage('SkSm'));
	skin->AddItem(smooth);
	bar.AddItem(skin);
	// The item sits in the submenu, not in the bar itself; the search works by message code and by
	// label.
	EXPECT_EQ(bar.FindItem('Sk2x'), twice);
	EXPECT_EQ(bar.FindItem("Smooth Scaling"), smooth);
	EXPECT_EQ(bar.FindItem('None'), nullptr);

	// Not in radio mode: marks are independent.
	twice->SetMarked(true);
	smooth->SetMarked(true);
	EXPECT_TRUE(twice->IsMarked() && smooth->IsMarked());
	// Radio mode: one at a time.
	skin->SetRadioMode(true);
	// Both items were still marked from before, so marking this one again has to clear the other.
	twice->SetMarked(true);
	EXPECT_FALSE(smooth->IsMarked());
	// A disabled menu disables its items.
	skin->SetEnabled(false);
	// The item itself was never disabled; its answer takes the menu's state into account.
	EXPECT_FALSE(twice->IsEnabled());
	EXPECT_EQ(twice->Invoke(), B_ERROR);
}

// Records what reaches it; a looper of its own, so menus can target it.
class RecordingLooper : public BLooper
{
public:
	RecordingLooper() : BLooper("recorder") {}
	void MessageReceived(BMessage* message) override { recorder.Record(message); }
	Recorder recorder;
};

// A pop-up menu that says when it is deleted.
class CountedPopUp : public BPopUpMenu
{
public:
	// Neither in radio mode nor labelled from a marked item. The name "main" is also what the
	// tests look for as the window's title.
	CountedPopUp(std::atomic<int>* deleted) : BPopUpMenu("main", false, false), fDeleted(deleted) {}
	// The counter is atomic because the menu may be deleted on another thread than the one reading
	// it.
	~CountedPopUp() override { (*fDeleted)++; }

private:
	std::atomic<int>* fDeleted;
};

// Opens the player's pop-up menu where it is pressed, or, on 'open', at "where".
class PopUpView : public BView
{
public:
	PopUpView(BRect frame, RecordingLooper* target, std::atomic<int>* deleted)
	    : BView(frame, "area", B_FOLLOW_ALL, B_WILL_DRAW), fTarget(target), fDeleted(deleted)
	{
	}

	// Go takes screen coordinates, while the press comes in the view's own.
	void MouseDown(BPoint where) override { _Open(ConvertToScreen(where), true); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'open') {
			_Open(message->GetPoint("where", BPoint()), message->GetBool("anyway", true));
			return;
		}
		BView::MessageReceived(message);
	}

private:
	void _Open(BPoint where, bool anyway)
	{
		// Not deleted here: with auto-destruct set below, the menu disposes of itself, even when
		// Go opens nothing.
		auto* menu = new CountedPopUp(fDeleted);
		menu->AddItem(new BMenuItem("Play", new BMessage('PlPs')));
		menu->AddItem(new BMenuItem("Next", new BMessage('Next')));
		menu->AddSeparatorItem();
		menu->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED)));
		// Has to follow the AddItem calls, since it sets the target of the items the menu holds at
		// that time.
		menu->SetTargetForItems(fTarget);
		menu->SetAsyncAutoDestruct(true);
		// The arguments are: deliver the message, open even with no button down if "anyway" says
		// so, and return at once. A waiting call would hold up the window's thread while the menu
		// is open.
		menu->Go(where, true, anyway, true);
	}

	// Both pointers are borrowed from the fixture, which keeps what they point to until the window
	// is gone.
	RecordingLooper* fTarget;
	std::atomic<int>* fDeleted;
};

class PopUpTest : public RecordingWindowTest
{
protected:
	void SetUp() override
	{
		fTarget = new RecordingLooper();
		fTarget->Run();
		MakeRecordingWindow(BRect(100, 100, 399, 299));
		fArea = new PopUpView(BRect(0, 0, 299, 199), fTarget, &fPopUpsDeleted);
		fWindow->AddChild(fArea);
		Start();
	}

	void TearDown() override
	{
		// The order matters: first the menus, then the window, then the looper, because the menus'
		// items and the view both point to the looper.
		menu_tracking::CloseAll();
		EXPECT_TRUE(WaitUntil([] { return !menu_tracking::IsOpen(); }));
		RecordingWindowTest::TearDown();
		if (fTarget->Lock())
			fTarget->Quit();
	}

	void OpenBy(BPoint screen, bool anyway)
	{
		BMessage open('open');
		open.AddPoint("where", screen);
		open.AddBool("anyway", anyway);
		// Addressed to the view, so the menu is opened on the window's thread, just as a real
		// press would do it.
		fWindow->PostMessage(&open, fArea);
		WaitUntilIdle(fWindow);
	}

	RecordingLooper* fTarget = nullptr;
	PopUpView* fArea = nullptr;
	std::atomic<int> fPopUpsDeleted{0};
};

TEST_F(PopUpTest, TheChoiceReachesTheItemsTargetAndTheMenuDisposesOfItself)
{
	MouseDown(fWindow, BPoint(50, 60));
	BWindow* menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr);
	// (50, 60) in a window whose corner is at (100, 100) is (150, 160) on the screen.
	EXPECT_EQ(menu->Frame().LeftTop(), BPoint(150, 160));
	// Released where it was pressed: the menu stays open for a click.
	MouseUp(fWindow, BPoint(50, 60));
	WaitUntilIdle(menu);
	EXPECT_EQ(FindWindow("main"), menu);
	EXPECT_EQ(fPopUpsDeleted, 0);

	Click(menu, RowCenter(1));
	BMessage sent;
	ASSERT_TRUE(fTarget->recorder.WaitFor('Next', &sent));
	EXPECT_EQ(sent.GetInt32("index", -1), 1);
	EXPECT_TRUE(WaitUntilGone(menu));
	// The menu object may outlive its window for a moment, so its deletion is waited for
	// separately.
	EXPECT_TRUE(WaitUntil([this] { return fPopUpsDeleted == 1; }));
	EXPECT_TRUE(Recording()->recorder.Codes().empty()) << "nothing went to the caller's window";
}

TEST_F(PopUpTest, OpensWithTheButtonUpOnlyWhenAskedTo)
{
	OpenBy(BPoint(300, 300), false);
	// The request came as a message with no button held, and "anyway" is false, so no window
	// appears.
	EXPECT_EQ(FindWindow("main"), nullptr);
	EXPECT_TRUE(WaitUntil([this] { return fPopUpsDeleted == 1; }));

	OpenBy(BPoint(300, 300), true);
	BWindow* menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr);
	KeyPress(menu, B_ESCAPE);
	EXPECT_TRUE(WaitUntilGone(menu));
	// The count runs on from the menu that never opened, hence 2.
	EXPECT_TRUE(WaitUntil([this] { return fPopUpsDeleted == 2; }));
	EXPECT_TRUE(fTarget->recorder.Codes().empty());
}

TEST_F(PopUpTest, KeysMoveThroughTheEnabledItemsAndEnterChooses)
{
	OpenBy(BPoint(300, 300), true);
	BWindow* menu = WaitForWindow("main");
	ASSERT_NE(menu, nullptr);
	// Down from nothing: "Play"; down: "Next"; down: over the separator to "Quit"; up: "Next".
	for (char key : {B_DOWN_ARROW, B_DOWN_ARROW, B_DOWN_ARROW, B_UP_ARROW})
		KeyPress(menu, key);
	KeyPress(menu, B_ENTER);
	EXPECT_TRUE(fTarget->recorder.WaitFor('Next'));
	EXPECT_TRUE(WaitUntilGone(menu));
}

TEST_F(PopUpTest, TheMenuStaysOnTheScreen)
{
	BRect screen = BScreen().Frame();
	// Near the bottom right corner, beyond the top left one, and near the right edge only.
	const BPoint points[] = {BPoint(screen.right - 5, screen.bottom - 5), BPoint(-40, -40),
	                         BPoint(screen.right - 5, 10)};
	for (BPoint point : points) {
		SCOPED_TRACE(point.x);
		OpenBy(point, true);
		BWindow* menu = WaitForWindow("main");
		ASSERT_NE(menu, nullptr);
		BRect frame = menu->Frame();
		EXPECT_GE(frame.left, screen.left);
		EXPECT_GE(frame.top, screen.top);
		EXPECT_LE(frame.right, screen.right);
		EXPECT_LE(frame.bottom, screen.bottom);
		// Three rows and a separator take 3 × 20 + 9 = 69 pixels besides the frame, so the menu
		// was moved onto the screen, not cut down to fit.
		EXPECT_GT(frame.Height(), 60);
		// Closed before the next round, where WaitForWindow would otherwise find this menu again.
		KeyPress(menu, B_ESCAPE);
		EXPECT_TRUE(WaitUntilGone(menu));
	}
}

TEST_F(PopUpTest, AWaitingGoReturnsTheChosenItemOrNull)
{
	// 0 stands for a click on that row, -1 for Escape.
	for (int32 choice : {0, -1}) {
		SCOPED_TRACE(choice);
		// Lives on the stack and does not destroy itself, so it can still be asked for its marks
		// after Go has returned.
		BPopUpMenu popUp("waiting");
		popUp.AddItem(new BMenuItem("One", new BMessage('One_')));
		popUp.AddItem(new BMenuItem("Two", new BMessage('Two_')));
		popUp.SetTargetForItems(fTarget);
		// A value that Go does not return, so a null seen later must have been put there by Go.
		BMenuItem* result = reinterpret_cast<BMenuItem*>(1);
		// Go blocks until the menu closes, so it runs on a thread of its own while this one
		// supplies the input.
		std::thread caller([&] { result = popUp.Go(BPoint(500, 500), false, true, false); });
		BWindow* menu = WaitForWindow("waiting");
		ASSERT_NE(menu, nullptr);
		if (choice >= 0)
			Click(menu, RowCenter(choice));
		else
			KeyPress(menu, B_ESCAPE);
		// Only after the join is "result" written for certain and the menu no longer in use by the
		// other thread.
		caller.join();
		EXPECT_EQ(result, choice >= 0 ? popUp.ItemAt(choice) : nullptr);
		// A pop-up is in radio mode unless told otherwise.
		EXPECT_EQ(popUp.FindMarkedIndex(), choice);
	}
	// deliversMessage was false.
	EXPECT_TRUE(fTarget->recorder.Codes().empty());
}

} // namespace
} // namespace wf::testing
