// What the skinned main player draws, pixel by pixel, against the picture the sprite table
// gives for the state, on skins whose every sheet pixel is unique: at both scales, smoothed
// and not, with each sheet missing in turn, with sheets smaller than their sprites and with
// volume sheets too short for a thumb. The analyser's area is its own view and left out.
#include "SkinWindowFixture.h"

#include <cstdio>

#include "AllocationCounter.h"

using namespace skintest;

namespace {

// Compares the window with the picture outside the analyser's units (24 ... 99, 43 ... 58)
// and, when skipTitle, the song title's strip; names the first wrong pixel.
::testing::AssertionResult Matches(const std::vector<uint32_t>& window,
                                   const std::vector<uint32_t>& picture, int scale,
                                   bool skipTitle = false)
{
	const int32_t width = 275 * scale, height = 116 * scale;
	if (window.size() != picture.size())
		return ::testing::AssertionFailure()
		       << "the window has " << window.size() << " pixels, the picture " << picture.size();
	int32_t wrong = 0;
	char first[96] = "";
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++) {
			const int32_t ux = x / scale, uy = y / scale;
			if (ux >= 24 && ux < 100 && uy >= 43 && uy < 59)
				continue;
			if (skipTitle && x >= 111 * scale && x < 265 * scale && y >= 27 * scale &&
			    y <= 37 * scale + 3)
				continue;
			const size_t i = size_t(y) * width + x;
			if (window[i] != picture[i] && wrong++ == 0)
				std::snprintf(first, sizeof(first), "(%d, %d): %06x, expected %06x", x, y,
				              window[i], picture[i]);
		}
	}
	if (wrong == 0)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << wrong << " wrong pixels, the first at " << first;
}

class SkinMainDraw : public SkinWindowTest
{
protected:
	void ExpectLook(const Look& look, const char* why)
	{
		SCOPED_TRACE(why);
		EXPECT_TRUE(
		    Matches(Pixels(), Composite(fSkin, fSkin.scale, Placements(look)), fSkin.scale));
	}
};

TEST_F(SkinMainDraw, EverySpriteAtBothScalesSmoothedAndNot)
{
	struct Case
	{
		int scale;
		bool smooth;
	} cases[] = {{1, false}, {2, false}, {2, true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.scale * 10 + c.smooth);
		Open(MainPlayerSheets(), c.scale, c.smooth);
		int32_t width = 0, height = 0;
		std::vector<uint32_t> window = Pixels(&width, &height);
		EXPECT_EQ(width, 275 * c.scale);
		EXPECT_EQ(height, 116 * c.scale);
		EXPECT_TRUE(Matches(window, Composite(fSkin, c.scale, Placements(Look())), c.scale));
		Close();
	}
}

// Each state of the view against what the table says it shows, at double size so that
// every place is doubled too.
TEST_F(SkinMainDraw, StatesPickTheirFramesThumbsDigitsAndLooks)
{
	struct Case
	{
		const char* what;
		std::function<void(SkinMainView&)> change;
		std::function<void(Look&)> look;
	} cases[] = {
	    {"volume 100: frame 27, thumb at 157", [](SkinMainView& v) { v.volume = 100; },
	     [](Look& l) { l.volumeFrame = 27, l.volumeThumb = 157; }},
	    {"volume 0: frame 0, thumb at 107", [](SkinMainView& v) { v.volume = 0; },
	     [](Look& l) { l.volumeFrame = 0, l.volumeThumb = 107; }},
	    {"volume 1: frame 0, the thumb one unit on (ceiling)",
	     [](SkinMainView& v) { v.volume = 1; },
	     [](Look& l) { l.volumeFrame = 0, l.volumeThumb = 108; }},
	    {"volume held", [](SkinMainView& v) { v.volumePressed = true; },
	     [](Look& l) { l.volumeHeld = true; }},
	    {"balance 5 is centred", [](SkinMainView& v) { v.balance = 5; }, [](Look&) {}},
	    {"balance -5 is centred", [](SkinMainView& v) { v.balance = -5; }, [](Look&) {}},
	    {"balance 6: frame 1, thumb offset 14", [](SkinMainView& v) { v.balance = 6; },
	     [](Look& l) { l.balanceFrame = 1, l.balanceThumb = 191; }},
	    {"balance -100: frame 27, thumb at the left", [](SkinMainView& v) { v.balance = -100; },
	     [](Look& l) { l.balanceFrame = 27, l.balanceThumb = 177; }},
	    {"balance 250 is held at 100", [](SkinMainView& v) { v.balance = 250; },
	     [](Look& l) { l.balanceFrame = 27, l.balanceThumb = 202; }},
	    {"balance held", [](SkinMainView& v) { v.balancePressed = true; },
	     [](Look& l) { l.balanceHeld = true; }},
	    {"half way through a track",
	     [](SkinMainView& v) { v.position = 100, v.duration = 200, v.playing = true; },
	     [](Look& l) {
		     l.positionThumb = 125, l.state = {1, 0, 8, 9}, l.digits = "0140";
	     }},
	    {"125 minutes: the minutes read 25",
	     [](SkinMainView& v) { v.position = 125 * 60 + 7, v.duration = 9000, v.playing = true; },
	     [](Look& l) {
		     l.positionThumb = 198, l.state = {1, 0, 8, 9}, l.digits = "2507";
	     }},
	    {"paused at 59 s",
	     [](SkinMainView& v) { v.position = 59, v.playing = true, v.paused = true; },
	     [](Look& l) {
		     l.positionThumb = 16, l.state = {9, 0, 9, 9}, l.digits = "0059";
	     }},
	    {"stopped: every digit 0, whatever the position",
	     [](SkinMainView& v) { v.position = 75, v.duration = 150; },
	     [](Look& l) { l.positionThumb = 125; }},
	    {"pause held", [](SkinMainView& v) { v.pressed = kSkinButtonPause; },
	     [](Look& l) { l.held = kSkinButtonPause; }},
	    {"a held toggle keeps its look", [](SkinMainView& v) { v.pressed = kSkinButtonPlaylist; },
	     [](Look&) {}},
	    {"toggles off", [](SkinMainView& v) { v.eqShown = v.playlistShown = false; },
	     [](Look& l) { l.eqShown = l.playlistShown = false; }},
	};
	Open(MainPlayerSheets(), 2);
	for (const Case& c : cases) {
		Set([](SkinMainView& v) {
			v.volume = 80, v.balance = 0, v.position = 0, v.duration = 0;
			v.playing = v.paused = v.volumePressed = v.balancePressed = false;
			v.pressed = -1, v.eqShown = v.playlistShown = true;
		});
		Set(c.change);
		Look look;
		c.look(look);
		ExpectLook(look, c.what);
	}
}

TEST_F(SkinMainDraw, MissingSheetsLeaveTheirSpritesOutOrFallBack)
{
	Open(MainPlayerSheets());
	for (const auto& [missing, size] : MainPlayerSheets()) {
		SCOPED_TRACE(missing);
		std::map<std::string, SheetSize> sheets = MainPlayerSheets();
		sheets.erase(missing);
		// Loaded over the full skin already drawn, so what is left out must be redrawn.
		Reload(sheets, 1, false);
		// The composite starts black: without main.bmp the view is black where no other
		// sprite lands; without balance.bmp the balance comes from volume.bmp, without
		// nums_ex.bmp the digits from numbers.bmp.
		EXPECT_TRUE(Matches(Pixels(), Composite(fSkin, 1, Placements(Look())), 1));
		Reload(MainPlayerSheets(), 1, false);
	}
	// Neither digit sheet: no digits.
	std::map<std::string, SheetSize> sheets = MainPlayerSheets();
	sheets.erase("nums_ex.bmp");
	sheets.erase("numbers.bmp");
	Reload(sheets, 2, true);
	EXPECT_TRUE(Matches(Pixels(), Composite(fSkin, 2, Placements(Look())), 2));
	// No balance and no volume sheet: neither slider.
	sheets = MainPlayerSheets();
	sheets.erase("volume.bmp");
	sheets.erase("balance.bmp");
	Reload(sheets, 1, false);
	EXPECT_TRUE(Matches(Pixels(), Composite(fSkin, 1, Placements(Look())), 1));
}

TEST_F(SkinMainDraw, SmallSheetsAreClippedAndShortOnesShowNoThumbs)
{
	struct Case
	{
		const char* what;
		std::map<std::string, SheetSize> sizes;
		std::function<void(Look&)> look;
	} cases[] = {
	    {"every sheet smaller than its sprites",
	     {{"main.bmp", {200, 50}},
	      {"titlebar.bmp", {100, 9}},
	      {"cbuttons.bmp", {30, 10}},
	      {"volume.bmp", {40, 100}},
	      {"balance.bmp", {20, 30}},
	      {"posbar.bmp", {260, 6}},
	      {"playpaus.bmp", {20, 5}},
	      {"nums_ex.bmp", {20, 5}},
	      {"shufrep.bmp", {30, 70}}},
	     [](Look& l) {
		     l.volumeThumbShown = l.balanceThumbShown = false;
		     l.posbarHeight = 6, l.digitHeight = 5;
	     }},
	    {"volume 418 rows: no thumb",
	     {{"volume.bmp", {68, 418}}},
	     [](Look& l) { l.volumeThumbShown = l.balanceThumbShown = false; }},
	    {"volume 426 rows: the volume thumb, 4 rows, not the balance one",
	     {{"volume.bmp", {68, 426}}},
	     [](Look& l) { l.balanceThumbShown = false, l.thumbHeight = 4; }},
	    {"volume 433 rows: both thumbs", {{"volume.bmp", {68, 433}}}, [](Look&) {}},
	    {"a position bar 249 units wide shows no thumb",
	     {{"posbar.bmp", {249, 10}}},
	     [](Look& l) { l.positionThumbShown = false; }},
	    {"a digit sheet 0 rows tall still takes one",
	     {{"nums_ex.bmp", {108, 1}}},
	     [](Look& l) { l.digitHeight = 1; }},
	};
	Open(MainPlayerSheets());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::map<std::string, SheetSize> sheets = MainPlayerSheets();
		for (const auto& [name, size] : c.sizes)
			sheets[name] = size;
		if (c.sizes.count("volume.bmp") != 0 && c.sizes.size() == 1)
			sheets.erase("balance.bmp"); // the balance then comes from the volume sheet
		for (int scale : {1, 2}) {
			Reload(sheets, scale, false);
			Look look;
			c.look(look);
			EXPECT_TRUE(Matches(Pixels(), Composite(fSkin, scale, Placements(look)), scale))
			    << "at scale " << scale;
		}
	}
}

TEST_F(SkinMainDraw, ABalanceSheetTooNarrowForTheNormalThumbShowsOnlyTheHeldOne)
{
	std::map<std::string, SheetSize> sheets = MainPlayerSheets();
	sheets["balance.bmp"] = {28, 433}; // 28 - 15 < 14; 28 - 0 >= 14
	Open(sheets);
	Look look;
	look.balanceThumbShown = false;
	ExpectLook(look, "normal");
	Set([](SkinMainView& v) { v.balancePressed = true; });
	look.balanceThumbShown = look.balanceHeld = true;
	ExpectLook(look, "held");
}

// The title strip: black, clipped, scrolled by a byte every two seconds while playing.
class SkinMainTitle : public SkinWindowTest
{
protected:
	std::vector<uint32_t> Strip(int scale)
	{
		int32_t width = 0;
		std::vector<uint32_t> pixels = Pixels(&width);
		std::vector<uint32_t> strip;
		for (int32_t y = 27 * scale; y <= 37 * scale + 3; y++)
			for (int32_t x = 111 * scale; x < 265 * scale; x++)
				strip.push_back(pixels[size_t(y) * width + x]);
		return strip;
	}
};

TEST_F(SkinMainTitle, IsWrittenInGreenOnBlackInsideItsStrip)
{
	for (int scale : {1, 2}) {
		SCOPED_TRACE(scale);
		Open(MainPlayerSheets(), scale);
		Set([](SkinMainView& v) {
			v.title = std::string(60, 'W');
			v.artist = "Wren";
		});
		int32_t width = 0;
		std::vector<uint32_t> pixels = Pixels(&width);
		// Around the strip the sheets' own pixels stay.
		EXPECT_TRUE(Matches(pixels, Composite(fSkin, scale, Placements(Look())), scale, true));
		int32_t firstGreen = width, green = 0, other = 0;
		for (int32_t y = 27 * scale; y <= 37 * scale + 3; y++) {
			for (int32_t x = 111 * scale; x < 265 * scale; x++) {
				uint32_t pixel = pixels[size_t(y) * width + x];
				bool greenish = (pixel & 0xff00ff) == 0 && pixel != 0;
				green += greenish;
				other += !greenish && pixel != 0;
				if (greenish)
					firstGreen = std::min(firstGreen, x);
			}
		}
		EXPECT_GT(green, 100 * scale * scale);
		EXPECT_EQ(other, 0) << "only black and shades of green";
		// The text starts two pixels into the strip; a W's left edge touches it.
		EXPECT_GE(firstGreen, 111 * scale + 2);
		EXPECT_LE(firstGreen, 111 * scale + 3);
		// The last column of the strip is written on too: the text runs on past it.
		bool lastColumnLit = false;
		for (int32_t y = 27 * scale; y <= 37 * scale + 3; y++)
			lastColumnLit |= pixels[size_t(y) * width + 265 * scale - 1] != 0;
		EXPECT_TRUE(lastColumnLit);
		Close();
	}
}

TEST_F(SkinMainTitle, ScrollsAByteEveryTwoSecondsOfPlayWrappingOverTheText)
{
	Open(MainPlayerSheets());
	// "abc - defg" is 10 bytes: at 21 s the offset is 10 mod 10 = 0, at 23 s 1. Each is
	// compared with the strip of a stopped view whose title is the text as shifted (and
	// whose own " - " lies beyond the strip's end).
	const std::string text = "abc - defg";
	struct Case
	{
		int32_t position;
		bool paused;
		size_t offset;
	} cases[] = {{0, false, 0}, {21, false, 0}, {23, false, 1}, {39, false, 9}, {5, true, 2}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.position);
		Set([&](SkinMainView& v) {
			v.title = "abc", v.artist = "defg";
			v.playing = true, v.paused = c.paused, v.position = c.position;
		});
		std::vector<uint32_t> scrolled = Strip(1);
		Set([&](SkinMainView& v) {
			v.title = text.substr(c.offset) + "   " + text + std::string(40, ' ');
			v.artist = "";
			v.playing = false;
		});
		EXPECT_EQ(scrolled, Strip(1)) << "offset " << c.offset;
	}
	// An offset inside a character ("é" is two bytes) moves on to the next one.
	Set([](SkinMainView& v) {
		v.title = "\xc3\xa9", v.artist = "x";
		v.playing = true, v.paused = false, v.position = 2;
	});
	std::vector<uint32_t> inside = Strip(1);
	Set([](SkinMainView& v) {
		v.title = " - x   \xc3\xa9 - x" + std::string(40, ' '), v.artist = "";
		v.playing = false;
	});
	EXPECT_EQ(inside, Strip(1));
	// Stopped, the text stands at its start.
	Set([&](SkinMainView& v) { v.title = "abc", v.artist = "defg", v.position = 23; });
	std::vector<uint32_t> stopped = Strip(1);
	Set([&](SkinMainView& v) {
		v.title = text + "   " + text + std::string(40, ' '), v.artist = "";
	});
	EXPECT_EQ(stopped, Strip(1));
	// Without a title nothing is written and the background shows.
	Set([](SkinMainView& v) { v.title.clear(), v.artist = "someone"; });
	EXPECT_TRUE(Matches(Pixels(), Composite(fSkin, 1, Placements(Look())), 1));
}

} // namespace

namespace {

TEST_F(SkinMainDraw, AFullRedrawAllocatesNothing)
{
	Open(MainPlayerSheets(), 2, true);
	Set([](SkinMainView& v) {
		v.title = "A title long enough to run past the end of its strip", v.artist = "Wren";
		v.playing = true, v.position = 31, v.duration = 200;
	});
	ASSERT_TRUE(fWindow->Lock());
	SkinMainView* view = fWindow->view;
	view->Draw(view->Bounds());
	const uint64_t before = wf::testing::ThreadAllocations();
	for (int i = 0; i < 10; i++) {
		view->position = 31 + i;
		view->Draw(view->Bounds());
	}
	EXPECT_EQ(wf::testing::ThreadAllocations() - before, 0u);
	fWindow->Unlock();
}

} // namespace
