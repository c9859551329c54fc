// The program's own skin as the build leaves it, and the two writers that make it: the BMP
// writer's files decode to the pixels written, the zip writer's archives are read back by
// the skin reader and pass unzip's own test, and the built archive holds every sheet of the
// main player at its classic size.
#include <gtest/gtest.h>

#include <Bitmap.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "BmpWriter.h"
#include "SkinArchive.h"
#include "SkinFixtures.h"
#include "WinampSkin.h"
#include "ZipWriter.h"

using namespace skintest;

namespace {

TEST(OwnSkin, TheBmpWriterWritesWhatTheDecoderReads)
{
	for (int32_t width : {1, 3, 4, 275}) {
		SCOPED_TRACE(width);
		BBitmap bitmap(BRect(0, 0, width - 1, 6), B_RGB32);
		for (int32_t y = 0; y < 7; y++) {
			uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bitmap.Bits()) +
			                                            y * bitmap.BytesPerRow());
			for (int32_t x = 0; x < width; x++)
				row[x] = 0xff000000u | uint32_t(x * 37 % 256) << 16 | uint32_t(y * 40) << 8 |
				         uint32_t((x + y) % 256);
		}
		WinampSkin skin;
		BBitmap* decoded = skin.DecodeBMP(BmpBytes(bitmap));
		ASSERT_NE(decoded, nullptr);
		ASSERT_EQ(decoded->Bounds(), bitmap.Bounds());
		for (int32_t y = 0; y < 7; y++)
			for (int32_t x = 0; x < width; x++)
				ASSERT_EQ(Pixel(decoded, x, y), Pixel(&bitmap, x, y)) << x << ", " << y;
		delete decoded;
	}
	EXPECT_TRUE(BmpBytes(BBitmap(BRect(0, 0, 1, 1), B_RGBA32)).empty());
}

TEST(OwnSkin, TheZipWriterMakesArchivesBothReadersAccept)
{
	ZipWriter writer;
	ASSERT_TRUE(writer.Add("main.bmp", Bytes(5000, 7)));
	ASSERT_TRUE(writer.Add("viscolor.txt", Text("0,0,0\n")));
	Bytes archive = writer.Finish();

	SkinFiles files;
	ScanSkinArchive(archive.data(), archive.size(), files);
	EXPECT_EQ(files.size(), 2u);
	EXPECT_EQ(files["main.bmp"], Bytes(5000, 7));
	EXPECT_EQ(files["viscolor.txt"], Text("0,0,0\n"));

	// The central directory and the checksums, as a zip tool checks them.
	// A name of this run's own: the default and asan suites may run this test at once.
	std::string path =
	    ::testing::TempDir() + "wrenfold-zipwriter-" + std::to_string(getpid()) + ".zip";
	std::ofstream(path, std::ios::binary)
	    .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
	if (std::system("command -v unzip >/dev/null") == 0) {
		EXPECT_EQ(std::system(("unzip -tqq " + path).c_str()), 0);
	}
	std::remove(path.c_str());
	// The same members give the same bytes.
	ZipWriter again;
	again.Add("main.bmp", Bytes(5000, 7));
	again.Add("viscolor.txt", Text("0,0,0\n"));
	EXPECT_EQ(again.Finish(), archive);
}

TEST(OwnSkin, HoldsEverySheetOfTheMainPlayerAtItsClassicSize)
{
	WinampSkin skin;
	ASSERT_TRUE(skin.Load(WF_OWN_SKIN)) << WF_OWN_SKIN;
	if (std::system("command -v unzip >/dev/null") == 0) {
		EXPECT_EQ(std::system("unzip -tqq " WF_OWN_SKIN), 0);
	}
	skin.SetScale(1, false);
	// Loading it tells the user of nothing missing.
	EXPECT_TRUE(skin.gaps.Empty());
	EXPECT_TRUE(skin.UnshownSheets().empty());
	struct Sheet
	{
		const char* name;
		int32_t width, height;
	} sheets[] = {{"main.bmp", 275, 116},  {"titlebar.bmp", 302, 14}, {"cbuttons.bmp", 136, 36},
	              {"volume.bmp", 68, 433}, {"balance.bmp", 47, 433},  {"posbar.bmp", 307, 10},
	              {"playpaus.bmp", 42, 9}, {"nums_ex.bmp", 108, 13},  {"numbers.bmp", 99, 13},
	              {"shufrep.bmp", 92, 85}};
	for (const Sheet& sheet : sheets) {
		SCOPED_TRACE(sheet.name);
		BBitmap* bitmap = skin.Sheet(sheet.name);
		ASSERT_NE(bitmap, nullptr);
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, sheet.width - 1, sheet.height - 1));
	}
	// The displays match the colours the player draws over them: the song title's strip is
	// filled black, the analyser's background is (13, 13, 13) unless viscolor.txt says else.
	BBitmap* main = skin.Sheet("main.bmp");
	EXPECT_EQ(Pixel(main, 150, 30) & 0xffffff, 0x000000u);
	EXPECT_EQ(Pixel(main, 60, 50) & 0xffffff, 0x0d0d0du);
}

} // namespace
