/*
 * Checks the arithmetic of BRect and BPoint with inclusive edges, where a width is right minus
 * left and so one less than the pixels covered. Size, containment and validity come first, then a
 * table of rectangle pairs, then moves and insets, and last point arithmetic. Each test builds its
 * own values, so the tests share no state and need no order.
 */
#include <Rect.h>

#include <gtest/gtest.h>

namespace {

TEST(RectTest, InclusiveCornersGiveWidthOneLessThanPixels)
{
	// 10 × 4 pixels at (5, 7).
	BRect r(5, 7, 5 + 10 - 1, 7 + 4 - 1);
	// The right edge is 5 + 10 - 1 = 14, so ten pixels give a width of 14 - 5 = 9.
	EXPECT_EQ(r.Width(), 9);
	EXPECT_EQ(r.Height(), 3);
	EXPECT_EQ(r.IntegerWidth(), 9);
	EXPECT_EQ(r.IntegerHeight(), 3);
	EXPECT_TRUE(r.Contains(BPoint(5, 7)));
	EXPECT_TRUE(r.Contains(BPoint(14, 10)));
	EXPECT_FALSE(r.Contains(BPoint(15, 10)));
	EXPECT_FALSE(r.Contains(BPoint(14, 11)));
	// Fractional widths round up.
	EXPECT_EQ(BRect(0, 0, 9.2f, 0).IntegerWidth(), 10);
}

TEST(RectTest, DefaultIsInvalidAndMeetsNothing)
{
	BRect empty;
	EXPECT_FALSE(empty.IsValid());
	// An invalid rectangle must meet nothing, whichever of the two the call is made on.
	EXPECT_FALSE(empty.Intersects(BRect(-100, -100, 100, 100)));
	EXPECT_FALSE(BRect(-100, -100, 100, 100).Intersects(empty));
	// A single pixel is valid.
	EXPECT_TRUE(BRect(3, 3, 3, 3).IsValid());
}

// One pair with its expected results. The union is checked even when the two do not meet.
struct PairCase
{
	BRect a;
	BRect b;
	bool intersects;
	BRect intersection; // meaningful when intersects
	BRect unionRect;
};

TEST(RectTest, IntersectionAndUnion)
{
	const PairCase cases[] = {
	    // overlapping
	    {BRect(0, 0, 9, 9), BRect(5, 5, 14, 14), true, BRect(5, 5, 9, 9), BRect(0, 0, 14, 14)},
	    // sharing one column: inclusive edges meet
	    {BRect(0, 0, 9, 9), BRect(9, 0, 19, 9), true, BRect(9, 0, 9, 9), BRect(0, 0, 19, 9)},
	    // adjacent without sharing a pixel
	    {BRect(0, 0, 9, 9), BRect(10, 0, 19, 9), false, BRect(), BRect(0, 0, 19, 9)},
	    // one inside the other
	    {BRect(0, 0, 99, 99), BRect(10, 20, 30, 40), true, BRect(10, 20, 30, 40),
	     BRect(0, 0, 99, 99)},
	    // apart diagonally
	    {BRect(0, 0, 4, 4), BRect(6, 6, 9, 9), false, BRect(), BRect(0, 0, 9, 9)},
	};
	for (const PairCase& c : cases) {
		SCOPED_TRACE(testing::Message() << c.b.left << "," << c.b.top);
		EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
		EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
		BRect both = c.a & c.b;
		// A pair that does not meet must yield an invalid rectangle; its exact corners are left
		// open.
		EXPECT_EQ(both.IsValid(), c.intersects);
		if (c.intersects) {
			EXPECT_EQ(both, c.intersection);
		}
		// The union also covers the gap: (0,0,4,4) and (6,6,9,9) give (0,0,9,9).
		EXPECT_EQ(c.a | c.b, c.unionRect);
	}
}

TEST(RectTest, ContainsRect)
{
	BRect outer(0, 0, 10, 10);
	EXPECT_TRUE(outer.Contains(BRect(0, 0, 10, 10)));
	EXPECT_TRUE(outer.Contains(BRect(2, 2, 3, 3)));
	EXPECT_FALSE(outer.Contains(BRect(2, 2, 11, 3)));
	EXPECT_FALSE(outer.Contains(BRect(-1, 2, 3, 3)));
}

TEST(RectTest, OffsetAndInsetKeepOrMoveSize)
{
	BRect r(10, 20, 29, 39);
	EXPECT_EQ(r.OffsetByCopy(5, -5), BRect(15, 15, 34, 34));
	EXPECT_EQ(r.OffsetToCopy(0, 0), BRect(0, 0, 19, 19));
	EXPECT_EQ(r.OffsetToCopy(BPoint(100, 200)), BRect(100, 200, 119, 219));
	// Each side moves inward, 10 + 2 and 29 - 2 across, 20 + 3 and 39 - 3 down; negative amounts
	// grow the rectangle.
	EXPECT_EQ(r.InsetByCopy(2, 3), BRect(12, 23, 27, 36));
	EXPECT_EQ(r.InsetByCopy(-1, -1), BRect(9, 19, 30, 40));

	BRect moved = r;
	moved.OffsetBy(BPoint(1, 2));
	EXPECT_EQ(moved, BRect(11, 22, 30, 41));
	moved.OffsetTo(0, 0);
	EXPECT_EQ(moved.Width(), r.Width());
	EXPECT_EQ(moved.Height(), r.Height());
	// At this point moved is (0,0,19,19), so an inset of 10 puts left at 10 and right at 9, which
	// is invalid.
	moved.InsetBy(10, 10);
	EXPECT_FALSE(moved.IsValid());
}

TEST(PointTest, ArithmeticAndConstrain)
{
	BPoint p(3, 4);
	EXPECT_EQ(p + BPoint(1, 1), BPoint(4, 5));
	EXPECT_EQ(p - BPoint(1, 1), BPoint(2, 3));
	EXPECT_EQ(-p, BPoint(-3, -4));
	p += BPoint(10, 10);
	EXPECT_EQ(p, BPoint(13, 14));
	// Each coordinate is clamped on its own: 13 and 14 both drop to 9, while below -5 rises to 0
	// and 5 stays.
	p.ConstrainTo(BRect(0, 0, 9, 9));
	EXPECT_EQ(p, BPoint(9, 9));
	p.Set(-5, 5);
	p.ConstrainTo(BRect(0, 0, 9, 9));
	EXPECT_EQ(p, BPoint(0, 5));
}

} // namespace
