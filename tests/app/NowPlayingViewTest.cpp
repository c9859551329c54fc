// The now-playing area draws the placeholder without art, the art scaled into its square
// with it, and the rating line's colour.
#include "NowPlayingView.h"

#include <Bitmap.h>
#include <Window.h>

#include <gtest/gtest.h>

#include "TestApplication.h"
#include "WindowTesting.h"

using namespace wf::testing;

namespace {

uint32 Rgb(uint32 pixel)
{
	return pixel & 0x00ffffffu;
}

class NowPlayingViewTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (Headless() == nullptr)
			UseHeadlessDisplay(800, 600);
	}

	void SetUp() override
	{
		fApp = std::make_unique<TestApplication>();
		fWindow = new BWindow(BRect(0, 0, 399, 99), "np test", B_TITLED_WINDOW, 0);
		fView = new NowPlayingView(BRect(0, 4, 399, 88));
		fWindow->AddChild(fView);
		fWindow->Show();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	void TearDown() override
	{
		fWindow->PostMessage(B_QUIT_REQUESTED);
		WaitUntilGone(fWindow);
		fApp.reset();
	}

	uint32 Pixel(int32 x, int32 y)
	{
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(fWindow, &width, &height);
		if (x >= width || y >= height)
			return 0;
		return Rgb(pixels[size_t(y) * size_t(width) + size_t(x)]);
	}

	// Changes the view as the main window does: fields, then an invalidation.
	template <typename Change> void Update(Change change)
	{
		ASSERT_TRUE(fWindow->Lock());
		change();
		fView->Invalidate();
		fWindow->Unlock();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	std::unique_ptr<TestApplication> fApp;
	BWindow* fWindow = nullptr;
	NowPlayingView* fView = nullptr;
};

bool AnyPixelOf(const std::vector<uint32>& pixels, int32 width, BRect area, uint32 colour)
{
	for (int32 y = int32(area.top); y <= int32(area.bottom); y++)
		for (int32 x = int32(area.left); x <= int32(area.right); x++)
			if (Rgb(pixels[size_t(y) * size_t(width) + size_t(x)]) == colour)
				return true;
	return false;
}

TEST_F(NowPlayingViewTest, WithoutArtTheSquareShowsTheRoundedPlaceholder)
{
	// h = 84: the placeholder fills (2, 2) to (81, 81) of the view, which sits 4 down.
	EXPECT_EQ(Pixel(40, 4 + 20), 0x37374bu);
	EXPECT_EQ(Pixel(2 + 20, 4 + 3), 0x37374bu);
	EXPECT_NE(Pixel(0, 4 + 40), 0x37374bu) << "the inset edge stays panel-coloured";
}

TEST_F(NowPlayingViewTest, ArtIsScaledIntoTheWholeSquare)
{
	BBitmap* art = new BBitmap(BRect(0, 0, 9, 9), B_RGB32);
	for (int32 y = 0; y < 10; y++) {
		uint32* row =
		    reinterpret_cast<uint32*>(static_cast<uint8*>(art->Bits()) + y * art->BytesPerRow());
		for (int32 x = 0; x < 10; x++)
			row[x] = 0xff20c040u;
	}
	Update([&] { fView->SetArt(art); });
	EXPECT_EQ(Pixel(0, 4), 0x20c040u);
	EXPECT_EQ(Pixel(83, 4 + 83), 0x20c040u);
	EXPECT_NE(Pixel(85, 4 + 40), 0x20c040u);
}

// Texts too long for the view end in "…" short of its right edge instead of being cut by
// it; those that fit are drawn whole, the same as before.
TEST_F(NowPlayingViewTest, LongTextsEndInAnEllipsisInsideTheView)
{
	const std::string word = "\xd0\x94\xd0\xbb\xd0\xb8\xd0\xbd\xd0\xbd\xd0\xbe "; // "Длинно "
	std::string longText;
	for (int i = 0; i < 20; i++)
		longText += word;
	int32 width = 0, height = 0;
	// The right margin of the view, over the three text lines.
	const BRect margin(400 - 4, 4, 399, 4 + 60);
	for (int line = 0; line < 3; line++) {
		SCOPED_TRACE(line);
		Update([&] {
			fView->title = line == 0 ? longText : "Song";
			fView->artist = line == 1 ? longText : "";
			fView->album = line == 2 ? longText : "";
		});
		std::vector<uint32> pixels = ReadPixels(fWindow, &width, &height);
		uint32 background = Rgb(pixels[size_t(margin.top) * size_t(width) + 399]);
		for (int32 y = int32(margin.top); y <= int32(margin.bottom); y++)
			for (int32 x = int32(margin.left); x <= int32(margin.right); x++)
				ASSERT_EQ(Rgb(pixels[size_t(y) * size_t(width) + size_t(x)]), background)
				    << x << ", " << y;
	}
	// Up to where the ellipsis starts, the text is drawn as it would be whole.
	Update([&] { fView->title = longText, fView->artist = "", fView->album = ""; });
	std::vector<uint32> elided = ReadPixels(fWindow, &width, &height);
	Update([&] { fView->title = word + word; });
	std::vector<uint32> whole = ReadPixels(fWindow, &width, &height);
	for (int32 y = 4; y < 4 + 20; y++)
		for (int32 x = 98; x < 98 + 80; x++)
			ASSERT_EQ(elided[size_t(y) * size_t(width) + size_t(x)],
			          whole[size_t(y) * size_t(width) + size_t(x)])
			    << x << ", " << y;
}

TEST_F(NowPlayingViewTest, TheRatingLineTakesItsColour)
{
	struct Case
	{
		int32 rating;
		uint32 colour;
		bool drawn;
	} cases[] = {
	    {1, 0x32be50u, true},
	    {-1, 0xd23c3cu, true},
	    {0, 0x32be50u, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.rating);
		Update([&] {
			fView->title = "Song";
			fView->rating = c.rating;
		});
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(fWindow, &width, &height);
		// The rating's baseline is at y 74 of the view, its text right of the square.
		BRect line(84 + 14, 4 + 62, 84 + 80, 4 + 76);
		EXPECT_EQ(AnyPixelOf(pixels, width, line, c.colour), c.drawn);
		if (!c.drawn) {
			EXPECT_FALSE(AnyPixelOf(pixels, width, line, 0xd23c3cu));
		}
	}
}

} // namespace
