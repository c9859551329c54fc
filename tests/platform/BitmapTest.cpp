/*
 * Checks BBitmap's memory layout and which bounds, row lengths and imports it accepts. Each test
 * builds small bitmaps and compares their reported sizes or raw bytes with values worked out by
 * hand. Construction does not throw on bad input: the outcome is read from InitCheck, and a
 * refused bitmap must have no pixels. BRect edges are inclusive throughout, so a width is right -
 * left + 1.
 */
#include <Bitmap.h>

#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

namespace {

TEST(BitmapTest, Rgb32LayoutIsBgraRowsFourBytesAligned)
{
	BBitmap bitmap(BRect(0, 0, 2, 1), B_RGB32);
	ASSERT_EQ(bitmap.InitCheck(), B_OK);
	EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 2, 1));
	EXPECT_EQ(bitmap.ColorSpace(), B_RGB32);
	// Columns 0 to 2 are three pixels of 4 bytes, and rows 0 to 1 are two rows: 24 bytes in all.
	EXPECT_EQ(bitmap.BytesPerRow(), 3 * 4);
	EXPECT_EQ(bitmap.BitsLength(), 3 * 4 * 2);
	ASSERT_NE(bitmap.Bits(), nullptr);

	// A pixel written as 0xAARRGGBB lands in memory as B, G, R, A.
	uint32* pixels = (uint32*)bitmap.Bits();
	// Pixel 1 begins at byte 4; on a little-endian machine its lowest byte, blue, comes first.
	pixels[1] = 0x80112233;
	const uint8* bytes = (const uint8*)bitmap.Bits();
	EXPECT_EQ(bytes[4], 0x33);
	EXPECT_EQ(bytes[5], 0x22);
	EXPECT_EQ(bytes[6], 0x11);
	EXPECT_EQ(bytes[7], 0x80);
	// Pixels start zeroed.
	EXPECT_EQ(pixels[0], 0u);
}

TEST(BitmapTest, RowsOfNarrowSpacesArePadded)
{
	struct Case
	{
		color_space space;
		int width;
		int bytesPerRow;
	};
	// Rows are rounded up to a multiple of 4 bytes: five B_RGB24 pixels take 15 bytes and get 16,
	// and 33 one-bit pixels take 5 bytes and get 8.
	const Case cases[] = {
	    {B_RGB32, 5, 20}, {B_RGBA32, 1, 4}, {B_RGB24, 5, 16}, {B_RGB16, 3, 8},
	    {B_CMAP8, 5, 8},  {B_GRAY8, 4, 4},  {B_GRAY1, 33, 8},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "space " << c.space << " width " << c.width);
		BBitmap bitmap(BRect(0, 0, c.width - 1, 9), c.space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), c.bytesPerRow * 10);
	}
}

TEST(BitmapTest, RefusesUnusableBoundsWithoutThrowing)
{
	const float inf = INFINITY;
	// A side may have at most 16384 pixels, so 16383 is the last right or bottom edge accepted
	// from 0. The float cases must be caught before conversion to an integer, and comparisons with
	// NaN are false, so an upper limit alone would not stop it.
	const BRect cases[] = {
	    BRect(),                     // invalid
	    BRect(0, 0, -5, 10),         // right before left
	    BRect(0, 0, 16384, 0),       // one column too many
	    BRect(0, 0, 0, 16384),       // one row too many
	    BRect(0, 0, 99999, 99999),   // absurd
	    BRect(0, 0, 1e30f, 1e30f),   // beyond any integer
	    BRect(-1e30f, 0, 1e30f, 10), // width overflows a float sum
	    BRect(0, 0, inf, 10),        // not finite
	    BRect(0, 0, NAN, 10),        // not a number
	};
	for (const BRect& bounds : cases) {
		SCOPED_TRACE(testing::Message()
		             << bounds.left << " " << bounds.right << " " << bounds.bottom);
		BBitmap bitmap(bounds, B_RGB32);
		EXPECT_NE(bitmap.InitCheck(), B_OK);
		EXPECT_FALSE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BitsLength(), 0);
		EXPECT_EQ(bitmap.BytesPerRow(), 0);
	}

	BBitmap unknownSpace(BRect(0, 0, 9, 9), (color_space)0x7777);
	EXPECT_EQ(unknownSpace.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(unknownSpace.Bits(), nullptr);

	// The largest side allowed is fine on its own.
	BBitmap longest(BRect(0, 0, 16383, 0), B_RGB32);
	EXPECT_EQ(longest.InitCheck(), B_OK);
}

TEST(BitmapTest, ExplicitRowBytesMustHoldARow)
{
	// Ten pixels of 4 bytes need 40 bytes a row: 64 is kept as given, two rows making 128, while
	// 39 is one byte short.
	BBitmap padded(BRect(0, 0, 9, 1), 0, B_RGB32, 64);
	ASSERT_EQ(padded.InitCheck(), B_OK);
	EXPECT_EQ(padded.BytesPerRow(), 64);
	EXPECT_EQ(padded.BitsLength(), 128);

	BBitmap tooShort(BRect(0, 0, 9, 1), 0, B_RGB32, 39);
	EXPECT_NE(tooShort.InitCheck(), B_OK);
	EXPECT_EQ(tooShort.Bits(), nullptr);
}

TEST(BitmapTest, CopyAndImport)
{
	BBitmap source(BRect(0, 0, 1, 1), B_RGB32);
	uint32* pixels = (uint32*)source.Bits();
	pixels[0] = 0xff010203;
	pixels[3] = 0xff040506;

	BBitmap copy(&source);
	ASSERT_EQ(copy.InitCheck(), B_OK);
	EXPECT_EQ(copy.Bounds(), source.Bounds());
	EXPECT_EQ(memcmp(copy.Bits(), source.Bits(), source.BitsLength()), 0);

	// Packed rows of 3 pixels into a 2-pixel-wide bitmap: each row is cut to 2 pixels.
	const uint32 rows[6] = {1, 2, 3, 4, 5, 6};
	BBitmap target(BRect(0, 0, 1, 1), B_RGB32);
	// A source row is 12 bytes, so the second begins at the value 4; the values 3 and 6 are
	// dropped.
	ASSERT_EQ(target.ImportBits(rows, sizeof(rows), 12, 0, B_RGB32), B_OK);
	const uint32* out = (const uint32*)target.Bits();
	EXPECT_EQ(out[0], 1u);
	EXPECT_EQ(out[1], 2u);
	EXPECT_EQ(out[2], 4u);
	EXPECT_EQ(out[3], 5u);

	// The pixel size is the same, but a color space other than the bitmap's own is refused.
	EXPECT_EQ(target.ImportBits(rows, sizeof(rows), 12, 0, B_RGBA32), B_BAD_VALUE);
	BBitmap invalid(BRect(), B_RGB32);
	EXPECT_EQ(invalid.ImportBits(&source), B_NO_INIT);
	BBitmap copyOfInvalid(&invalid);
	EXPECT_NE(copyOfInvalid.InitCheck(), B_OK);
}

} // namespace
