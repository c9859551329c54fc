// Skin mode through the whole program against the development service: loading archives
// through the file panel and one after another, broken archives, the size, smoothing and
// toggle commands, leaving and coming back, and a station playing in the skinned player.
#include "AppTestSupport.h"

#include <Alert.h>
#include <Entry.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Slider.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "EqView.h"
#include "EqWindow.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinFixtures.h"
#include "SkinListView.h"
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "WinampSkin.h"
#include "WinampVis.h"
#include "WindowTesting.h"

using namespace wf::testing;

namespace {

using skintest::Bytes;

// The test skin's colours, 0xRRGGBB, each telling what drew a pixel.
constexpr uint32 kBarColour = 0x224422;
constexpr uint32 kThumbColour = 0xee2222;
constexpr uint32 kPlayColour = 0x00ff00, kPauseColour = 0x0000ff, kStopColour = 0xff0000;
constexpr uint32 kToggleOff = 0x444400, kToggleOn = 0xffff00;
uint32 DigitColour(int32 glyph)
{
	return 0x101010 * uint32(glyph + 1);
}

// A skin of flat sheets: the three windows' backgrounds in `background`; each time glyph,
// the position bar, its thumb, the three play-state marks and the toggles, lit or not, in
// colours of their own. Its last member is "shufrep.bmp".
skintest::ZipBuilder TestSkinMembers(uint32 background)
{
	auto sheet = [](int32 width, int32 height, std::function<uint32(int32, int32)> pixel) {
		return skintest::BuildBmp({width, height, 24, pixel});
	};
	auto flat = [background](int32, int32) { return background; };
	return skintest::ZipBuilder()
	    .Deflated("main.bmp", sheet(275, 116, flat))
	    .Deflated("pledit.bmp", sheet(280, 110, flat))
	    .Deflated("eqmain.bmp", sheet(275, 315, flat))
	    .Deflated("numbers.bmp", sheet(99, 13, [](int32 x, int32) { return DigitColour(x / 9); }))
	    .Deflated(
	        "posbar.bmp",
	        sheet(278, 10, [](int32 x, int32) { return x < 248 ? kBarColour : kThumbColour; }))
	    .Deflated("playpaus.bmp",
	              sheet(27, 9,
	                    [](int32 x, int32) {
		                    return x < 9 ? kPlayColour : x < 18 ? kPauseColour : kStopColour;
	                    }))
	    .Deflated("shufrep.bmp",
	              sheet(46, 85, [](int32, int32 y) { return y < 73 ? kToggleOff : kToggleOn; }));
}

Bytes TestSkin(uint32 background)
{
	return TestSkinMembers(background).Finish();
}

// Night Owls Radio, the second row; its first track is "Midnight Switchback".
constexpr int32 kNightOwls = 1;

class SkinModeTest : public AppTest
{
protected:
	std::string WriteFile(const char* name, const Bytes& bytes)
	{
		std::string path = fHome + "/" + name;
		std::ofstream(path, std::ios::binary)
		    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
		return path;
	}

	// Two test skins, their backgrounds 0x204060 and 0x603020, and a file that is no archive.
	std::array<std::string, 3> WriteArchives()
	{
		return {WriteFile("first.wsz", TestSkin(0x204060)),
		        WriteFile("second.wsz", TestSkin(0x603020)),
		        WriteFile("broken.wsz", skintest::Text("not a zip archive"))};
	}

	// The program's own skin in HOME, where the file panel opens.
	std::string CopyOwnSkin()
	{
		std::string path = fHome + "/Wrenfold.wsz";
		std::filesystem::copy_file(WF_OWN_SKIN, path);
		return path;
	}

	// The menu item's message opens the panel; then as a user does it: typing picks the
	// archive and Enter opens it.
	void ChooseInPanel(const char* name)
	{
		fWindow->PostMessage('Skin');
		BWindow* panel = WaitForWindow("Open");
		ASSERT_NE(panel, nullptr);
		ASSERT_TRUE(WaitFor([&] { return !panel->IsHidden(); }));
		ASSERT_TRUE(WaitUntilIdle(panel));
		Type(panel, name);
		KeyPress(panel, B_ENTER);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	// The file panel's answer, without the panel.
	void Load(const std::string& path)
	{
		BEntry entry(path.c_str());
		entry_ref ref;
		ASSERT_EQ(entry.GetRef(&ref), B_OK);
		BMessage chosen('Skin');
		chosen.AddRef("refs", &ref);
		fWindow->PostMessage(&chosen);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	// A command from a menu, handled.
	void Command(uint32 what)
	{
		fWindow->PostMessage(what);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	// The text of the "Skin Error" alert, which must be up.
	std::string AlertText()
	{
		BAlert* alert = dynamic_cast<BAlert*>(WaitForWindow("Skin Error"));
		return alert != nullptr ? alert->Text() : "(no alert)";
	}

	// Dismisses the "Skin Error" alert, which must be up.
	void DismissAlert()
	{
		BWindow* alert = WaitForWindow("Skin Error");
		ASSERT_NE(alert, nullptr);
		ASSERT_TRUE(WaitUntilIdle(alert));
		KeyPress(alert, B_ENTER);
		ASSERT_TRUE(WaitUntilGone(alert));
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	SkinWindow* Player() { return dynamic_cast<SkinWindow*>(FindWindow("Wrenfold Player")); }
	PlaylistWindow* Playlist()
	{
		return dynamic_cast<PlaylistWindow*>(FindWindow("Wrenfold Stations"));
	}
	EqWindow* Equaliser() { return dynamic_cast<EqWindow*>(FindWindow("Wrenfold EQ")); }

	// The three skinned windows' frames, main player first.
	std::vector<BRect> Frames()
	{
		return {Player()->Frame(), Playlist()->Frame(), Equaliser()->Frame()};
	}
	// The frames of the three stacked with their 2-pixel gaps under (x, y), at scale.
	static std::vector<BRect> Stacked(float x, float y, int scale)
	{
		std::vector<BRect> frames;
		for (int i = 0; i < 3; i++) {
			float top = y + i * (116 * scale + 2);
			frames.emplace_back(x, top, x + 275 * scale - 1, top + 116 * scale - 1);
		}
		return frames;
	}
	std::vector<bool> Hidden()
	{
		return {Player()->IsHidden(), Playlist()->IsHidden(), Equaliser()->IsHidden()};
	}
	// Whether each skinned view holds the dock.
	std::vector<bool> Docked()
	{
		std::vector<bool> docked;
		auto read = [&](BWindow* window, auto view) {
			window->Lock();
			docked.push_back(view->dock != nullptr);
			window->Unlock();
		};
		read(Player(), Player()->view);
		read(Playlist(), Playlist()->view);
		read(Equaliser(), Equaliser()->view);
		return docked;
	}
	std::vector<std::string> SkinnedRows()
	{
		PlaylistWindow* playlist = Playlist();
		if (playlist == nullptr || !playlist->Lock())
			return {};
		std::vector<std::string> rows = playlist->view->list->rows;
		playlist->Unlock();
		return rows;
	}

	// Reads the skinned main player's view under its window's lock.
	template <typename T> T ReadPlayer(const std::function<T(SkinMainView*)>& read)
	{
		SkinWindow* player = Player();
		if (player == nullptr || !player->Lock())
			return T();
		T value = read(player->view);
		player->Unlock();
		return value;
	}

	// The standard window's now-playing area, progress bar and volume slider, each hidden
	// in the panel (whether or not the window shows).
	std::vector<bool> PlaybackViewsHidden()
	{
		std::vector<bool> hidden;
		if (!fWindow->Lock())
			return hidden;
		for (const char* name : {"np", "pg", "vol"})
			hidden.push_back(fWindow->FindView(name)->IsHidden(nullptr));
		fWindow->Unlock();
		return hidden;
	}

	bool MenuMarked(uint32 what)
	{
		if (!fWindow->Lock())
			return false;
		BMenuItem* item = fWindow->KeyMenuBar()->FindItem(what);
		bool marked = item != nullptr && item->IsMarked();
		fWindow->Unlock();
		return marked;
	}

	// Drags `window` by its title strip so that its left-top corner moves by `by`.
	static void DragTitle(BWindow* window, BPoint by)
	{
		const BPoint grip(150, 7);
		MouseDown(window, grip);
		MouseMoved(window, grip + by, B_PRIMARY_MOUSE_BUTTON);
		// The window has moved under the pointer: it is at the grip again.
		MouseUp(window, grip);
		WaitUntilIdle(window);
	}

	// The window's pixel at (x, y) as 0xRRGGBB, after it has drawn what is pending.
	static uint32 PixelAt(BWindow* window, int32 x, int32 y)
	{
		WaitUntilIdle(window);
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(window, &width, &height);
		if (x < 0 || y < 0 || x >= width || y >= height)
			return 0xdeadbeef;
		return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xffffff;
	}

	// The pixels of a rectangle (both corners included), row by row.
	static std::vector<uint32> Area(BWindow* window, BRect area)
	{
		WaitUntilIdle(window);
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(window, &width, &height);
		std::vector<uint32> out;
		for (int32 y = int32(area.top); y <= int32(area.bottom) && y < height; y++)
			for (int32 x = int32(area.left); x <= int32(area.right) && x < width; x++)
				out.push_back(pixels[size_t(y) * size_t(width) + size_t(x)] & 0xffffff);
		return out;
	}
};

TEST_F(SkinModeTest, TheFilePanelLoadsTheOwnSkinAndTheStandardWindowGivesWay)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	const std::string path = CopyOwnSkin();
	ChooseInPanel("Wrenfold.wsz");

	ASSERT_TRUE(WaitFor([&] { return Player() && Playlist() && Equaliser(); }));
	EXPECT_EQ(Status(), "Skin loaded: " + path);
	EXPECT_TRUE(fWindow->IsHidden());
	EXPECT_EQ(Hidden(), std::vector<bool>(3, false));
	// Stacked under the main screen's left-top corner, 275 x 116 each at normal size.
	EXPECT_EQ(Frames(), Stacked(20, 60, 1));
	EXPECT_EQ(Docked(), std::vector<bool>(3, true));
	// The playlist lists the stations as the standard list does.
	EXPECT_EQ(SkinnedRows(), StationRows());
	EXPECT_EQ(SkinnedRows().front(), "⚡ QuickMix");
	// The own skin's backgrounds, not the flat colours of missing sheets.
	EXPECT_NE(PixelAt(Player(), 200, 100), 0u);
	EXPECT_NE(PixelAt(Equaliser(), 250, 100), 0x141428u);
	EXPECT_NE(PixelAt(Playlist(), 100, 5), 0x1e1e3cu);
	EXPECT_EQ(ReadPlayer<int32>([](SkinMainView* view) { return view->volume; }), 80);
	EXPECT_TRUE(
	    ReadPlayer<bool>([](SkinMainView* view) { return view->playlistShown && view->eqShown; }));

	// The playlist's add button asks for the station search.
	Click(Playlist(), BPoint(20, 95));
	EXPECT_NE(WaitForWindow("Add Station"), nullptr);
}

TEST_F(SkinModeTest, ASecondSkinReplacesTheFirstAndABrokenOneLeavesThePlayerBlack)
{
	StartService();
	StartProgram();
	const auto [first, second, broken] = WriteArchives();
	Load(first);
	ASSERT_NE(Player(), nullptr);
	SkinWindow* player = Player();
	EXPECT_EQ(PixelAt(player, 200, 100), 0x204060u);
	EXPECT_EQ(PixelAt(Playlist(), 100, 5), 0x204060u);
	EXPECT_EQ(PixelAt(Equaliser(), 250, 100), 0x204060u);

	// A second skin after drags: the player stays where it was taken, the others go back
	// under the corner.
	DragTitle(player, BPoint(400, 150));
	DragTitle(Playlist(), BPoint(600, 300));
	const BRect dragged = player->Frame();
	EXPECT_EQ(dragged, BRect(420, 210, 694, 325));
	Load(second);
	EXPECT_EQ(Status(), "Skin loaded: " + second);
	std::vector<BRect> expected = Stacked(20, 60, 1);
	expected[0] = dragged;
	EXPECT_EQ(Frames(), expected);
	EXPECT_EQ(PixelAt(player, 200, 100), 0x603020u);
	EXPECT_EQ(PixelAt(Playlist(), 100, 5), 0x603020u);
	EXPECT_EQ(PixelAt(Equaliser(), 250, 100), 0x603020u);

	// A broken archive: the alert, and the windows drawn without sheets: the player black,
	// the playlist and the equaliser in their flat colours.
	Load(broken);
	ASSERT_NE(WaitForWindow("Skin Error"), nullptr);
	EXPECT_EQ(Hidden(), std::vector<bool>(3, false));
	EXPECT_TRUE(fWindow->IsHidden());
	EXPECT_EQ(PixelAt(player, 200, 100), 0u);
	EXPECT_EQ(PixelAt(player, 5, 5), 0u);
	EXPECT_EQ(PixelAt(Playlist(), 100, 5), 0x1e1e3cu);
	EXPECT_EQ(PixelAt(Equaliser(), 250, 100), 0x141428u);
	DismissAlert();
	EXPECT_EQ(Status(), "Skin loaded: " + second);
	EXPECT_EQ(PixelAt(player, 200, 100), 0u);

	Load(first);
	EXPECT_EQ(Status(), "Skin loaded: " + first);
	EXPECT_EQ(PixelAt(player, 200, 100), 0x204060u);
	EXPECT_EQ(PixelAt(Playlist(), 100, 5), 0x204060u);
	EXPECT_EQ(Frames(), expected);
}

TEST_F(SkinModeTest, SkinsWithGapsSayWhatIsMissing)
{
	StartService();
	StartProgram();
	// Cut short inside its last sheet: what is whole is shown, and the alert names the rest.
	Bytes cut = TestSkinMembers(0x204060).LocalOnly();
	cut.resize(cut.size() - 10);
	const std::string partial = WriteFile("partial.wsz", cut);
	Load(partial);
	ASSERT_NE(Player(), nullptr);
	EXPECT_EQ(AlertText(), "Skin loaded: partial.wsz"
	                       "\nThe archive is cut short: shufrep.bmp and what follows are "
	                       "missing.");
	EXPECT_EQ(Status(), "Skin loaded: " + partial);
	EXPECT_EQ(Hidden(), std::vector<bool>(3, false));
	EXPECT_EQ(PixelAt(Player(), 200, 100), 0x204060u);
	DismissAlert();

	// A run-length encoded main.bmp: the skin loads, and the alert says it cannot be shown.
	const std::string packedMain = WriteFile(
	    "rle.wsz",
	    TestSkinMembers(0x204060)
	        .Stored("main.bmp", skintest::BuildBmp(
	                                {275, 116, 8, [](int32, int32) { return 0u; }, {0x204060}, 1}))
	        .Finish());
	Load(packedMain);
	EXPECT_EQ(AlertText(), "Skin loaded: rle.wsz\nPictures that cannot be shown: main.bmp.");
	EXPECT_EQ(PixelAt(Player(), 200, 100), 0u);
	DismissAlert();

	// main.bmp zipped as a stream, as zip writes to a pipe: named once, as such.
	const Bytes sheet = skintest::BuildBmp({275, 116, 24, [](int32, int32) { return 0u; }});
	const std::string streamed = WriteFile(
	    "streamed.wsz",
	    TestSkinMembers(0x204060)
	        .Member({"main.bmp", 8, skintest::RawDeflate(sheet), 0, uint32(sheet.size()), {}, 8})
	        .Finish());
	Load(streamed);
	EXPECT_EQ(AlertText(), "Skin loaded: streamed.wsz"
	                       "\nZipped with their sizes after the data, which cannot be read: "
	                       "main.bmp.");
	DismissAlert();

	// A 4100 x 4100 main.bmp fits the sheets' pixel limit at normal size, not at double:
	// the alert says so when it goes. (Its header alone: rows a file lacks stay unwritten.)
	Bytes large = skintest::BuildBmp({1, 1, 24, [](int32, int32) { return 0u; }});
	for (int at : {18, 22}) {
		large[at] = 4100 & 0xff;
		large[at + 1] = 4100 >> 8;
	}
	const std::string largeMain =
	    WriteFile("large.wsz", TestSkinMembers(0x204060).Stored("main.bmp", large).Finish());
	Load(largeMain);
	EXPECT_EQ(WaitForWindow("Skin Error", 300000), nullptr);
	Command('Sk2x');
	EXPECT_EQ(AlertText(), "Pictures that cannot be shown at this size: main.bmp.");
	EXPECT_EQ(PixelAt(Player(), 400, 200), 0u);
	DismissAlert();
	Command('Sk2x');
	EXPECT_EQ(WaitForWindow("Skin Error", 300000), nullptr);

	// A 6000 x 6000 main.bmp is more than a member may hold: refused, with the cause.
	Bytes packed = skintest::RawDeflate(Bytes(1000, 0));
	const std::string huge =
	    WriteFile("huge.wsz",
	              TestSkinMembers(0x603020)
	                  .Member({"main.bmp", 8, packed, uint32(packed.size()), 6000 * 6000 * 3 + 54})
	                  .Finish());
	Load(huge);
	EXPECT_EQ(AlertText(), "Could not load skin. Make sure it's a valid .wsz file.\nToo large "
	                       "to read: main.bmp.");
	EXPECT_EQ(PixelAt(Player(), 200, 100), 0u);
	DismissAlert();
	EXPECT_EQ(Status(), "Skin loaded: " + largeMain);
}

TEST_F(SkinModeTest, SizeSmoothingAndTogglesFollowTheMenusAndSurviveLeavingSkinMode)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	const std::string skin = WriteFile("skin.wsz", TestSkin(0x204060));

	// In standard mode only the setting and its mark change.
	Command('Sk2x');
	EXPECT_TRUE(MenuMarked('Sk2x'));
	EXPECT_EQ(Player(), nullptr);
	Load(skin);
	ASSERT_NE(Player(), nullptr);
	SkinWindow* player = Player();
	EXPECT_EQ(Frames(), Stacked(20, 60, 2));
	EXPECT_EQ(ReadPlayer<int>([](SkinMainView* view) { return view->scale; }), 2);
	auto analyserTicks = [&] {
		return ReadPlayer<bool>([](SkinMainView* view) { return view->vis->runner != nullptr; });
	};
	EXPECT_TRUE(analyserTicks());
	// The standard window's playback views give way with it.
	EXPECT_EQ(PlaybackViewsHidden(), std::vector<bool>(3, true));

	// In skin mode all three change size, stacked again under the main player.
	DragTitle(player, BPoint(300, 200));
	Command('Sk2x');
	EXPECT_FALSE(MenuMarked('Sk2x'));
	EXPECT_EQ(Frames(), Stacked(320, 260, 1));
	EXPECT_EQ(PixelAt(player, 200, 100), 0x204060u);
	DragTitle(player, BPoint(-100, -50));
	Command('Sk2x');
	EXPECT_EQ(Frames(), Stacked(220, 210, 2));
	EXPECT_EQ(PixelAt(Playlist(), 400, 10), 0x204060u);

	// Smoothing rebuilds the sheets and moves nothing.
	DragTitle(Equaliser(), BPoint(500, 0));
	const std::vector<BRect> before = Frames();
	Command('SkSm');
	EXPECT_TRUE(MenuMarked('SkSm'));
	EXPECT_EQ(Frames(), before);
	EXPECT_TRUE(ReadPlayer<bool>([](SkinMainView* view) { return view->skin->smooth; }));

	// The toggles hide and show the playlist and the equaliser and light to match.
	auto lit = [&] {
		return std::vector<uint32>{PixelAt(player, 2 * 247, 2 * 64),
		                           PixelAt(player, 2 * 225, 2 * 64)};
	};
	EXPECT_EQ(lit(), (std::vector<uint32>{kToggleOn, kToggleOn}));
	Command('SkTg');
	EXPECT_EQ(Hidden(), (std::vector<bool>{false, true, false}));
	EXPECT_EQ(lit(), (std::vector<uint32>{kToggleOff, kToggleOn}));
	Command('EqTg');
	EXPECT_EQ(Hidden(), (std::vector<bool>{false, true, true}));
	EXPECT_EQ(lit(), (std::vector<uint32>{kToggleOff, kToggleOff}));
	Command('SkTg');
	EXPECT_EQ(Hidden(), (std::vector<bool>{false, false, true}));
	EXPECT_EQ(lit(), (std::vector<uint32>{kToggleOn, kToggleOff}));

	// Leaving skin mode keeps the choices for the next skin.
	Command('SkCl');
	EXPECT_EQ(Hidden(), std::vector<bool>(3, true));
	EXPECT_EQ(Docked(), std::vector<bool>(3, false));
	EXPECT_FALSE(fWindow->IsHidden());
	EXPECT_EQ(Status(), "Skin cleared — using default UI");
	EXPECT_TRUE(MenuMarked('SkSm'));
	EXPECT_EQ(PlaybackViewsHidden(), std::vector<bool>(3, false));
	EXPECT_FALSE(analyserTicks()) << "nobody sees it";
	Command('Sk2x');
	EXPECT_EQ(Player(), player);
	Load(skin);
	// The player comes back where it was, at the size chosen meanwhile; the others under
	// the corner.
	EXPECT_EQ(Hidden(), std::vector<bool>(3, false));
	std::vector<BRect> expected = Stacked(20, 60, 1);
	expected[0] = BRect(220, 210, 494, 325);
	EXPECT_EQ(Frames(), expected);
	EXPECT_EQ(PixelAt(player, 200, 100), 0x204060u);
	EXPECT_TRUE(fWindow->IsHidden());
	EXPECT_EQ(Docked(), std::vector<bool>(3, true));
	EXPECT_TRUE(analyserTicks());
}

TEST_F(SkinModeTest, HundredsOfEntriesAndBrokenArchivesLeaveNothingBehind)
{
	StartService();
	StartProgram();
	const auto [first, second, broken] = WriteArchives();
	for (int cycle = 0; cycle < 100; cycle++) {
		SCOPED_TRACE(cycle);
		Load(cycle % 2 == 0 ? first : second);
		if (cycle % 10 == 0)
			Command('Sk2x');
		if (cycle % 25 == 0) {
			Load(broken);
			DismissAlert();
			Load(first);
		}
		ASSERT_FALSE(Player()->IsHidden());
		Command('SkCl');
		ASSERT_TRUE(Player()->IsHidden());
		ASSERT_FALSE(fWindow->IsHidden());
	}
}

TEST_F(SkinModeTest, QuitFromTheSkinnedMenuEndsTheProgramWhilePlaying)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	Load(WriteFile("skin.wsz", TestSkin(0x204060)));
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return Status().rfind("▶  ", 0) == 0; })) << Status();
	// The player's menu sends the quit request to the main window, which asks the
	// application to quit: both go on to end the skinned windows.
	BWindow* players[] = {Player(), Playlist(), Equaliser()};
	fWindow->PostMessage(B_QUIT_REQUESTED);
	for (BWindow* window : players)
		EXPECT_TRUE(WaitUntilGone(window));
	EXPECT_TRUE(WaitUntilGone(fWindow));
	EXPECT_TRUE(fApp->WaitUntilDone());
}

TEST_F(SkinModeTest, AStationChosenBeforeSkinModeIsMarkedInTheSkinnedList)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return Status().rfind("▶  ", 0) == 0; })) << Status();
	Load(WriteFile("skin.wsz", TestSkin(0x204060)));
	PlaylistWindow* playlist = Playlist();
	ASSERT_NE(playlist, nullptr);
	ASSERT_TRUE(playlist->Lock());
	EXPECT_EQ(playlist->view->list->current, kNightOwls);
	playlist->Unlock();
}

TEST_F(SkinModeTest, ThePlayersCloseButtonBringsTheStandardWindowBack)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	Load(WriteFile("skin.wsz", TestSkin(0x204060)));
	SkinWindow* player = Player();
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(WaitFor([&] { return fWindow->IsHidden(); }));
	Click(player, BPoint(268, 7));
	EXPECT_TRUE(WaitFor([&] { return !fWindow->IsHidden() && player->IsHidden(); }));
	EXPECT_TRUE(Playlist()->IsHidden());
	EXPECT_EQ(Status(), "Skin cleared — using default UI");
}

TEST_F(SkinModeTest, ATrackPlaysInTheSkinnedPlayer)
{
	devservice::Options options;
	options.trackSeconds = 20;
	StartService(options);
	StartProgram();
	SignInAndLoadStations();
	Load(WriteFile("skin.wsz", TestSkin(0x204060)));
	SkinWindow* player = Player();
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(PixelAt(player, 24, 30), kStopColour);
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor(
	    [&] { return ReadPlayer<bool>([](SkinMainView* view) { return view->playing; }); }));
	EXPECT_EQ(ReadPlayer<std::string>([](SkinMainView* view) { return view->title; }),
	          "Midnight Switchback");
	EXPECT_EQ(ReadPlayer<int32>([](SkinMainView* view) { return view->duration; }), 20);
	EXPECT_EQ(PixelAt(player, 24, 30), kPlayColour);

	// The clock: the digits read the elapsed time and the thumb stands where it points.
	auto position = [&] {
		return ReadPlayer<int32>([](SkinMainView* view) { return view->position; });
	};
	auto digits = [&] {
		std::string shown;
		for (int32 x : {26, 36, 48, 58}) {
			uint32 colour = PixelAt(player, x + 4, 32);
			for (int32 glyph = 0; glyph <= 10; glyph++)
				if (colour == DigitColour(glyph))
					shown += glyph == 10 ? ' ' : char('0' + glyph);
		}
		return shown;
	};
	auto thumb = [&] {
		std::vector<uint32> row = Area(player, BRect(16, 76, 264, 76));
		for (size_t x = 0; x < row.size(); x++)
			if (row[x] == kThumbColour)
				return int32(16 + x);
		return int32(-1);
	};
	ASSERT_TRUE(WaitFor([&] { return position() >= 3; }));
	// Read between two ticks, so the picture and the position belong together.
	for (;;) {
		int32 before = position();
		std::string shown = digits();
		int32 x = thumb();
		if (position() != before)
			continue;
		char expected[8];
		snprintf(expected, sizeof(expected), "00%02d", before);
		EXPECT_EQ(shown, expected);
		EXPECT_EQ(x, 16 + before * 219 / 20);
		break;
	}

	// The title moves a byte every two seconds of playback.
	auto title = [&] { return Area(player, BRect(111, 27, 264, 40)); };
	std::map<int32, std::vector<uint32>> titles;
	ASSERT_TRUE(WaitFor([&] {
		int32 before = position();
		std::vector<uint32> shown = title();
		if (position() == before)
			titles[before] = shown;
		return titles.size() >= 4;
	}));
	for (const auto& [at, shown] : titles)
		if (titles.count(at + 1) != 0) {
			if (at % 2 == 0)
				EXPECT_EQ(shown, titles[at + 1]) << at;
			else
				EXPECT_NE(shown, titles[at + 1]) << at;
		}

	// The analyser moves with the sound and sinks to its floor while paused.
	const BRect analyser(24, 43, 99, 58);
	std::vector<uint32> lastPicture = Area(player, analyser);
	int changes = 0;
	for (int tick = 0; tick < 10; tick++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(40));
		std::vector<uint32> picture = Area(player, analyser);
		changes += picture != lastPicture ? 1 : 0;
		lastPicture = picture;
	}
	EXPECT_GE(changes, 5);
	Click(player, BPoint(73, 97)); // pause
	ASSERT_TRUE(
	    WaitFor([&] { return ReadPlayer<bool>([](SkinMainView* view) { return view->paused; }); }));
	EXPECT_EQ(PixelAt(player, 24, 30), kPauseColour);
	// The floor: every band lit in its bottom row only, in colour 18, the peaks gone.
	ASSERT_TRUE(WaitFor(
	    [&] {
		    std::vector<uint32> picture = Area(player, BRect(24, 43, 98, 57));
		    for (uint32 pixel : picture)
			    if (pixel == 0x1f68ec || pixel == 0x407dec)
				    return false;
		    std::vector<uint32> floor = Area(player, BRect(24, 58, 98, 58));
		    return std::all_of(floor.begin(), floor.end(),
		                       [](uint32 pixel) { return pixel == 0x1f68ec; });
	    },
	    10));
	Click(player, BPoint(50, 97)); // play
	ASSERT_TRUE(WaitFor(
	    [&] { return !ReadPlayer<bool>([](SkinMainView* view) { return view->paused; }); }));

	// The skinned sliders set the gain and the balance of what the driver writes (the
	// stereo frames written once the change has gone through the device's buffer). Each
	// check starts the track again first: under tsan on two loaded cores the five checks
	// together outlasted the 20-s track, and the next track's device wrote a new file.
	auto clickThenWritten = [&](BPoint where) {
		Click(player, BPoint(27, 97)); // previous
		Click(player, where);
		WaitUntilIdle(fWindow);
		std::this_thread::sleep_for(std::chrono::milliseconds(400));
		size_t from = AudioOutput().size() & ~size_t(1);
		// Half a second of sound, however long a loaded machine takes to write it.
		const size_t wanted = from + 44100;
		auto written = [&] {
			std::error_code error;
			return size_t(std::filesystem::file_size(fAudioPath, error)) / sizeof(int16_t);
		};
		WaitFor([&] { return written() >= wanted || written() < from; });
		std::vector<int16_t> samples = AudioOutput();
		EXPECT_GE(samples.size(), wanted) << "from " << from;
		if (samples.size() < from)
			return std::vector<int16_t>();
		return std::vector<int16_t>(samples.begin() + long(from), samples.end());
	};
	auto silent = [](const std::vector<int16_t>& samples, size_t channel) {
		for (size_t i = channel; i < samples.size(); i += 2)
			if (samples[i] != 0)
				return false;
		return true;
	};
	std::vector<int16_t> written = clickThenWritten(BPoint(107, 64));
	EXPECT_EQ(ReadPlayer<int32>([](SkinMainView* view) { return view->volume; }), 0);
	EXPECT_TRUE(silent(written, 0) && silent(written, 1));
	// The standard slider, hidden, follows.
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(static_cast<BSlider*>(fWindow->FindView("vol"))->Value(), 0);
	fWindow->Unlock();
	written = clickThenWritten(BPoint(157, 64));
	EXPECT_EQ(ReadPlayer<int32>([](SkinMainView* view) { return view->volume; }), 100);
	EXPECT_FALSE(silent(written, 0) || silent(written, 1));
	// Left only, then right only, then centred again.
	written = clickThenWritten(BPoint(177, 64));
	EXPECT_FALSE(silent(written, 0));
	EXPECT_TRUE(silent(written, 1));
	written = clickThenWritten(BPoint(202, 64));
	EXPECT_TRUE(silent(written, 0));
	EXPECT_FALSE(silent(written, 1));
	written = clickThenWritten(BPoint(189, 64));
	EXPECT_FALSE(silent(written, 0) || silent(written, 1));

	// Seeking on the position bar moves the clock.
	Click(player, BPoint(16 + 165, 78));
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	// 15 s, or 16 when a tick came in between.
	EXPECT_GE(position(), 15);
	EXPECT_LE(position(), 16);
	ASSERT_TRUE(WaitFor([&] { return TimeLabel() == "0:16 / 0:20"; })) << TimeLabel();

	// Previous restarts the track, Next goes on to the next one.
	Click(player, BPoint(27, 97));
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_LE(position(), 1);
	Click(player, BPoint(119, 97));
	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Paper Lanterns  —  The Night Owls"; }))
	    << Status();
	EXPECT_EQ(ReadPlayer<std::string>([](SkinMainView* view) { return view->title; }),
	          "Paper Lanterns");

	// A double click on a row of the playlist plays that station and marks it.
	PlaylistWindow* playlist = Playlist();
	ASSERT_TRUE(playlist->Lock());
	const int32 rowHeight = playlist->view->list->rowHeight;
	playlist->Unlock();
	const BPoint chansons(60, 20 + rowHeight * 2.5f);
	Click(playlist, chansons);
	Click(playlist, chansons);
	ASSERT_TRUE(WaitFor([&] { return Status().rfind("▶  \xc3\x89t\xc3\xa9 indien", 0) == 0; }))
	    << Status();
	ASSERT_TRUE(playlist->Lock());
	EXPECT_EQ(playlist->view->list->current, 2);
	playlist->Unlock();
}

} // namespace
