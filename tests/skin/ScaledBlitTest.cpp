/*
 * Checks how PlanDrawScaled clips a sprite to its sheet and turns it into a source and a
 * destination rectangle. One table gives the sheet's size as plain numbers; a second test takes it
 * from a bitmap's bounds and also tries a null sheet.
 */
#include <gtest/gtest.h>

#include <memory>

#include <Bitmap.h>

#include "ScaledBlit.h"

namespace {

TEST(ScaledBlit, Clipping)
{
	// Sheet sizes are in already scaled pixels, while sprite, dx and dy are in unscaled ones: at
	// scale 2, x 18 and width 9 give source columns 36 to 53, as BRect edges are inclusive.
	struct Case
	{
		const char* name;
		int32 sheetWidth, sheetHeight;
		SkinRect sprite;
		int32 dx, dy, scale;
		bool draws;
		BRect source, destination;
	} cases[] = {
	    {"inside", 275, 116, {18, 0, 9, 9}, 5, 6, 1, true, {18, 0, 26, 8}, {5, 6, 13, 14}},
	    {"doubled", 550, 232, {18, 0, 9, 9}, 5, 6, 2, true, {36, 0, 53, 17}, {10, 12, 27, 29}},
	    {"cut at the right edge",
	     20,
	     20,
	     {15, 2, 9, 9},
	     0,
	     0,
	     1,
	     true,
	     {15, 2, 19, 10},
	     {0, 0, 4, 8}},
	    {"cut at the bottom, doubled",
	     40,
	     24,
	     {0, 10, 4, 4},
	     1,
	     1,
	     2,
	     true,
	     {0, 20, 7, 23},
	     {2, 2, 9, 5}},
	    {"starts at the right edge", 20, 20, {20, 0, 4, 4}, 0, 0, 1, false, {}, {}},
	    {"starts below", 20, 20, {0, 25, 4, 4}, 0, 0, 1, false, {}, {}},
	    {"empty sprite", 20, 20, {0, 0, 0, 4}, 0, 0, 1, false, {}, {}},
	};
	for (const Case& c : cases) {
		ScaledBlit blit;
		bool draws =
		    PlanDrawScaled(c.sheetWidth, c.sheetHeight, c.sprite, c.dx, c.dy, c.scale, blit);
		EXPECT_EQ(draws, c.draws) << c.name;
		if (draws && c.draws) {
			EXPECT_EQ(blit.source, c.source) << c.name;
			EXPECT_EQ(blit.destination, c.destination) << c.name;
		}
	}
}

TEST(ScaledBlit, SheetSizeFromBounds)
{
	ScaledBlit blit;
	EXPECT_FALSE(PlanDrawScaled(nullptr, kPL_CloseN, 0, 0, 1, blit));
	BBitmap sheet(BRect(0, 0, 9, 4), B_RGB32); // 10 x 5 pixels
	ASSERT_TRUE(PlanDrawScaled(&sheet, {8, 0, 9, 9}, 1, 1, 1, blit));
	EXPECT_EQ(blit.source, BRect(8, 0, 9, 4));
	EXPECT_EQ(blit.destination, BRect(1, 1, 2, 5));
}

} // namespace
