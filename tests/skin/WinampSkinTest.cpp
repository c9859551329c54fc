/*
 * Builds small skin archives in memory, loads them into a WinampSkin and checks what the model
 * then holds. Loading fills the files, the playlist and analyser colours and the report of gaps;
 * bitmaps come later, when SetScale builds the sheets or Sheet is asked for one. The tests
 * therefore load first, set the scale next and read sheets last, comparing pixels with values
 * worked out in the test itself. Where one skin goes through several loads, their order matters,
 * since each load must replace what the one before it left.
 */
#include <gtest/gtest.h>

#include <thread>

#include <Bitmap.h>

#include "SkinFixtures.h"
#include "WinampSkin.h"

using namespace skintest;

namespace {

// BRect edges are inclusive, so Size(2, 2) is the rectangle (0, 0, 1, 1).
BRect Size(int32_t width, int32_t height)
{
	return BRect(0, 0, width - 1, height - 1);
}

// Black then white, one row.
Bytes BlackWhite()
{
	return BuildBmp({2, 1, 24, [](int32_t x, int32_t) { return x == 0 ? 0u : 0xffffffu; }});
}

// The archive's bytes are gone when this returns, so sheets decoded afterwards have to come from
// what the skin itself kept. The builder is taken by value: Finish works on a copy and the
// caller's builder is left alone.
bool LoadSkin(WinampSkin& skin, ZipBuilder archive)
{
	Bytes bytes = archive.Finish();
	return skin.LoadFromMemory(bytes.data(), bytes.size());
}

// The member sits in a folder and has an upper-case name, yet it is found by its bare name in any
// letter case. Equal pointers show that later lookups return the first bitmap instead of decoding
// another.
TEST(WinampSkin, SheetLookup)
{
	WinampSkin skin;
	ASSERT_TRUE(LoadSkin(skin, ZipBuilder().Stored("Skin/MAIN.BMP", BlackWhite())));
	EXPECT_TRUE(skin.sheets.empty()); // nothing decoded before SetScale

	BBitmap* main = skin.Sheet("main.bmp");
	ASSERT_NE(main, nullptr);
	EXPECT_EQ(skin.Sheet("MAIN.BMP"), main);
	EXPECT_EQ(skin.Sheet("Main.Bmp"), main);

	EXPECT_EQ(skin.Sheet("nums_ex.bmp"), nullptr);
	ASSERT_EQ(skin.sheets.count("nums_ex.bmp"), 1u); // the absence is recorded
	EXPECT_EQ(skin.Sheet("NUMS_EX.BMP"), nullptr);
	EXPECT_EQ(skin.sheets.size(), 2u);
}

// SetScale is not called here, so the sheets are built on demand while three threads ask for the
// same names. Equal pointer lists mean the threads were handed the same bitmap for each name.
TEST(WinampSkin, SheetsAreSharedByThreads)
{
	WinampSkin skin;
	ZipBuilder archive;
	for (int i = 0; i < 20; i++)
		archive.Stored("s" + std::to_string(i) + ".bmp", BlackWhite());
	ASSERT_TRUE(LoadSkin(skin, archive));
	std::vector<BBitmap*> seen[3];
	std::vector<std::thread> threads;
	for (int t = 0; t < 3; t++) {
		// Each thread fills only its own vector, which leaves the skin as the one object they all
		// change. The index t is captured by value because the loop goes on changing it.
		threads.emplace_back([&skin, &seen, t] {
			for (int i = 0; i < 20; i++)
				seen[t].push_back(skin.Sheet(("S" + std::to_string(i) + ".BMP").c_str()));
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(seen[0], seen[1]);
	EXPECT_EQ(seen[0], seen[2]);
	EXPECT_EQ(skin.sheets.size(), 20u);
}

TEST(WinampSkin, SetScale)
{
	struct Case
	{
		// The arguments given to SetScale; scale below is what must be stored. Values outside 1 to
		// 2 are brought to the nearest end: 0 gives 1 and 3 gives 2. Smoothing is stored at scale
		// 1 too, though it changes no pixel there.
		int s;
		bool smooth;
		int scale;
		// In the smoothed case the black pixel beside the white one gives (3 + 1) * 255 / 16 = 63
		// = 0x3f, then (9 + 3) * 255 / 16 = 191 = 0xbf.
		std::vector<uint32_t> top; // first output row
	} cases[] = {
	    {0, false, 1, {0xff000000, 0xffffffff}},
	    {1, true, 1, {0xff000000, 0xffffffff}},
	    {2, false, 2, {0xff000000, 0xff000000, 0xffffffff, 0xffffffff}},
	    // Weights look right and down; the last column repeats itself.
	    {3, true, 2, {0xff3f3f3f, 0xffbfbfbf, 0xffffffff, 0xffffffff}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "SetScale(" << c.s << ", " << c.smooth << ")");
		WinampSkin skin;
		ASSERT_TRUE(LoadSkin(skin, ZipBuilder()
		                               .Stored("main.bmp", BlackWhite())
		                               .Stored("broken.bmp", Text("BM not really"))
		                               .Stored(".bmp", BlackWhite())
		                               .Stored("pledit.txt", Text("Normal=#123456"))));
		skin.SetScale(c.s, c.smooth);
		EXPECT_EQ(skin.scale, c.scale);
		EXPECT_EQ(skin.smooth, c.smooth);
		// Every ".bmp" member of at least 5 bytes' name, undecodable ones as null.
		ASSERT_EQ(skin.sheets.size(), 2u);
		// operator[] adds a null entry for a name that is missing, so the size is checked before
		// this lookup can change it.
		EXPECT_EQ(skin.sheets["broken.bmp"], nullptr);
		BBitmap* main = skin.Sheet("main.bmp");
		ASSERT_NE(main, nullptr);
		int32_t width = int32_t(c.top.size());
		EXPECT_EQ(main->Bounds(), Size(width, c.scale));
		// The source has a single row, so every output row equals the first: plain doubling
		// repeats it, and smoothing finds nothing below and weighs the same row again.
		for (int32_t y = 0; y < c.scale; y++) {
			for (int32_t x = 0; x < width; x++)
				EXPECT_EQ(Pixel(main, x, y), c.top[x]) << x << "," << y;
		}
	}
}

// A lone pixel stands in for its own missing neighbours, so the weights add up to 16 * c / 16 = c
// and the colour must come through unchanged.
TEST(WinampSkin, SmoothDoublingOfOnePixel)
{
	WinampSkin skin;
	ASSERT_TRUE(LoadSkin(
	    skin, ZipBuilder().Stored(
	              "main.bmp", BuildBmp({1, 1, 24, [](int32_t, int32_t) { return 0x2080f0u; }}))));
	skin.SetScale(2, true);
	BBitmap* main = skin.Sheet("main.bmp");
	ASSERT_NE(main, nullptr);
	EXPECT_EQ(main->Bounds(), Size(2, 2));
	for (int32_t y = 0; y < 2; y++) {
		for (int32_t x = 0; x < 2; x++)
			EXPECT_EQ(Pixel(main, x, y), 0xff2080f0u);
	}
}

TEST(WinampSkin, SmoothDoublingWeights)
{
	// Each output pixel against the weighted sums written out per channel.
	auto color = [](int32_t x, int32_t y) {
		// The products wrap at 32 bits and scatter the colours, so taking a wrong neighbour or
		// weight shows up instead of blending in.
		return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u) & 0xffffffu;
	};
	const int32_t width = 5, height = 3;
	WinampSkin skin;
	ASSERT_TRUE(
	    LoadSkin(skin, ZipBuilder().Stored("main.bmp", BuildBmp({width, height, 24, color}))));
	skin.SetScale(2, true);
	BBitmap* main = skin.Sheet("main.bmp");
	ASSERT_NE(main, nullptr);
	// One colour channel of a source pixel. Coordinates past the right or bottom edge are held at
	// the last column or row, which is how the edge repeats itself.
	auto channel = [&](int32_t x, int32_t y, int shift) {
		return int(color(std::min(x, width - 1), std::min(y, height - 1)) >> shift & 0xff);
	};
	// Row k is one of the four output pixels: top left, top right, bottom left, bottom right. The
	// columns weigh the source pixel, its right neighbour, the one below and the diagonal one.
	// Each row adds up to 16, hence the shift by 4 below.
	const int weights[4][4] = {{9, 3, 3, 1}, {3, 9, 1, 3}, {3, 1, 9, 3}, {1, 3, 3, 9}};
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++) {
			for (int k = 0; k < 4; k++) {
				uint32_t expected = 0xff000000u;
				for (int shift : {0, 8, 16}) {
					int sum = weights[k][0] * channel(x, y, shift) +
					          weights[k][1] * channel(x + 1, y, shift) +
					          weights[k][2] * channel(x, y + 1, shift) +
					          weights[k][3] * channel(x + 1, y + 1, shift);
					// The shift rounds down. The largest sum is 16 * 255, which gives 255, so a
					// channel cannot spill into the next.
					expected |= uint32_t(sum >> 4) << shift;
				}
				// k % 2 picks the column and k / 2 the row: source (1, 2) with k = 3 is output
				// pixel (3, 5).
				EXPECT_EQ(Pixel(main, 2 * x + k % 2, 2 * y + k / 2), expected)
				    << x << "," << y << " output " << k;
			}
		}
	}
}

// The member is put into files by hand, so no load has succeeded and there is nothing for SetScale
// to build from.
TEST(WinampSkin, SetScaleWithoutSkinOnlyStores)
{
	WinampSkin skin;
	skin.files["main.bmp"] = BlackWhite();
	skin.SetScale(2, true);
	EXPECT_EQ(skin.scale, 2);
	EXPECT_TRUE(skin.smooth);
	EXPECT_TRUE(skin.sheets.empty());
}

TEST(WinampSkin, ScaleRepeatsPixels)
{
	WinampSkin skin;
	EXPECT_EQ(skin.Scale(nullptr, 2), nullptr);
	// Four different colours, 0x10 to 0x40, so that a swapped row or column is noticed.
	std::unique_ptr<BBitmap> source(skin.DecodeBMP(BuildBmp(
	    {2, 2, 24, [](int32_t x, int32_t y) { return uint32_t(x + 2 * y + 1) * 0x10u; }})));
	ASSERT_NE(source, nullptr);
	for (int factor : {0, 1, 3}) {
		// Source and result are owned separately, so Scale must return a new bitmap even for
		// factors 0 and 1; handing back the source would delete it twice.
		std::unique_ptr<BBitmap> scaled(skin.Scale(source.get(), factor));
		ASSERT_NE(scaled, nullptr);
		// Factors below 2 count as 1. Dividing an output coordinate by n leads back to its source
		// pixel: with factor 3, column 5 comes from column 1.
		int n = factor < 2 ? 1 : factor;
		EXPECT_EQ(scaled->Bounds(), Size(2 * n, 2 * n)) << factor;
		for (int32_t y = 0; y < 2 * n; y++) {
			for (int32_t x = 0; x < 2 * n; x++)
				EXPECT_EQ(Pixel(scaled.get(), x, y), Pixel(source.get(), x / n, y / n))
				    << factor << ": " << x << "," << y;
		}
	}
}

TEST(WinampSkin, PleditColours)
{
	const PlEditColors defaults;
	struct Case
	{
		const char* text;
		// Colours are listed in field order, and those left out keep their defaults: {{0, 255, 0}}
		// changes Normal alone.
		PlEditColors expected;
	} cases[] = {
	    {"normal = #00FF00", defaults},
	    {"Normal=00ff00", {{0, 255, 0}}},
	    // Colours that cannot be read keep their defaults: the list stays readable.
	    {"[Text]\r\nNormal=#0F0\r\nNormalBg=#00GG00\r\nSelectedBg=blue", defaults},
	    {"NormalBG=#FF00FF00", {defaults.Normal, {0, 255, 0}}},
	    {"Normal=#1234567", {{0x23, 0x45, 0x67}}}, // 8 characters: the last six
	    {"Normal=1234567", {{0x23, 0x45, 0x67}}},  // 8 once the "#" is put in front
	    {"Normal=\"#102030\"", {{16, 32, 48}}},
	    {"Normal=  #a0B0c0 \t// a comment\nCurrent=#zz0001", {{160, 176, 192}}},
	    {"Normal=\nSelected=#010203", {defaults.Normal, defaults.NormalBg, {1, 2, 3}}},
	    {"SelectedBG=#0a0b0c\nSelected=#ffffff\nselected=#000000",
	     {defaults.Normal, defaults.NormalBg, {255, 255, 255}, {10, 11, 12}}},
	    {"x", defaults},
	};
	for (const Case& c : cases) {
		WinampSkin skin;
		// The colours are read during the load itself, so neither SetScale nor a sheet in the
		// archive is needed.
		ASSERT_TRUE(LoadSkin(skin, ZipBuilder().Stored("pledit.txt", Text(c.text))));
		EXPECT_EQ(skin.colors, c.expected) << c.text;
	}
}

TEST(WinampSkin, ViscolorColours)
{
	struct Expected
	{
		int index;
		uint8_t red, green, blue;
	};
	// Numbers are held within 0 to 255, even one too big for 32 bits: 300 gives 255 and -5 gives
	// 0. A line that does not yield a colour uses up no index, so after "300,-5,x" the next line
	// still fills colour 0. Colours the text does not reach keep their defaults, such as 13, 13,
	// 13 for colour 1.
	struct Case
	{
		const char* text;
		std::vector<Expected> colors;
	} cases[] = {
	    {"24,33,41, // dots\n", {{0, 24, 33, 41}, {1, 13, 13, 13}}},
	    {"300,-5,x\n300,-5,7\n", {{0, 255, 0, 7}, {1, 13, 13, 13}}},
	    {"\"1, 2, 3\" trailing\r\n\n   \n// only a comment\n\t4 ,5,6\n7,8,9",
	     {{0, 1, 2, 3}, {1, 7, 8, 9}, {2, 31, 104, 236}}},
	    {"99999999999,1,2", {{0, 255, 1, 2}}},
	};
	for (const Case& c : cases) {
		WinampSkin skin;
		ASSERT_TRUE(LoadSkin(skin, ZipBuilder().Stored("viscolor.txt", Text(c.text))));
		for (const Expected& e : c.colors) {
			EXPECT_EQ(skin.visRed[e.index], e.red) << c.text << " colour " << e.index;
			EXPECT_EQ(skin.visGreen[e.index], e.green) << c.text << " colour " << e.index;
			EXPECT_EQ(skin.visBlue[e.index], e.blue) << c.text << " colour " << e.index;
		}
	}

	// 25 valid lines: the last is ignored; the defaults of colour 23 are replaced.
	std::string lines;
	for (int i = 0; i < 25; i++)
		lines += std::to_string(i) + "," + std::to_string(i) + "," + std::to_string(i) + "\n";
	WinampSkin skin;
	ASSERT_TRUE(LoadSkin(skin, ZipBuilder().Stored("viscolor.txt", Text(lines))));
	EXPECT_EQ(skin.visRed[23], 23);
	EXPECT_EQ(skin.visBlue[0], 0);
}

TEST(WinampSkin, ArchivesWithGaps)
{
	// A main.bmp declaring more than a member may hold (a 6000 x 6000 sheet at 24 bits is
	// 108 MB): the skin is refused whole, saying which member.
	WinampSkin skin;
	// The data is only 1000 zero bytes, deflated; it is the declared size, one above
	// kSkinMemberLimit, that gets the skin refused.
	Bytes packed = RawDeflate(Bytes(1000, 0));
	EXPECT_FALSE(LoadSkin(skin, ZipBuilder()
	                                .Stored("cbuttons.bmp", BlackWhite())
	                                .Member({"Skin/Main.bmp", 8, packed, uint32_t(packed.size()),
	                                         uint32_t(kSkinMemberLimit + 1)})));
	EXPECT_FALSE(skin.loaded);
	// The readable cbuttons.bmp is dropped along with the rest.
	EXPECT_TRUE(skin.files.empty());
	EXPECT_EQ(skin.gaps.Text(), "Too large to read: main.bmp.");

	// Cut short inside the second sheet: the first is kept, the cut one named.
	Bytes whole = ZipBuilder()
	                  .Stored("main.bmp", BlackWhite())
	                  .Stored("titlebar.bmp", BlackWhite())
	                  .LocalOnly();
	whole.resize(whole.size() - 3);
	// A cut archive still loads, unlike the refused one. The same skin is used again, so its
	// report must replace the earlier text, not add to it.
	ASSERT_TRUE(skin.LoadFromMemory(whole.data(), whole.size()));
	EXPECT_TRUE(skin.loaded);
	EXPECT_EQ(skin.files.count("main.bmp"), 1u);
	EXPECT_EQ(skin.gaps.Text(), "The archive is cut short: titlebar.bmp and what follows are "
	                            "missing.");

	// The next load starts with no gaps.
	ASSERT_TRUE(LoadSkin(skin, ZipBuilder().Stored("main.bmp", BlackWhite())));
	EXPECT_TRUE(skin.gaps.Empty());
	EXPECT_EQ(skin.gaps.Text(), "");
}

TEST(WinampSkin, UnshownSheets)
{
	// Run-length encoded, or 16 bits (decoded as black): held but not shown. gen.bmp is no
	// sheet of the windows; titlebar.bmp is only missing.
	auto flat = [](int32_t, int32_t) { return 0x123456u; };
	WinampSkin skin;
	ASSERT_TRUE(LoadSkin(skin, ZipBuilder()
	                               .Stored("main.bmp", BuildBmp({4, 4, 8, flat, {}, 1}))
	                               .Stored("volume.bmp", BuildBmp({4, 4, 16, flat}))
	                               .Stored("numbers.bmp", BuildBmp({4, 4, 24, flat}))
	                               .Stored("gen.bmp", BuildBmp({4, 4, 8, flat, {}, 1}))));
	skin.SetScale(2, false);
	EXPECT_EQ(skin.UnshownSheets(), (std::vector<std::string>{"main.bmp", "volume.bmp"}));
}

TEST(WinampSkin, SheetsStayWithinThePixelLimitTogether)
{
	auto flat = [](int32_t, int32_t) { return 0x123456u; };
	WinampSkin skin;
	ASSERT_TRUE(LoadSkin(skin, ZipBuilder()
	                               .Stored("balance.bmp", BuildBmp({8, 8, 24, flat}))
	                               .Stored("cbuttons.bmp", BuildBmp({6, 6, 24, flat}))
	                               .Stored("eqmain.bmp", BuildBmp({1, 1, 24, flat}))));
	// Set before SetScale, which measures the sheets against it as it builds them.
	skin.sheetPixelLimit = 100;
	// In name order: 64 and 36 pixels fill it; the next one is left out.
	skin.SetScale(1, false);
	// 64 + 36 is exactly 100, so reaching the limit is allowed; eqmain.bmp would make it 101.
	EXPECT_NE(skin.Sheet("cbuttons.bmp"), nullptr);
	EXPECT_EQ(skin.UnshownSheets(), std::vector<std::string>{"eqmain.bmp"});
	// At double size four times as many: only the smallest fits.
	skin.SetScale(2, true);
	// The sheets now need 256, 144 and 4 pixels. One that is left out uses up nothing, so a
	// smaller one after it can still be built.
	EXPECT_NE(skin.Sheet("eqmain.bmp"), nullptr);
	// The names come in an order of their own, not the name order used for building.
	EXPECT_EQ(skin.UnshownSheets(), (std::vector<std::string>{"cbuttons.bmp", "balance.bmp"}));
}

TEST(WinampSkin, LoadAndClear)
{
	WinampSkin skin;
	ASSERT_TRUE(LoadSkin(skin, ZipBuilder()
	                               .Stored("main.bmp", BlackWhite())
	                               .Stored("pledit.txt", Text("Normal=#010101"))
	                               .Stored("viscolor.txt", Text("1,1,1"))));
	EXPECT_TRUE(skin.loaded);
	skin.SetScale(2, true);
	ASSERT_NE(skin.Sheet("main.bmp"), nullptr);

	// A failed load empties the model and keeps scale and smoothing.
	Bytes text = Text(std::string(64, 'x'));
	// Sixty-four letters are no archive, so the load fails after a good skin was in place.
	EXPECT_FALSE(skin.LoadFromMemory(text.data(), text.size()));
	EXPECT_FALSE(skin.loaded);
	EXPECT_TRUE(skin.files.empty());
	EXPECT_TRUE(skin.sheets.empty());
	EXPECT_EQ(skin.colors, PlEditColors());
	// Back to the default, although the earlier viscolor.txt had set it to 1.
	EXPECT_EQ(skin.visRed[0], 13);
	EXPECT_EQ(skin.scale, 2);
	EXPECT_TRUE(skin.smooth);
	EXPECT_FALSE(skin.Load("/nonexistent/skin.wsz"));

	// Clear resets scale, smoothing and playlist colours, not the analyser colours.
	ASSERT_TRUE(LoadSkin(skin, ZipBuilder()
	                               .Stored("main.bmp", BlackWhite())
	                               .Stored("pledit.txt", Text("Normal=#010101"))
	                               .Stored("viscolor.txt", Text("1,1,1"))));
	skin.SetScale(2, false);
	skin.Clear();
	EXPECT_FALSE(skin.loaded);
	EXPECT_TRUE(skin.files.empty());
	EXPECT_TRUE(skin.sheets.empty());
	EXPECT_EQ(skin.scale, 1);
	EXPECT_FALSE(skin.smooth);
	EXPECT_EQ(skin.colors, PlEditColors());
	// Still the value from viscolor.txt, where the failed load above brought back 13.
	EXPECT_EQ(skin.visRed[0], 1);
}

} // namespace
