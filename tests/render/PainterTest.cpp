/*
 * Draws rectangles, lines, curves, regions and bitmaps through wf::Painter into small in-memory
 * canvases and compares the resulting pixels with values worked out separately. A typical test
 * fills a Canvas with one background colour, hands its buffer to a painter, sets origin, clipping,
 * colour or mode, draws, and then checks. ExpectPixels compares a whole canvas with a function of
 * x and y; tests of soft-edged curves check chosen pixels and symmetry instead. Painter state has
 * to be set before the drawing call it is meant for, and it stays in force for later calls on the
 * same painter.
 */
#include "Canvas.h"

#include "host/Painter.h"

#include <Bitmap.h>
#include <Region.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr uint32 kBackground = Argb(16, 16, 16);
constexpr rgb_color kRed = {220, 30, 40, 255};
constexpr uint32 kRedPixel = Argb(220, 30, 40);

// Every pixel of the canvas against what it should be, reporting the first few misses.
void ExpectPixels(const Canvas& canvas, const std::function<uint32(int32, int32)>& expected)
{
	int32 misses = 0;
	for (int32 y = 0; y < canvas.height; y++) {
		for (int32 x = 0; x < canvas.width; x++) {
			uint32 want = expected(x, y);
			// The counter is only touched on a mismatch, so it ends as the full number of wrong
			// pixels although just the first five are printed.
			if (canvas.At(x, y) != want && misses++ < 5) {
				ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
				              << canvas.At(x, y) << ", expected " << want;
			}
		}
	}
	EXPECT_EQ(misses, 0);
	EXPECT_TRUE(canvas.PaddingIntact());
}

// Builds a bitmap from pixels listed row by row from the top left. The space must use 32 bits per
// pixel, and the list needs at least width * height entries, since neither is checked here.
std::unique_ptr<BBitmap> MakeBitmap(int32 width, int32 height, color_space space,
                                    const std::vector<uint32>& pixels)
{
	// BRect includes its right and bottom edges, so a bitmap 4 pixels wide spans 0 to 3.
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), space);
	EXPECT_EQ(bitmap->InitCheck(), B_OK);
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 y = 0; y < height; y++) {
		// Rows are found through BytesPerRow rather than width * 4, because a bitmap may pad its
		// rows.
		uint32* row = reinterpret_cast<uint32*>(bits + (size_t)y * bitmap->BytesPerRow());
		for (int32 x = 0; x < width; x++)
			row[x] = pixels[(size_t)y * width + x];
	}
	return bitmap;
}

uint8 Channel(uint32 pixel, int shift)
{
	return (pixel >> shift) & 0xff;
}

// Mixes each colour channel separately, with alpha from 0 (all dst) to 255 (all src), rounds to
// the nearest integer and returns an opaque pixel. Red 250 over 40 at alpha 128 gives (250 * 128 +
// 40 * 127) / 255 = 145.4, so 145.
uint32 ExpectedBlend(uint32 dst, uint32 src, double alpha)
{
	auto mix = [&](int shift) {
		return (uint32)std::lround(
		    (Channel(src, shift) * alpha + Channel(dst, shift) * (255 - alpha)) / 255);
	};
	return 0xff000000u | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

// A pixel rectangle that includes all four edges, like BRect. When left is greater than right it
// holds nothing, which is how {1, 1, 0, 0} says that no pixel is expected.
struct Box
{
	int32 left, top, right, bottom;
	bool Holds(int32 x, int32 y) const
	{
		return x >= left && x <= right && y >= top && y <= bottom;
	}
};

struct FillCase
{
	const char* name;
	BRect rect;
	BPoint origin;
	std::vector<BRect> clip; // empty: no clipping region
	// Given in buffer coordinates, so the origin is already added and the parts beyond the canvas
	// are already cut off.
	Box expected;            // the pixels filled, before clipping
};

TEST(PainterFillRect, CoversExactlyTheInclusiveRectangle)
{
	// Corners round down to whole pixels: 2.6 to 5.9 fills columns 2 to 5. The origin is added to
	// the rectangle but not to the clipping: in the last case the fill covers 5 to 14 and the clip
	// stays at 0 to 7, so only 5 to 7 turns red in each direction. A clip that moved with the
	// origin would let 5 to 12 through.
	const FillCase cases[] = {
	    {"plain", BRect(2, 3, 5, 7), BPoint(0, 0), {}, {2, 3, 5, 7}},
	    {"one pixel", BRect(4, 4, 4, 4), BPoint(0, 0), {}, {4, 4, 4, 4}},
	    {"fractional corners", BRect(2.6f, 3.2f, 5.9f, 7.5f), BPoint(0, 0), {}, {2, 3, 5, 7}},
	    {"origin moves it", BRect(0, 0, 3, 1), BPoint(6, 8), {}, {6, 8, 9, 9}},
	    {"over the buffer's edges", BRect(-5, -5, 30, 2), BPoint(0, 0), {}, {0, 0, 19, 2}},
	    {"entirely outside", BRect(40, 40, 50, 50), BPoint(0, 0), {}, {1, 1, 0, 0}},
	    {"invalid", BRect(5, 5, 4, 9), BPoint(0, 0), {}, {1, 1, 0, 0}},
	    {"clipped to two rectangles",
	     BRect(0, 0, 19, 14),
	     BPoint(0, 0),
	     {BRect(1, 1, 3, 3), BRect(10, 5, 12, 20)},
	     {0, 0, 19, 14}},
	    {"clip in buffer coordinates",
	     BRect(0, 0, 9, 9),
	     BPoint(5, 5),
	     {BRect(0, 0, 7, 7)},
	     {5, 5, 14, 14}},
	};
	for (const FillCase& test : cases) {
		SCOPED_TRACE(test.name);
		// Each case gets its own canvas and painter, so neither pixels nor clipping carry over
		// from the case before.
		Canvas canvas(20, 15, kBackground);
		wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
		BRegion region;
		for (const BRect& rect : test.clip)
			region.Include(rect);
		// No clipping and an empty clipping region are different things: the empty one blocks all
		// drawing, so a case without clip rectangles must not set it.
		if (!test.clip.empty())
			painter.SetClipping(&region);
		painter.SetOrigin(test.origin);
		painter.SetHighColor(kRed);
		painter.FillRect(test.rect);
		ExpectPixels(canvas, [&](int32 x, int32 y) {
			// The expected clipping comes from BRegion::Contains itself, so an error there would
			// show up here as a painter failure; RegionTest.cpp checks that method separately.
			bool inClip = test.clip.empty() || region.Contains(x, y);
			return test.expected.Holds(x, y) && inClip ? kRedPixel : kBackground;
		});
	}
}

TEST(PainterShapes, StrokeRectAndLinesAreOnePixelAndIncludeBothEnds)
{
	Canvas canvas(16, 12, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetHighColor(kRed);
	painter.StrokeRect(BRect(1, 1, 6, 4));
	painter.StrokeLine(BPoint(9, 1), BPoint(14, 6));   // diagonal
	// The end point lies left of the start point, yet both columns 9 and 15 must be painted, just
	// as for a line drawn forwards.
	painter.StrokeLine(BPoint(15, 11), BPoint(9, 11)); // horizontal, drawn backwards
	painter.StrokeLine(BPoint(2, 7), BPoint(2, 10));   // vertical
	ExpectPixels(canvas, [](int32 x, int32 y) {
		// The outline is the outer box minus the box one pixel smaller on each side, which leaves
		// a frame exactly one pixel thick.
		bool border = Box{1, 1, 6, 4}.Holds(x, y) && !Box{2, 2, 5, 3}.Holds(x, y);
		bool diagonal = x >= 9 && x <= 14 && y == x - 8;
		bool horizontal = y == 11 && x >= 9;
		bool vertical = x == 2 && y >= 7 && y <= 10;
		return border || diagonal || horizontal || vertical ? kRedPixel : kBackground;
	});
}

TEST(PainterShapes, LinesStayInsideTheClipping)
{
	Canvas canvas(12, 12, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	BRegion clip(BRect(3, 0, 7, 11));
	painter.SetClipping(&clip);
	painter.SetHighColor(kRed);
	// Both ends lie far outside the buffer, but the visible part must keep the slope of the whole
	// line: the clip's columns 3 to 7 leave exactly (3, 3) to (7, 7).
	painter.StrokeLine(BPoint(-100, -100), BPoint(100, 100));
	painter.StrokeLine(BPoint(0, 10), BPoint(11, 10));
	ExpectPixels(canvas, [](int32 x, int32 y) {
		bool onLine = x == y || y == 10;
		return onLine && x >= 3 && x <= 7 ? kRedPixel : kBackground;
	});
}

TEST(PainterShapes, RoundRectHasExactStraightEdgesAndSoftCorners)
{
	Canvas canvas(40, 30, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetHighColor(kRed);
	// With radii of 8 the corners take up columns 5 to 12 and 27 to 34, and rows 4 to 11 and 18 to
	// 25. The loops below run over columns 14 to 25 and rows 13 to 16, which keeps them one pixel
	// clear of where the curves begin.
	painter.FillRoundRect(BRect(5, 4, 34, 25), 8, 8);

	// Straight parts of the edges are whole pixels, with nothing drawn outside them.
	for (int32 x = 14; x <= 25; x++) {
		EXPECT_EQ(canvas.At(x, 4), kRedPixel) << x;
		EXPECT_EQ(canvas.At(x, 25), kRedPixel) << x;
		EXPECT_EQ(canvas.At(x, 3), kBackground) << x;
		EXPECT_EQ(canvas.At(x, 26), kBackground) << x;
	}
	for (int32 y = 13; y <= 16; y++) {
		EXPECT_EQ(canvas.At(5, y), kRedPixel) << y;
		EXPECT_EQ(canvas.At(34, y), kRedPixel) << y;
		EXPECT_EQ(canvas.At(4, y), kBackground) << y;
		EXPECT_EQ(canvas.At(35, y), kBackground) << y;
	}
	EXPECT_EQ(canvas.At(20, 15), kRedPixel);
	// The corner pixel lies outside the arc; the arc's pixels are partly covered, and the
	// four corners are mirror images.
	EXPECT_EQ(canvas.At(5, 4), kBackground);
	// Measured from the rectangle's corner, this pixel spans 2 to 3 across and 1 to 2 down. Its
	// near and far corners are about 7.8 and 9.2 away from the arc's centre at (8, 8), so the arc
	// of radius 8 cuts through it. The mirrored pixels follow from the edge sums 5 + 34 = 39 and 4
	// + 25 = 29: column 7 pairs with 32, row 5 with 24.
	uint32 arc = canvas.At(7, 5);
	EXPECT_NE(arc, kBackground);
	EXPECT_NE(arc, kRedPixel);
	EXPECT_EQ(canvas.At(32, 5), arc);
	EXPECT_EQ(canvas.At(7, 24), arc);
	EXPECT_EQ(canvas.At(32, 24), arc);
	EXPECT_TRUE(canvas.PaddingIntact());
}

TEST(PainterShapes, EllipseIsSymmetricAndInsideItsRectangle)
{
	Canvas canvas(30, 20, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetHighColor(kRed);
	painter.FillEllipse(BRect(2, 3, 25, 16));
	for (int32 y = 0; y < canvas.height; y++) {
		for (int32 x = 0; x < canvas.width; x++) {
			// Inside the rectangle each pixel is compared with its partner half a turn around the
			// centre. The edges add up to 2 + 25 = 27 and 3 + 16 = 19, hence 27 - x and 19 - y. No
			// exact coverage value is needed for the soft edge this way.
			if (!Box{2, 3, 25, 16}.Holds(x, y))
				EXPECT_EQ(canvas.At(x, y), kBackground) << x << "," << y;
			else
				EXPECT_EQ(canvas.At(x, y), canvas.At(27 - x, 19 - y)) << x << "," << y;
		}
	}
	EXPECT_EQ(canvas.At(13, 9), kRedPixel);
	EXPECT_EQ(canvas.At(2, 3), kBackground);
}

TEST(PainterShapes, RegionFillAndInvertAreExact)
{
	Canvas canvas(16, 10, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetOrigin(BPoint(2, 1));
	painter.SetHighColor(kRed);
	BRegion region(BRect(0, 0, 3, 2));
	region.Include(BRect(6, 4, 7, 8));
	painter.FillRegion(region); // view coordinates: lands at (2, 1) and (8, 5)
	// Also in view coordinates, so it lands on row 1, columns 3 to 6. Three of those pixels are
	// red and the last is background, which tests inversion on both colours.
	painter.InvertRect(BRect(1, 0, 4, 0));
	ExpectPixels(canvas, [](int32 x, int32 y) {
		bool filled = Box{2, 1, 5, 3}.Holds(x, y) || Box{8, 5, 9, 9}.Holds(x, y);
		uint32 pixel = filled ? kRedPixel : kBackground;
		// Inverting flips the three colour channels and leaves the pixel opaque: background 16
		// becomes 239, and red (220, 30, 40) becomes (35, 225, 215).
		if (Box{3, 1, 6, 1}.Holds(x, y))
			pixel = (pixel ^ 0x00ffffff) | 0xff000000u;
		return pixel;
	});
}

TEST(PainterShapes, StrokedCurvesLeaveTheInsideAlone)
{
	Canvas canvas(40, 30, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetHighColor(kRed);
	// The two outlines sit side by side, in columns 1 to 18 and 21 to 38, so neither can disturb
	// the pixels checked for the other.
	painter.StrokeRoundRect(BRect(1, 1, 18, 28), 4, 4);
	painter.StrokeEllipse(BRect(21, 1, 38, 28));
	// Straight runs of the outline are whole pixels one pixel wide.
	for (int32 y = 8; y <= 20; y++) {
		EXPECT_EQ(canvas.At(1, y), kRedPixel) << y;
		EXPECT_EQ(canvas.At(18, y), kRedPixel) << y;
		EXPECT_EQ(canvas.At(2, y), kBackground) << y;
		EXPECT_EQ(canvas.At(0, y), kBackground) << y;
	}
	EXPECT_EQ(canvas.At(10, 1), kRedPixel);
	EXPECT_EQ(canvas.At(10, 2), kBackground);
	// This box stays clear of a one-pixel outline even at its corners. The hollow inside has
	// half-axes 8 and 13, and a box corner is 5 across and 9 down from the centre: 25/64 + 81/169
	// is about 0.87, which is below 1.
	for (int32 y = 6; y <= 23; y++) {
		for (int32 x = 25; x <= 34; x++)
			EXPECT_EQ(canvas.At(x, y), kBackground) << x << "," << y;
	}
	// The outline bends here and may cover a pixel only in part, so the test asks for some colour
	// rather than for full red.
	EXPECT_NE(canvas.At(29, 1), kBackground);
	EXPECT_NE(canvas.At(21, 14), kBackground);
	EXPECT_EQ(canvas.At(21, 1), kBackground);
}

TEST(PainterShapes, OverModeSkipsTheTransparentColor)
{
	Canvas canvas(6, 6, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetDrawingMode(B_OP_OVER);
	painter.SetHighColor(B_TRANSPARENT_COLOR);
	// The rectangle, the rounded rectangle and the line are all tried, because the transparent
	// colour has to be skipped for each kind of shape.
	painter.FillRect(BRect(0, 0, 5, 5));
	painter.FillRoundRect(BRect(0, 0, 5, 5), 2, 2);
	painter.StrokeLine(BPoint(0, 0), BPoint(5, 5));
	ExpectPixels(canvas, [](int32, int32) { return kBackground; });
}

// A 4 × 3 bitmap whose every pixel differs.
std::vector<uint32> Distinct(int32 width, int32 height)
{
	std::vector<uint32> pixels;
	for (int32 y = 0; y < height; y++) {
		// Red grows by 40 per column and green by 60 per row, so a wrong pixel tells which source
		// position it came from. Channels stay within a byte up to 7 columns and 4 rows; beyond
		// that they would overflow.
		for (int32 x = 0; x < width; x++)
			pixels.push_back(Argb(10 + x * 40, 20 + y * 60, 200 - x * 10 - y));
	}
	return pixels;
}

TEST(PainterBitmap, EqualSizesCopyExactlyInsideTheClipping)
{
	const std::vector<uint32> pixels = Distinct(4, 3);
	auto bitmap = MakeBitmap(4, 3, B_RGB32, pixels);
	struct Case
	{
		const char* name;
		BRect source;
		BRect dest;
		BPoint origin;
		std::vector<BRect> clip;
	} cases[] = {
	    {"whole", BRect(0, 0, 3, 2), BRect(5, 4, 8, 6), BPoint(0, 0), {}},
	    {"part of the source", BRect(1, 1, 3, 2), BRect(2, 2, 4, 3), BPoint(0, 0), {}},
	    {"with origin", BRect(0, 0, 3, 2), BRect(0, 0, 3, 2), BPoint(7, 3), {}},
	    {"clipped",
	     BRect(0, 0, 3, 2),
	     BRect(5, 4, 8, 6),
	     BPoint(0, 0),
	     {BRect(6, 0, 7, 5), BRect(8, 6, 8, 6)}},
	    {"cut by the buffer", BRect(0, 0, 3, 2), BRect(-2, -1, 1, 1), BPoint(0, 0), {}},
	    {"source beyond the bitmap", BRect(2, 1, 5, 4), BRect(10, 8, 13, 11), BPoint(0, 0), {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		Canvas canvas(14, 12, kBackground);
		wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
		BRegion region;
		for (const BRect& rect : test.clip)
			region.Include(rect);
		if (!test.clip.empty())
			painter.SetClipping(&region);
		painter.SetOrigin(test.origin);
		painter.DrawBitmap(bitmap.get(), test.source, test.dest);
		ExpectPixels(canvas, [&](int32 x, int32 y) {
			// Works backwards from a canvas pixel to the source pixel that should be there. In the
			// case cut by the buffer the destination starts at (-2, -1), so canvas pixel (0, 0)
			// must show source pixel (2, 1).
			int32 sx = (int32)test.source.left + x - (int32)(test.dest.left + test.origin.x);
			int32 sy = (int32)test.source.top + y - (int32)(test.dest.top + test.origin.y);
			bool inDest =
			    x - test.origin.x >= test.dest.left && x - test.origin.x <= test.dest.right &&
			    y - test.origin.y >= test.dest.top && y - test.origin.y <= test.dest.bottom;
			// Guards the lookup below, and also states the rule for a source larger than the
			// bitmap: the part that exists is copied without stretching, the rest stays
			// background. A source from (2, 1) to (5, 4) therefore fills only (10, 8) to (11, 9).
			bool inBitmap = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
			bool inClip = test.clip.empty() || region.Contains(x, y);
			return inDest && inBitmap && inClip ? pixels[sy * 4 + sx] : kBackground;
		});
	}
}

TEST(PainterBitmap, OverBlendsByAlphaAndSkipsTheTransparentColor)
{
	const uint32 dst = Argb(40, 80, 120);
	const rgb_color magic = B_TRANSPARENT_COLOR;
	const uint32 magicPixel = Argb(magic.red, magic.green, magic.blue, magic.alpha);

	auto rgba = MakeBitmap(
	    4, 1, B_RGBA32,
	    {Argb(250, 10, 0, 0), Argb(250, 10, 0, 128), Argb(250, 10, 0, 255), Argb(0, 200, 100, 64)});
	auto rgb = MakeBitmap(3, 1, B_RGB32, {magicPixel, Argb(1, 2, 3, 0), Argb(9, 8, 7)});

	// One canvas row per draw: B_RGBA32 with B_OP_OVER, B_RGB32 with B_OP_OVER, then the same
	// B_RGB32 bitmap with B_OP_COPY. The last column of rows 1 and 2 is not drawn to.
	Canvas canvas(4, 3, dst);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.SetDrawingMode(B_OP_OVER);
	painter.DrawBitmap(rgba.get(), BRect(0, 0, 3, 0), BRect(0, 0, 3, 0));
	painter.DrawBitmap(rgb.get(), BRect(0, 0, 2, 0), BRect(0, 1, 2, 1));
	painter.SetDrawingMode(B_OP_COPY);
	painter.DrawBitmap(rgb.get(), BRect(0, 0, 2, 0), BRect(0, 2, 2, 2));

	EXPECT_EQ(canvas.At(0, 0), dst);
	EXPECT_EQ(canvas.At(1, 0), ExpectedBlend(dst, Argb(250, 10, 0), 128));
	EXPECT_EQ(canvas.At(2, 0), Argb(250, 10, 0));
	// At alpha 64 the channels come to 29.96, 110.1 and 114.98, so the painter has to round to 30,
	// 110 and 115 rather than cut the fraction off.
	EXPECT_EQ(canvas.At(3, 0), ExpectedBlend(dst, Argb(0, 200, 100), 64));
	// B_RGB32 has no alpha: only the magic colour is left out, whatever the alpha byte.
	EXPECT_EQ(canvas.At(0, 1), dst);
	EXPECT_EQ(canvas.At(1, 1), Argb(1, 2, 3));
	EXPECT_EQ(canvas.At(2, 1), Argb(9, 8, 7));
	// B_OP_COPY copies the bytes as they are.
	EXPECT_EQ(canvas.At(0, 2), magicPixel);
	EXPECT_EQ(canvas.At(1, 2), Argb(1, 2, 3, 0));
	EXPECT_TRUE(canvas.PaddingIntact());
}

TEST(PainterBitmap, BilinearScalingOfTwoByTwo)
{
	// Corners 0/100/200/40 in red, something else in green and blue, so a swapped channel
	// or row shows too.
	const uint32 p[4] = {Argb(0, 255, 10), Argb(100, 0, 30), Argb(200, 128, 50), Argb(40, 64, 255)};
	auto bitmap = MakeBitmap(2, 2, B_RGB32, {p[0], p[1], p[2], p[3]});
	Canvas canvas(4, 4, kBackground);
	wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
	painter.DrawBitmap(bitmap.get(), BRect(0, 0, 1, 1), BRect(0, 0, 3, 3),
	                   wf::Painter::kFilterBilinear);

	// Pixel centres of the 4 × 4 result fall at 0, ¼, ¾ and 1 of the way between the
	// source pixels' centres (the outer ones clamp to the edge).
	const double position[4] = {0, 0.25, 0.75, 1};
	ExpectPixels(canvas, [&](int32 x, int32 y) {
		double u = position[x], v = position[y];
		uint32 result = 0xff000000u;
		for (int shift = 0; shift < 24; shift += 8) {
			// The weights of the four corners add up to 1. For red at (1, 2), u is 0.25 and v is
			// 0.75, so the sum is 0 + 6.25 + 112.5 + 7.5 = 126.25 and the result is 126.
			double value = Channel(p[0], shift) * (1 - u) * (1 - v) +
			               Channel(p[1], shift) * u * (1 - v) + Channel(p[2], shift) * (1 - u) * v +
			               Channel(p[3], shift) * u * v;
			result |= (uint32)std::floor(value + 0.5) << shift;
		}
		return result;
	});
}

TEST(PainterBitmap, NearestScalingPicksTheSourcePixelUnderEachCentre)
{
	const std::vector<uint32> pixels = Distinct(4, 3);
	auto bitmap = MakeBitmap(4, 3, B_RGB32, pixels);
	struct Case
	{
		const char* name;
		int32 width, height;
		// These map a column or row of the result, counted from its own top left, to one in the
		// source. A centre that falls exactly between two source pixels takes the right one, so
		// halving picks columns 1 and 3. Stretching 4 to 6 picks 0, 1, 1, 2, 3, 3.
		std::function<int32(int32)> column, row;
	} cases[] = {
	    {"doubled", 8, 6, [](int32 x) { return x / 2; }, [](int32 y) { return y / 2; }},
	    {"halved", 2, 3, [](int32 x) { return 2 * x + 1; }, [](int32 y) { return y; }},
	    {"stretched 4 to 6", 6, 3, [](int32 x) { return (2 * x + 1) * 4 / 12; },
	     [](int32 y) { return y; }},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		Canvas canvas(10, 8, kBackground);
		wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
		// The destination starts at (1, 1), so its inclusive right and bottom edges equal the
		// width and height, and a background border remains around it to reveal stray pixels.
		painter.DrawBitmap(bitmap.get(), BRect(0, 0, 3, 2), BRect(1, 1, test.width, test.height));
		ExpectPixels(canvas, [&](int32 x, int32 y) {
			if (x < 1 || y < 1 || x > test.width || y > test.height)
				return kBackground;
			return pixels[test.row(y - 1) * 4 + test.column(x - 1)];
		});
	}
}

TEST(PainterBitmap, ScaledCopyIsClippedLikeAPlainOne)
{
	auto bitmap =
	    MakeBitmap(2, 2, B_RGB32, {Argb(1, 1, 1), Argb(2, 2, 2), Argb(3, 3, 3), Argb(4, 4, 4)});
	// An unclipped drawing serves as the reference, so only the effect of clipping is tested here,
	// once without and once with bilinear filtering.
	for (uint32 options : {0u, wf::Painter::kFilterBilinear}) {
		Canvas full(8, 8, kBackground);
		wf::Painter(full.Bits(), full.BytesPerRow(), 8, 8)
		    .DrawBitmap(bitmap.get(), BRect(0, 0, 1, 1), BRect(0, 0, 7, 7), options);
		Canvas clipped(8, 8, kBackground);
		wf::Painter painter(clipped.Bits(), clipped.BytesPerRow(), 8, 8);
		// Each source pixel covers 4 × 4 result pixels, so this clip straddles the change between
		// them at column 4 and row 4. A scale that started anew at the clip's corner would shift
		// that change and fail.
		BRegion clip(BRect(3, 2, 5, 6));
		painter.SetClipping(&clip);
		painter.DrawBitmap(bitmap.get(), BRect(0, 0, 1, 1), BRect(0, 0, 7, 7), options);
		ExpectPixels(clipped, [&](int32 x, int32 y) {
			return clip.Contains(x, y) ? full.At(x, y) : kBackground;
		});
	}
}

TEST(PainterInput, UnusableInputDrawsNothing)
{
	// The four values are arbitrary; they only have to differ from the background so that a stray
	// copy is noticed.
	auto bitmap = MakeBitmap(2, 2, B_RGB32, {1, 2, 3, 4});
	BBitmap gray(BRect(0, 0, 1, 1), B_GRAY8);
	Canvas canvas(8, 8, kBackground);
	{
		wf::Painter painter(canvas.Bits(), canvas.BytesPerRow(), canvas.width, canvas.height);
		painter.DrawBitmap(nullptr, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1));
		painter.DrawBitmap(&gray, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1));
		// The source lies wholly outside the 2 × 2 bitmap, and in the next call the destination's
		// right edge is left of its left edge.
		painter.DrawBitmap(bitmap.get(), BRect(5, 5, 9, 9), BRect(0, 0, 4, 4));
		painter.DrawBitmap(bitmap.get(), BRect(0, 0, 1, 1), BRect(3, 3, 2, 2));
		painter.DrawBitmap(bitmap.get(), BRect(0, 0, NAN, 1), BRect(0, 0, 1, 1));
		painter.FillRect(BRect(0, 0, INFINITY, 3));
		painter.StrokeLine(BPoint(NAN, 0), BPoint(3, 3));
		BRegion empty;
		// This has to come after the other calls on this painter, because from here on nothing
		// could be drawn and a failure in them would stay hidden.
		painter.SetClipping(&empty);
		painter.FillRect(BRect(0, 0, 7, 7));
	}
	// Rows that do not hold the width, and a misaligned buffer, give a painter that
	// draws nothing.
	wf::Painter(canvas.Bits(), 8, canvas.width, canvas.height).FillRect(BRect(0, 0, 7, 7));
	// The size is only 4 × 4 so that the shifted buffer still ends well inside the canvas, where
	// anything drawn would show in the comparison below.
	wf::Painter(canvas.Bits() + 1, canvas.BytesPerRow(), 4, 4).FillRect(BRect(0, 0, 3, 3));
	wf::Painter(nullptr, 0, 0, 0).FillRect(BRect(0, 0, 3, 3));
	ExpectPixels(canvas, [](int32, int32) { return kBackground; });
}

} // namespace
