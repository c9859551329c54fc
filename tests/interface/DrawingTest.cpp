// What windows put in their back buffers, checked pixel by pixel.
#include "AllocationCounter.h"
#include "WindowTestSupport.h"

#include <Bitmap.h>
#include <Font.h>
#include <Region.h>

#include <cmath>
#include <cstring>

namespace wf::testing {
namespace {

const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kBlue = {0, 0, 255, 255};
const rgb_color kGreen = {0, 255, 0, 255};
const rgb_color kWhite = {255, 255, 255, 255};

// A B_RGBA32 or B_RGB32 bitmap from a list of 0xAARRGGBB pixels.
BBitmap* MakeBitmap(int32 width, int32 height, std::vector<uint32> pixels,
                    color_space space = B_RGB32)
{
	// BRect includes its right and bottom edges, so a width of 4 needs a right edge of 3. The
	// caller owns the bitmap and deletes it; pixels must hold width × height values.
	BBitmap* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), space);
	for (int32 y = 0; y < height; y++) {
		// Copied row by row because a bitmap row may be longer than its pixels: BytesPerRow is the
		// step in the target, width the step in the source.
		memcpy((uint8*)bitmap->Bits() + y * bitmap->BytesPerRow(), &pixels[y * width], width * 4);
	}
	return bitmap;
}

class DrawingTest : public WindowTest
{
};

TEST_F(DrawingTest, FilledRectangleCoversBothCornersAndNothingElse)
{
	MakeWindow(BRect(0, 0, 39, 29));
	ProbeView* view = new ProbeView(BRect(10, 5, 39, 29), "v");
	view->SetViewColor(kWhite);
	view->draw = [](BView* v) {
		v->SetHighColor(kRed);
		// Both corners belong to the rectangle, so it is 6 pixels wide and 7 high and ends at (17,
		// 14) in the window.
		v->FillRect(BRect(2, 3, 7, 9));
	};
	fWindow->AddChild(view);
	Start();
	// The view sits at (10, 5): its (2, 3) is the window's (12, 8).
	const struct
	{
		// The first three probes are corners of the rectangle; the other four lie one pixel
		// outside its left, right, top and bottom edges.
		int32 x, y;
		uint32 color;
	} probes[] = {
	    {12, 8, Argb(255, 0, 0)},      {17, 14, Argb(255, 0, 0)},     {12, 14, Argb(255, 0, 0)},
	    {11, 8, Argb(255, 255, 255)},  {18, 14, Argb(255, 255, 255)}, {12, 7, Argb(255, 255, 255)},
	    {17, 15, Argb(255, 255, 255)},
	};
	for (const auto& p : probes)
		EXPECT_EQ(PixelAt(p.x, p.y), Rgb(p.color)) << p.x << ", " << p.y;
}

TEST_F(DrawingTest, ParentsDrawBeforeChildrenAndChildrenStayInsideTheirParent)
{
	MakeWindow(BRect(0, 0, 59, 59));
	ProbeView* parent = new ProbeView(BRect(10, 10, 39, 39), "parent");
	parent->SetViewColor(kBlue);
	parent->draw = [](BView* v) {
		v->SetHighColor(kGreen);
		// Covers the parent's whole blue background, so green at a probe shows that the draw hook
		// ran after the background was filled.
		v->FillRect(v->Bounds());
	};
	// The child reaches past its parent's right and bottom edges.
	ProbeView* child = new ProbeView(BRect(20, 20, 49, 49), "child");
	// The child has no draw hook; its red comes from the background fill alone.
	child->SetViewColor(kRed);
	parent->AddChild(child);
	fWindow->AddChild(parent);
	Start();
	// The child's frame is in its parent's coordinates: (30, 30) to (59, 59) in the window.
	EXPECT_EQ(PixelAt(10, 10), Rgb(Argb(0, 255, 0))); // the parent's own drawing
	EXPECT_EQ(PixelAt(29, 29), Rgb(Argb(0, 255, 0)));
	EXPECT_EQ(PixelAt(30, 30), Rgb(Argb(255, 0, 0)));     // the child, drawn after
	EXPECT_EQ(PixelAt(39, 39), Rgb(Argb(255, 0, 0)));     // its last pixel inside the parent
	EXPECT_EQ(PixelAt(40, 40), Rgb(Argb(255, 255, 255))); // cut by the parent's edge
	EXPECT_EQ(PixelAt(45, 35), Rgb(Argb(255, 255, 255)));
}

TEST_F(DrawingTest, TransparentViewsKeepWhatIsBehindThem)
{
	MakeWindow(BRect(0, 0, 49, 49));
	ProbeView* parent = new ProbeView(BRect(0, 0, 49, 49), "parent");
	parent->SetViewColor(kBlue);
	ProbeView* clear = new ProbeView(BRect(5, 5, 19, 19), "clear");
	clear->SetViewColor(B_TRANSPARENT_COLOR);
	clear->draw = [](BView* v) {
		// Paints 2 × 2 pixels only, which leaves the rest of the view to show what lies behind it.
		v->SetHighColor(kRed);
		v->FillRect(BRect(0, 0, 1, 1));
	};
	ProbeView* opaque = new ProbeView(BRect(25, 5, 39, 19), "opaque");
	opaque->SetViewColor(kGreen);
	parent->AddChild(clear);
	parent->AddChild(opaque);
	fWindow->AddChild(parent);
	Start();

	// Redraw the transparent view alone: only its own drawing changes anything.
	ASSERT_TRUE(fWindow->Lock());
	// Views may be touched from the test's thread only while the window is locked.
	clear->Invalidate();
	fWindow->Unlock();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(PixelAt(5, 5), Rgb(Argb(255, 0, 0)));
	// Inside the transparent view but outside its small square, so the parent's blue must still be
	// there.
	EXPECT_EQ(PixelAt(12, 12), Rgb(Argb(0, 0, 255)));
	// The sibling was not invalidated and must keep its own colour.
	EXPECT_EQ(PixelAt(30, 10), Rgb(Argb(0, 255, 0)));
}

TEST_F(DrawingTest, ClippingRegionLimitsABitmapCopy)
{
	MakeWindow(BRect(0, 0, 19, 19));
	BBitmap* bitmap = MakeBitmap(4, 4, std::vector<uint32>(16, Argb(255, 0, 0)));
	ProbeView* view = new ProbeView(BRect(0, 0, 19, 19), "v");
	view->SetViewColor(kWhite);
	view->draw = [bitmap](BView* v) {
		BRegion region;
		region.Set(BRect(0, 0, 11, 11));
		// Takes the left half out of the 12 × 12 square, leaving the columns 6 to 11.
		region.Exclude(BRect(0, 0, 5, 11));
		v->ConstrainClippingRegion(&region);
		// Scaled 4×4 → 16×16 at (2, 2); only x 6…11, y 2…11 may change.
		v->DrawBitmap(bitmap, bitmap->Bounds(), BRect(2, 2, 17, 17));
		v->ConstrainClippingRegion(nullptr);
		v->SetHighColor(kBlue);
		v->FillRect(BRect(19, 19, 19, 19)); // clipping removed again
	};
	fWindow->AddChild(view);
	Start();
	// The probes sit in pairs on either side of the clipping edges: x 5 and 6, x 11 and 12, y 11
	// and 12. All of them lie inside the scaled bitmap, so only the region can keep a pixel white.
	EXPECT_EQ(PixelAt(5, 5), Rgb(Argb(255, 255, 255)));
	EXPECT_EQ(PixelAt(6, 2), Rgb(Argb(255, 0, 0)));
	EXPECT_EQ(PixelAt(11, 11), Rgb(Argb(255, 0, 0)));
	EXPECT_EQ(PixelAt(12, 11), Rgb(Argb(255, 255, 255)));
	EXPECT_EQ(PixelAt(11, 12), Rgb(Argb(255, 255, 255)));
	EXPECT_EQ(PixelAt(19, 19), Rgb(Argb(0, 0, 255)));
	delete bitmap;
}

TEST_F(DrawingTest, OverModeKeepsTheBackgroundWhereTheBitmapIsTransparent)
{
	MakeWindow(BRect(0, 0, 9, 9));
	// Left column opaque red, right column fully transparent.
	BBitmap* bitmap = MakeBitmap(2, 2, {0xffff0000, 0x0000ff00, 0xffff0000, 0x0000ff00}, B_RGBA32);
	ProbeView* view = new ProbeView(BRect(0, 0, 9, 9), "v");
	view->SetViewColor(kBlue);
	view->draw = [bitmap](BView* v) {
		// The clear pixels carry green with an alpha of 0, so a copy that ignored alpha would show
		// up as green instead of blue.
		v->SetDrawingMode(B_OP_OVER);
		v->DrawBitmap(bitmap, BPoint(1, 1));
		v->SetDrawingMode(B_OP_COPY);
	};
	fWindow->AddChild(view);
	Start();
	EXPECT_EQ(PixelAt(1, 1), Rgb(Argb(255, 0, 0)));
	// The bitmap starts at (1, 1), which puts its transparent column at x = 2.
	EXPECT_EQ(PixelAt(2, 1), Rgb(Argb(0, 0, 255)));
	EXPECT_EQ(PixelAt(2, 2), Rgb(Argb(0, 0, 255)));
	delete bitmap;
}

TEST_F(DrawingTest, ScalingFiltersOnlyWhenAskedTo)
{
	MakeWindow(BRect(0, 0, 19, 9));
	BBitmap* bitmap =
	    MakeBitmap(2, 2, {Argb(0, 0, 0), Argb(255, 255, 255), Argb(255, 255, 255), Argb(0, 0, 0)});
	ProbeView* view = new ProbeView(BRect(0, 0, 19, 9), "v");
	view->draw = [bitmap](BView* v) {
		// The same 2 × 2 checkerboard is enlarged to 8 × 8 twice, without a filter at x 0 and with
		// one at x 10.
		v->DrawBitmap(bitmap, bitmap->Bounds(), BRect(0, 0, 7, 7));
		v->DrawBitmap(bitmap, bitmap->Bounds(), BRect(10, 0, 17, 7), B_FILTER_BITMAP_BILINEAR);
	};
	fWindow->AddChild(view);
	Start();
	bool nearestOnlySource = true, filteredHasBetween = false;
	for (int32 y = 0; y < 8; y++) {
		for (int32 x = 0; x < 8; x++) {
			uint32 nearest = PixelAt(x, y);
			// Unfiltered scaling may only repeat source pixels, so one grey pixel fails the test.
			// For the filtered copy a single in-between value is enough.
			nearestOnlySource &= nearest == 0 || nearest == 0xffffff;
			uint32 filtered = PixelAt(10 + x, y);
			filteredHasBetween |= filtered != 0 && filtered != 0xffffff;
		}
	}
	EXPECT_TRUE(nearestOnlySource);
	EXPECT_TRUE(filteredHasBetween);
	delete bitmap;
}

TEST_F(DrawingTest, HiddenViewsDrawNothingUntilShownAgain)
{
	MakeWindow(BRect(0, 0, 19, 19));
	ProbeView* view = new ProbeView(BRect(0, 0, 9, 9), "v");
	view->SetViewColor(kRed);
	fWindow->AddChild(view);
	Start();
	EXPECT_EQ(PixelAt(5, 5), Rgb(Argb(255, 0, 0)));

	ASSERT_TRUE(fWindow->Lock());
	view->Hide();
	fWindow->Unlock();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	// White is the window's own background, so hiding the view must also repaint the area it
	// covered.
	EXPECT_EQ(PixelAt(5, 5), Rgb(Argb(255, 255, 255)));

	ASSERT_TRUE(fWindow->Lock());
	view->Show();
	fWindow->Unlock();
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(PixelAt(5, 5), Rgb(Argb(255, 0, 0)));
}

// Counts pixels that differ from the background inside and outside a box.
struct Ink
{
	int32 inside = 0;
	int32 outside = 0;
};

// Pixels run row by row, so with a width of 100 index 250 is (50, 2). The colours are compared
// without alpha, and the edges of the box count as inside.
Ink CountInk(const std::vector<uint32>& pixels, int32 width, BRect box, uint32 background)
{
	Ink ink;
	for (size_t i = 0; i < pixels.size(); i++) {
		int32 x = (int32)(i % width), y = (int32)(i / width);
		if (Rgb(pixels[i]) == Rgb(background))
			continue;
		if (box.Contains(BPoint(x, y)))
			ink.inside++;
		else
			ink.outside++;
	}
	return ink;
}

TEST_F(DrawingTest, TextAndEveryLabelSymbolLeaveInkInsideTheirBox)
{
	const char* labels[] = {"Wrenfold", "▶", "⏸", "⏭", "▲", "▼", "😴", "⚡", "♪", "…", "—", "×"};
	for (const char* label : labels) {
		// Each label gets a new window, so ink from one cannot be counted for the next.
		MakeWindow(BRect(0, 0, 99, 39));
		ProbeView* view = new ProbeView(BRect(0, 0, 99, 39), "text");
		view->SetViewColor(kWhite);
		BRect box;
		// The box depends on font metrics that are measured while drawing, so the hook passes it
		// out by reference. The test reads it only after Start has let the window draw.
		view->draw = [label, &box](BView* v) {
			BFont font(be_plain_font);
			font.SetSize(14);
			v->SetFont(&font);
			font_height height;
			v->GetFontHeight(&height);
			float width = v->StringWidth(label);
			BPoint baseline(10, 25);
			// Antialiasing and fallback faces may reach a pixel or two past the metrics.
			box = BRect(baseline.x - 2, baseline.y - ceilf(height.ascent) - 2,
			            baseline.x + ceilf(width) + 2, baseline.y + ceilf(height.descent) + 2);
			v->SetHighColor(0, 0, 0);
			v->DrawString(label, baseline);
		};
		fWindow->AddChild(view);
		Start();
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(fWindow, &width, &height);
		Ink ink = CountInk(pixels, width, box, Argb(255, 255, 255));
		EXPECT_GT(ink.inside, 4) << label;
		EXPECT_EQ(ink.outside, 0) << label;
		// Closes the window before the next round, while the box its hook refers to still exists.
		// The framework calls TearDown again after the test, so it has to cope with having no
		// window left.
		TearDown();
	}
}

TEST_F(DrawingTest, ViewColourNamesFollowTheSystemColours)
{
	MakeWindow(BRect(0, 0, 9, 9));
	ProbeView* view = new ProbeView(BRect(0, 0, 9, 9), "v");
	view->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	view->SetHighUIColor(B_FAILURE_COLOR);
	// Sets no colour of its own, so the pixel takes the high colour named above.
	view->draw = [](BView* v) { v->FillRect(BRect(0, 0, 0, 0)); };
	fWindow->AddChild(view);
	Start();
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	rgb_color failure = ui_color(B_FAILURE_COLOR);
	EXPECT_EQ(view->ViewUIColor(), B_PANEL_BACKGROUND_COLOR);
	EXPECT_EQ(PixelAt(5, 5), Rgb(Argb(panel.red, panel.green, panel.blue)));
	EXPECT_EQ(PixelAt(0, 0), Rgb(Argb(failure.red, failure.green, failure.blue)));
}

TEST_F(DrawingTest, ARedrawOfSpritesAndTextAllocatesNothing)
{
	MakeWindow(BRect(0, 0, 274, 115));
	BBitmap* sheet = MakeBitmap(64, 32, std::vector<uint32>(64 * 32, Argb(10, 120, 200)));
	ProbeView* view = new ProbeView(BRect(0, 0, 274, 115), "skin");
	view->SetViewColor(B_TRANSPARENT_COLOR);
	std::vector<uint64_t> allocations;
	// Built outside the hook, so that creating the region is not part of the measurement.
	BRegion clip(BRect(100, 20, 260, 40));
	allocations.reserve(16);
	view->draw = [&](BView* v) {
		// The count belongs to the calling thread, so it has to be read inside the hook, on the
		// thread that draws.
		uint64_t before = ThreadAllocations();
		for (int32 i = 0; i < 40; i++) {
			// Steps through eight 8 × 16 cells of the sheet and spreads them over the view: for i
			// = 13 the source starts at x = 40 and lands at (78, 60).
			BRect source(i % 8 * 8, 0, i % 8 * 8 + 7, 15);
			v->DrawBitmap(sheet, source, source.OffsetToCopy(i * 6, i % 5 * 20));
		}
		v->ConstrainClippingRegion(&clip);
		v->SetHighColor(0, 200, 0);
		v->FillRect(BRect(100, 20, 260, 40));
		v->DrawString("Song - Artist   Song", BPoint(102, 36));
		v->ConstrainClippingRegion(nullptr);
		// The difference is worked out before push_back runs, so storing it does not count.
		allocations.push_back(ThreadAllocations() - before);
	};
	fWindow->AddChild(view);
	Start();
	// Waiting after each Invalidate keeps the requests from merging into one redraw. With the
	// first drawing from Start this makes the four passes required below.
	for (int i = 0; i < 3; i++) {
		ASSERT_TRUE(fWindow->Lock());
		view->Invalidate();
		fWindow->Unlock();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}
	ASSERT_GE(allocations.size(), 4u);
	// The first passes may fill caches (glyphs, scratch space); later ones reuse them.
	EXPECT_EQ(allocations.back(), 0u);
	delete sheet;
}

} // namespace
} // namespace wf::testing
