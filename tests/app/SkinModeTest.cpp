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
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "SkinFixtures.h"
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "WinampSkin.h"
#include "WindowTesting.h"

using namespace wf::testing;

namespace {

using skintest::Bytes;

// The test skin's colours, 0xRRGGBB, each telling what drew a pixel.
constexpr uint32 kBarColour = 0x224422;
constexpr uint32 kThumbColour = 0xee2222;
constexpr uint32 kPlayColour = 0x00ff00, kPauseColour = 0x0000ff, kStopColour = 0xff0000;
uint32 DigitColour(int32 glyph)
{
	return 0x101010 * uint32(glyph + 1);
}

// A skin of flat sheets: the background in `background`, each time glyph, the position
// bar, its thumb and the three play-state marks in colours of their own.
Bytes TestSkin(uint32 background)
{
	using skintest::BuildBmp;
	auto flat = [](int32 width, int32 height, std::function<uint32(int32)> column) {
		return BuildBmp({width, height, 24, [column](int32 x, int32) { return column(x); }});
	};
	return skintest::ZipBuilder()
	    .Deflated("main.bmp", flat(275, 116, [background](int32) { return background; }))
	    .Deflated("numbers.bmp", flat(99, 13, [](int32 x) { return DigitColour(x / 9); }))
	    .Deflated("posbar.bmp",
	              flat(278, 10, [](int32 x) { return x < 248 ? kBarColour : kThumbColour; }))
	    .Deflated("playpaus.bmp",
	              flat(27, 9,
	                   [](int32 x) {
		                   return x < 9 ? kPlayColour : x < 18 ? kPauseColour : kStopColour;
	                   }))
	    .Finish();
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

	// The program's own skin in HOME, where the file panel opens.
	std::string CopyOwnSkin()
	{
		std::string path = fHome + "/Wrenfold.wsz";
		std::filesystem::copy_file(WF_OWN_SKIN, path);
		return path;
	}

	// As the user does it: the menu's command opens the panel; typing picks the archive
	// and Enter opens it.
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

	ASSERT_TRUE(WaitFor([&] { return Player() != nullptr; }));
	SkinWindow* player = Player();
	EXPECT_EQ(Status(), "Skin loaded: " + path);
	EXPECT_TRUE(fWindow->IsHidden());
	EXPECT_FALSE(player->IsHidden());
	// Under the main screen's left-top corner, 275 x 116 at normal size.
	EXPECT_EQ(player->Frame(), BRect(20, 60, 294, 175));
	EXPECT_TRUE(ReadPlayer<bool>([](SkinMainView* view) { return view->dock != nullptr; }));
	// The own skin's background, not the black of a missing one.
	EXPECT_NE(PixelAt(player, 200, 100), 0u);
	EXPECT_EQ(ReadPlayer<int32>([](SkinMainView* view) { return view->volume; }), 80);
}

TEST_F(SkinModeTest, ASecondSkinReplacesTheFirstAndABrokenOneLeavesThePlayerBlack)
{
	StartService();
	StartProgram();
	const std::string first = WriteFile("first.wsz", TestSkin(0x204060));
	const std::string second = WriteFile("second.wsz", TestSkin(0x603020));
	const std::string broken = WriteFile("broken.wsz", skintest::Text("not a zip archive"));
	Load(first);
	ASSERT_NE(Player(), nullptr);
	SkinWindow* player = Player();
	EXPECT_EQ(PixelAt(player, 200, 100), 0x204060u);

	// A second skin after a drag: the player stays where it was taken.
	DragTitle(player, BPoint(200, 150));
	const BRect dragged = player->Frame();
	EXPECT_EQ(dragged, BRect(220, 210, 494, 325));
	Load(second);
	EXPECT_EQ(Status(), "Skin loaded: " + second);
	EXPECT_EQ(player->Frame(), dragged);
	EXPECT_EQ(PixelAt(player, 200, 100), 0x603020u);

	// A broken archive: the alert, and the player drawn without sheets, black.
	Load(broken);
	ASSERT_NE(WaitForWindow("Skin Error"), nullptr);
	EXPECT_FALSE(player->IsHidden());
	EXPECT_TRUE(fWindow->IsHidden());
	EXPECT_EQ(PixelAt(player, 200, 100), 0u);
	EXPECT_EQ(PixelAt(player, 5, 5), 0u);
	DismissAlert();
	EXPECT_EQ(Status(), "Skin loaded: " + second);
	EXPECT_EQ(PixelAt(player, 200, 100), 0u);

	Load(first);
	EXPECT_EQ(Status(), "Skin loaded: " + first);
	EXPECT_EQ(PixelAt(player, 200, 100), 0x204060u);
	EXPECT_EQ(player->Frame(), dragged);
}

TEST_F(SkinModeTest, SizeAndSmoothingFollowTheMenusAndSurviveLeavingSkinMode)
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
	SkinWindow* player = Player();
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(player->Frame(), BRect(20, 60, 569, 291));
	EXPECT_EQ(ReadPlayer<int>([](SkinMainView* view) { return view->scale; }), 2);

	// In skin mode the windows change size where they stand.
	DragTitle(player, BPoint(300, 200));
	Command('Sk2x');
	EXPECT_FALSE(MenuMarked('Sk2x'));
	EXPECT_EQ(player->Frame(), BRect(320, 260, 594, 375));
	EXPECT_EQ(PixelAt(player, 200, 100), 0x204060u);

	// Smoothing rebuilds the sheets and moves nothing.
	Command('SkSm');
	EXPECT_TRUE(MenuMarked('SkSm'));
	EXPECT_EQ(player->Frame(), BRect(320, 260, 594, 375));
	EXPECT_TRUE(ReadPlayer<bool>([](SkinMainView* view) { return view->skin->smooth; }));

	// Leaving skin mode keeps the choices for the next skin.
	Command('SkCl');
	EXPECT_TRUE(player->IsHidden());
	EXPECT_FALSE(fWindow->IsHidden());
	EXPECT_EQ(Status(), "Skin cleared — using default UI");
	EXPECT_TRUE(MenuMarked('SkSm'));
	Command('Sk2x');
	EXPECT_EQ(Player(), player);
	EXPECT_TRUE(player->IsHidden());
	Load(skin);
	// The player comes back where it was, at the size chosen meanwhile.
	EXPECT_FALSE(player->IsHidden());
	EXPECT_EQ(player->Frame(), BRect(320, 260, 869, 491));
	EXPECT_EQ(PixelAt(player, 400, 200), 0x204060u);
	EXPECT_TRUE(fWindow->IsHidden());
}

TEST_F(SkinModeTest, HundredsOfEntriesAndBrokenArchivesLeaveNothingBehind)
{
	StartService();
	StartProgram();
	const std::string first = WriteFile("first.wsz", TestSkin(0x204060));
	const std::string second = WriteFile("second.wsz", TestSkin(0x603020));
	const std::string broken = WriteFile("broken.wsz", skintest::Text("not a zip archive"));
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

	// The skinned volume slider sets the gain of what the driver writes.
	Click(player, BPoint(107, 64));
	EXPECT_EQ(ReadPlayer<int32>([](SkinMainView* view) { return view->volume; }), 0);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	size_t quietFrom = AudioOutput().size();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	std::vector<int16_t> quiet = AudioOutput();
	ASSERT_GT(quiet.size(), quietFrom + 4096);
	EXPECT_TRUE(std::all_of(quiet.begin() + long(quietFrom), quiet.end(),
	                        [](int16_t sample) { return sample == 0; }));
	Click(player, BPoint(157, 64));
	EXPECT_EQ(ReadPlayer<int32>([](SkinMainView* view) { return view->volume; }), 100);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	size_t loudFrom = AudioOutput().size();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	std::vector<int16_t> loud = AudioOutput();
	EXPECT_TRUE(std::any_of(loud.begin() + long(loudFrom), loud.end(),
	                        [](int16_t sample) { return sample != 0; }));

	// Seeking on the position bar moves the clock.
	Click(player, BPoint(16 + 165, 78));
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(position(), 15);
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
}

} // namespace
