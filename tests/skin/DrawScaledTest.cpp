/*
 * Draws parts of a tiny grey bitmap through DrawScaled in a real window and reads the window's
 * pixels back. A grey level names its own source column and row, so each value read tells which
 * sheet pixel landed there, and the view's blue ground shows where nothing was drawn.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <Bitmap.h>
#include <View.h>
#include <Window.h>

#include "ScaledBlit.h"
#include "WindowTesting.h"

using namespace wf::testing;

namespace {

class SpriteView : public BView
{
public:
	SpriteView(BRect frame, std::function<void(BView*)> draw)
	    : BView(frame, "sprites", B_FOLLOW_NONE, B_WILL_DRAW), fDraw(std::move(draw))
	{
		SetViewColor(0, 0, 255);
	}
	void Draw(BRect) override { fDraw(this); }

private:
	std::function<void(BView*)> fDraw;
};

// A 4 x 2 sheet whose pixel (x, y) is grey level 10 + 40 x + 100 y.
std::unique_ptr<BBitmap> Sheet()
{
	auto sheet = std::make_unique<BBitmap>(BRect(0, 0, 3, 1), B_RGB32);
	for (int32 y = 0; y < 2; y++) {
		uint32* row = reinterpret_cast<uint32*>(static_cast<uint8*>(sheet->Bits()) +
		                                        y * sheet->BytesPerRow());
		for (int32 x = 0; x < 4; x++) {
			uint32 level = 10 + 40 * x + 100 * y;
			row[x] = 0xff000000u | level << 16 | level << 8 | level;
		}
	}
	return sheet;
}

TEST(DrawScaled, CopiesTheClippedSpriteToItsPlace)
{
	if (Headless() == nullptr)
		UseHeadlessDisplay(1920, 1080);
	std::unique_ptr<BBitmap> sheet = Sheet();
	// BRect edges are inclusive, so 50 to 59 and 50 to 54 make the 10 x 5 pixels checked below.
	BWindow* window = new BWindow(BRect(50, 50, 59, 54), "sprites", B_NO_BORDER_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, 0);
	// The lambda holds the sheet by reference, so the sheet has to outlive the window's last draw.
	window->AddChild(new SpriteView(BRect(0, 0, 9, 4), [&sheet](BView* view) {
		DrawScaled(view, sheet.get(), {2, 0, 5, 1}, 1, 1, 1); // cut to 2 x 1 at the edge
		DrawScaled(view, sheet.get(), {0, 1, 1, 1}, 6, 3, 1);
		DrawScaled(view, sheet.get(), {4, 0, 1, 1}, 0, 0, 1); // starts outside: nothing
		DrawScaled(view, nullptr, {0, 0, 1, 1}, 0, 0, 1);
	}));
	window->Show();
	ASSERT_TRUE(WaitUntilIdle(window));
	int32 width = 0, height = 0;
	std::vector<uint32> pixels = ReadPixels(window, &width, &height);
	ASSERT_EQ(width, 10);
	ASSERT_EQ(height, 5);
	auto level = [&](int32 x, int32 y) {
		uint32 pixel = pixels[y * width + x] & 0xffffff;
		return pixel == 0x0000ff ? -1 : int(pixel & 0xff); // -1: the view's blue
	};
	// Level 90 is sheet pixel (2, 0), 10 + 40 * 2, and 130 is (3, 0), the sheet's last column.
	EXPECT_EQ(level(1, 1), 90);
	EXPECT_EQ(level(2, 1), 130);
	EXPECT_EQ(level(3, 1), -1);
	// 110 is 10 + 100, sheet pixel (0, 1).
	EXPECT_EQ(level(6, 3), 110);
	EXPECT_EQ(level(0, 0), -1);
	EXPECT_EQ(level(1, 2), -1);
	if (window->Lock())
		window->Quit();
	EXPECT_TRUE(WaitUntilGone(window));
}

} // namespace
