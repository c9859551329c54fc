/*
 * Checks BRegion's set operations by turning regions into plain sets of pixels. Each case builds a
 * region with a small function; PixelsOf lists the pixels of its rectangles, and the result is
 * compared with a set put together from Pixels, Union and Minus. Contains and Frame are then
 * checked against that same set, so the different ways of asking a region about its area have to
 * agree. How a region splits its area into rectangles is left open, as long as they do not
 * overlap.
 */
#include <Region.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

namespace {

typedef std::set<std::pair<int32, int32>> PixelSet;

// Both ends are included, and a right or bottom edge before its opposite gives an empty set.
PixelSet Pixels(int32 left, int32 top, int32 right, int32 bottom)
{
	PixelSet set;
	for (int32 y = top; y <= bottom; y++) {
		for (int32 x = left; x <= right; x++)
			set.insert({x, y});
	}
	return set;
}

// The region's pixels, checking on the way that its rectangles do not overlap.
PixelSet PixelsOf(const BRegion& region)
{
	PixelSet set;
	// Adds up the rectangles' sizes separately, because the set swallows duplicates: two 2 × 2
	// rectangles sharing one pixel give an area of 8 but a set of 7.
	size_t area = 0;
	for (int32 i = 0; i < region.CountRects(); i++) {
		BRect rect = region.RectAt(i);
		PixelSet part = Pixels(rect.left, rect.top, rect.right, rect.bottom);
		area += part.size();
		set.insert(part.begin(), part.end());
	}
	EXPECT_EQ(area, set.size()) << "rectangles overlap";
	return set;
}

struct Case
{
	const char* name;
	std::function<void(BRegion&)> build;
	PixelSet expected;
};

PixelSet Union(PixelSet a, const PixelSet& b)
{
	a.insert(b.begin(), b.end());
	return a;
}

// Pixels of b that are not in a are ignored, so b may reach beyond a.
PixelSet Minus(PixelSet a, const PixelSet& b)
{
	for (const auto& pixel : b)
		a.erase(pixel);
	return a;
}

TEST(Region, OperationsGiveTheExpectedPixels)
{
	const Case cases[] = {
	    {"set", [](BRegion& r) { r.Set(BRect(1, 2, 4, 3)); }, Pixels(1, 2, 4, 3)},
	    {"invalid rectangle is empty", [](BRegion& r) { r.Set(BRect(4, 0, 3, 9)); }, {}},
	    {"fractional corners", [](BRegion& r) { r.Set(BRect(1.5f, 2.9f, 3.2f, 4.0f)); },
	     Pixels(1, 2, 3, 4)},
	    {"overlapping includes",
	     [](BRegion& r) {
		     r.Include(BRect(0, 0, 5, 5));
		     r.Include(BRect(3, 3, 8, 8));
		     r.Include(BRect(1, 1, 2, 2));
	     },
	     Union(Pixels(0, 0, 5, 5), Pixels(3, 3, 8, 8))},
	    {"hole",
	     [](BRegion& r) {
		     r.Set(BRect(0, 0, 9, 9));
		     r.Exclude(BRect(3, 3, 5, 5));
	     },
	     Minus(Pixels(0, 0, 9, 9), Pixels(3, 3, 5, 5))},
	    {"exclude across an edge",
	     [](BRegion& r) {
		     r.Set(BRect(0, 0, 9, 4));
		     // Reaches past the region on two sides, so only columns 7 to 9 of rows 0 to 2 are
		     // removed.
		     r.Exclude(BRect(7, -3, 20, 2));
	     },
	     Minus(Pixels(0, 0, 9, 4), Pixels(7, 0, 9, 2))},
	    {"intersect with a region",
	     [](BRegion& r) {
		     r.Include(BRect(0, 0, 4, 4));
		     r.Include(BRect(6, 0, 9, 4));
		     BRegion other(BRect(3, 2, 7, 9));
		     r.IntersectWith(&other);
	     },
	     Union(Pixels(3, 2, 4, 4), Pixels(6, 2, 7, 4))},
	    {"disjoint intersection",
	     [](BRegion& r) {
		     r.Set(BRect(0, 0, 2, 2));
		     r.IntersectWith(BRect(5, 5, 6, 6));
	     },
	     {}},
	    {"include and exclude regions",
	     [](BRegion& r) {
		     BRegion a(BRect(0, 0, 3, 3));
		     a.Include(BRect(10, 10, 11, 11));
		     r.Include(&a);
		     BRegion b(BRect(2, 2, 10, 10));
		     // Cuts both parts at once: 4 of the 16 pixels in the first square and 1 of the 4 in
		     // the second, leaving 15.
		     r.Exclude(&b);
	     },
	     Minus(Union(Pixels(0, 0, 3, 3), Pixels(10, 10, 11, 11)), Pixels(2, 2, 10, 10))},
	    {"offset",
	     [](BRegion& r) {
		     r.Include(BRect(0, 0, 1, 1));
		     r.Include(BRect(5, 0, 5, 0));
		     r.OffsetBy(3, -2);
	     },
	     Union(Pixels(3, -2, 4, -1), Pixels(8, -2, 8, -2))},
	    {"empty after excluding itself",
	     [](BRegion& r) {
		     r.Set(BRect(0, 0, 5, 5));
		     // The region is its own argument, so Exclude must cope with its operand being the
		     // object it changes.
		     r.Exclude(&r);
	     },
	     {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		BRegion region;
		test.build(region);
		PixelSet pixels = PixelsOf(region);
		EXPECT_EQ(pixels, test.expected);
		// The range covers every expected pixel, from -2 to 11, with a margin around them.
		for (int32 y = -4; y < 14; y++) {
			for (int32 x = -4; x < 14; x++) {
				bool inside = test.expected.count({x, y}) != 0;
				ASSERT_EQ(region.Contains(x, y), inside) << x << "," << y;
				// A point belongs to the pixel found by rounding down, also below zero: y = -1
				// gives -0.25, which must count as row -1. Cutting the fraction off would give row
				// 0 and fail the offset case.
				ASSERT_EQ(region.Contains(BPoint(x + 0.5f, y + 0.75f)), inside);
			}
		}
		// An empty set has no first pixel to start the bounds from, so it is handled apart.
		if (test.expected.empty()) {
			EXPECT_FALSE(region.Frame().IsValid());
		} else {
			int32 left = test.expected.begin()->first, right = left;
			int32 top = test.expected.begin()->second, bottom = top;
			for (const auto& [x, y] : test.expected) {
				left = std::min(left, x);
				right = std::max(right, x);
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
			EXPECT_EQ(region.Frame(), BRect(left, top, right, bottom));
		}
	}
}

TEST(Region, CopiesAreIndependentAndCompareByPixels)
{
	BRegion a(BRect(0, 0, 9, 9));
	BRegion b(a);
	// Leaves b with columns 5 to 9, while a must keep all its pixels.
	b.Exclude(BRect(0, 0, 4, 9));
	EXPECT_EQ(PixelsOf(a), Pixels(0, 0, 9, 9));
	EXPECT_FALSE(a == b);

	// The same pixels split differently are the same region.
	BRegion c;
	c.Include(BRect(5, 0, 9, 4));
	c.Include(BRect(5, 5, 9, 9));
	EXPECT_TRUE(b == c);

	a.MakeEmpty();
	EXPECT_EQ(a.CountRects(), 0);
	EXPECT_FALSE(a.Contains(0, 0));
	// Asking for a rectangle that does not exist gives an invalid one.
	EXPECT_FALSE(a.RectAt(0).IsValid());
}

} // namespace
