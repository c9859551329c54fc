/*
 * Checks what WinampSkin::DecodeBMP makes of BMP files built in memory: null for refused headers,
 * exact opaque pixels for supported depths, and zero pixels where nothing was decoded. The tests
 * describe a file with a BmpSpec, turn it into bytes with BuildBmp, in some cases alter those
 * bytes, and compare the result of Decode pixel by pixel. Color serves as both source and
 * expectation, and the top byte tells drawn pixels (0xff) from untouched ones (0).
 */
#include <gtest/gtest.h>

#include <memory>

#include <Bitmap.h>

#include "SkinFixtures.h"
#include "WinampSkin.h"

using namespace skintest;

namespace {

// The unique_ptr takes ownership of the bitmap, which is read after the skin that decoded it has
// gone.
std::unique_ptr<BBitmap> Decode(const Bytes& data)
{
	WinampSkin skin;
	return std::unique_ptr<BBitmap>(skin.DecodeBMP(data));
}

// Each channel depends on the position differently, so swapped rows, columns or channels show up:
// (2, 1) gives red 85, green 67, blue 28, or 0x55431c.
uint32_t Color(int32_t x, int32_t y)
{
	return uint32_t(x * 40 + 5) << 16 | uint32_t(y * 60 + 7) << 8 | uint32_t(x * 13 + y + 1);
}

// From entry 7 on, red exceeds 255 and spills into the top byte, which the tests cover by OR-ing
// in 0xff000000: entry 14 has 565, 0x235, leaving red 0x35.
std::vector<uint32_t> Palette(size_t entries)
{
	std::vector<uint32_t> palette;
	for (size_t i = 0; i < entries; i++)
		palette.push_back(Color(int32_t(i), int32_t(i % 3)));
	return palette;
}

// BMP header fields are little-endian, and negative sizes go in as two's complement: -2 becomes fe
// ff ff ff.
void Patch32(Bytes& data, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		data[at + i] = (value >> (8 * i)) & 0xff;
}

TEST(DecodeBMP, RejectsBeforeDecoding)
{
	const Bytes valid = BuildBmp({2, 2, 24, Color});
	// The unchanged file must decode, or a null result below would prove nothing about the change.
	ASSERT_NE(Decode(valid), nullptr);
	// Each case breaks one thing. The offsets are 10 for the pixel data, 14 for the header size,
	// 18 for width, 22 for height and 30 for compression. 53 bytes is one short of the two
	// headers, 16385 one past the limit, and 0x80000000 has no positive counterpart in 32 bits.
	struct Case
	{
		const char* name;
		std::function<void(Bytes&)> change;
	} cases[] = {
	    {"53 bytes", [](Bytes& d) { d.resize(53); }},
	    {"second byte not M", [](Bytes& d) { d[1] = 'N'; }},
	    {"core header of 12 bytes", [](Bytes& d) { Patch32(d, 14, 12); }},
	    {"pixel offset at the end", [](Bytes& d) { Patch32(d, 10, d.size()); }},
	    {"width 0", [](Bytes& d) { Patch32(d, 18, 0); }},
	    {"negative width", [](Bytes& d) { Patch32(d, 18, uint32_t(-2)); }},
	    {"height 0", [](Bytes& d) { Patch32(d, 22, 0); }},
	    {"run-length 8", [](Bytes& d) { Patch32(d, 30, 1); }},
	    {"run-length 4", [](Bytes& d) { Patch32(d, 30, 2); }},
	    {"compression 4", [](Bytes& d) { Patch32(d, 30, 4); }},
	    {"width past 16384", [](Bytes& d) { Patch32(d, 18, 16385); }},
	    {"height past 16384", [](Bytes& d) { Patch32(d, 22, 16385); }},
	    {"top-down height past 16384", [](Bytes& d) { Patch32(d, 22, uint32_t(-16385)); }},
	    {"most negative height", [](Bytes& d) { Patch32(d, 22, 0x80000000u); }},
	};
	for (const Case& c : cases) {
		Bytes data = valid;
		c.change(data);
		EXPECT_EQ(Decode(data), nullptr) << c.name;
	}
}

TEST(DecodeBMP, DepthsAndOrientations)
{
	const int32_t width = 5, rows = 3; // odd: the 4-bit rows end on a high nibble
	for (uint16_t bits : {4, 8, 24, 32}) {
		// A negative height stores the top row first; the bitmap must come out the same either
		// way. Five pixels also force row padding below 32 bits: 15 bytes become 16 at 24 bits.
		for (int32_t height : {rows, -rows}) {
			SCOPED_TRACE(testing::Message() << bits << " bits, height " << height);
			BmpSpec spec{width, height, bits, Color};
			std::function<uint32_t(int32_t, int32_t)> expected = Color;
			if (bits <= 8) {
				spec.palette = Palette(size_t(1) << bits);
				spec.pixel = [bits](int32_t x, int32_t y) {
					return uint32_t(x * 3 + y) % (1u << bits);
				};
				// Holds spec by reference, so it looks up the palette and the index function set
				// just above.
				expected = [&spec](int32_t x, int32_t y) { return spec.palette[spec.pixel(x, y)]; };
			}
			spec.fourthByte = 0; // alpha 0 in the file is still drawn opaque
			std::unique_ptr<BBitmap> bitmap = Decode(BuildBmp(spec));
			ASSERT_NE(bitmap, nullptr);
			EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
			EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, width - 1, rows - 1));
			for (int32_t y = 0; y < rows; y++) {
				for (int32_t x = 0; x < width; x++)
					EXPECT_EQ(Pixel(bitmap.get(), x, y), 0xff000000u | expected(x, y))
					    << x << "," << y;
			}
		}
	}
}

TEST(DecodeBMP, BitFieldsAreReadAsBlueGreenRed)
{
	BmpSpec spec{3, 2, 32, Color};
	spec.compression = 3;
	// A non-zero fourth byte must not reach the result, whose alpha is still 0xff.
	spec.fourthByte = 0x80;
	std::unique_ptr<BBitmap> bitmap = Decode(BuildBmp(spec));
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(Pixel(bitmap.get(), 2, 1), 0xff000000u | Color(2, 1));
}

TEST(DecodeBMP, PaletteIsAlwaysFullLength)
{
	// 16 entries in the file and colours-used 16, yet 256 are read: index 20 picks up the
	// bytes 16 ... 18 of the pixel data, index 21 the three bytes after it, which end the
	// file.
	BmpSpec spec{20, 1, 8, [](int32_t x, int32_t) {
		             return x == 0 ? 20u : x == 2 ? 5u : x == 3 ? 21u : uint32_t(x + 100);
	             }};
	// Sixteen entries take 64 bytes, so entry 16 falls on the first pixel byte and entry 20 on
	// byte (20 - 16) * 4 = 16.
	spec.palette = Palette(16);
	spec.colorsUsed = 16;
	Bytes data = BuildBmp(spec);
	// The row is 20 bytes and needs no padding, so these land exactly where entry 21 starts. They
	// supply blue, green and red; the entry's fourth byte is absent, yet the colour must be read.
	data.insert(data.end(), {0x31, 0x32, 0x33});
	std::unique_ptr<BBitmap> bitmap = Decode(data);
	ASSERT_NE(bitmap, nullptr);
	// Row bytes: 20, 101, 5, 21, 104 ... 119; entry 20 is at bytes 16 ... 18.
	EXPECT_EQ(Pixel(bitmap.get(), 0, 0), 0xff000000u | 118u << 16 | 117u << 8 | 116u);
	EXPECT_EQ(Pixel(bitmap.get(), 2, 0), 0xff000000u | spec.palette[5]);
	EXPECT_EQ(Pixel(bitmap.get(), 3, 0), 0xff333231u);
	// Entry 101 would lie past the end of the file: black.
	EXPECT_EQ(Pixel(bitmap.get(), 1, 0), 0xff000000u);
}

TEST(DecodeBMP, OtherDepthsGiveBlankSheets)
{
	for (uint16_t bits : {1, 16}) {
		// Source values and palette colours are non-zero, so that a blank sheet differs from a
		// drawn one.
		BmpSpec spec{7, 4, bits, [](int32_t x, int32_t y) { return uint32_t(x + y) | 1; }};
		if (bits == 1)
			spec.palette = {0xffffff, 0xff00ff};
		std::unique_ptr<BBitmap> bitmap = Decode(BuildBmp(spec));
		ASSERT_NE(bitmap, nullptr) << bits;
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 6, 3));
		for (int32_t y = 0; y < 4; y++) {
			for (int32_t x = 0; x < 7; x++)
				EXPECT_EQ(Pixel(bitmap.get(), x, y), 0u) << bits << " bits " << x << "," << y;
		}
	}
}

TEST(DecodeBMP, TruncatedPixelData)
{
	// 10 rows of 4 pixels at 24 bits: 12 bytes a row; the data covers 7 rows and a bit.
	for (int32_t height : {-10, 10}) {
		Bytes data = BuildBmp({4, height, 24, Color});
		// Leaves 143 of 174 bytes: the headers, seven whole rows and 5 bytes of the eighth. That
		// partial row must stay blank, and the bitmap keeps its full ten rows.
		data.resize(54 + 7 * 12 + 5);
		std::unique_ptr<BBitmap> bitmap = Decode(data);
		ASSERT_NE(bitmap, nullptr);
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 3, 9));
		for (int32_t y = 0; y < 10; y++) {
			// Top-down: rows 0 to 6 are decoded. Bottom-up: the top row is stored last, so
			// decoding stops at once.
			bool decoded = height < 0 && y < 7;
			for (int32_t x = 0; x < 4; x++)
				EXPECT_EQ(Pixel(bitmap.get(), x, y), decoded ? 0xff000000u | Color(x, y) : 0u)
				    << "height " << height << " at " << x << "," << y;
		}
	}
}

} // namespace
