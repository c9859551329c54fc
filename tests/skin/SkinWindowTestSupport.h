// What the playlist and equaliser tests add to the skinned-window fixtures: their sheets,
// patterned so every pixel names its own place (a misplaced or mis-clipped sprite shows as
// a wrong pixel), skins built from them, the colours of their pledit.txt, a window's pixels
// read once, and pointer input at screen positions.
#pragma once

#include <gtest/gtest.h>

#include <Window.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ClockTesting.h"
#include "SkinFixtures.h"
#include "SkinWindowFixture.h"
#include "WinampSkin.h"
#include "WindowTesting.h"

namespace skintest {

// The colours the tests' pledit.txt gives; every blue is below 0x80, so none of them can be
// taken for a sheet pixel.
constexpr uint32_t kNormal = 0x20e010;
constexpr uint32_t kNormalBg = 0x101820;
constexpr uint32_t kSelectedBg = 0x403070;
constexpr uint32_t kCurrent = 0xf0f040;

inline std::string TestPledit()
{
	return "[Text]\r\nNormal=#20E010\r\nCurrent=#F0F040\r\nNormalBG=#101820\r\n"
	       "SelectedBG=#403070\r\n";
}

struct SheetPoint
{
	int32_t x;
	int32_t y;

	bool operator==(const SheetPoint&) const = default;
};

inline void PrintTo(const SheetPoint& point, std::ostream* out)
{
	*out << "(" << point.x << ", " << point.y << ")";
}

// The sheet ids the playlist and equaliser tests pattern their sheets with.
constexpr int kPleditId = 9;
constexpr int kEqMainId = 10;

// A sheet patterned as PatternPixel gives, so every pixel tells its sheet and place.
inline Bytes PatternSheet(int id, int32_t width, int32_t height)
{
	return BuildBmp(
	    {width, height, 24, [id](int32_t x, int32_t y) { return PatternPixel(id, x, y); }});
}

// The place in sheet id that a pixel (0x..RRGGBB) shows, or (-1, -1) for a pixel of no
// place in it.
inline SheetPoint SheetPointOf(uint32_t pixel, int id)
{
	const uint32_t value = (pixel & 0xffffff) ^ 0x404040;
	if (int(value >> 18) != id + 1)
		return {-1, -1};
	return {int32_t(value & 511), int32_t(value >> 9 & 511)};
}

// A skin of the given members (name → bytes), loaded and built at scale.
inline std::unique_ptr<WinampSkin> MakeSkin(const std::map<std::string, Bytes>& members, int scale,
                                            bool smooth = false)
{
	ZipBuilder archive;
	for (const auto& [name, bytes] : members)
		archive.Deflated(name, bytes);
	Bytes zip = archive.Finish();
	auto skin = std::make_unique<WinampSkin>();
	if (!skin->LoadFromMemory(zip.data(), zip.size()))
		return nullptr;
	skin->SetScale(scale, smooth);
	return skin;
}

// What a window's pixel (window coordinates) is, without its alpha byte; 0xdeadbeef
// outside the window.
class WindowPixels
{
public:
	explicit WindowPixels(BWindow* window)
	{
		wf::testing::WaitUntilIdle(window);
		fPixels = wf::testing::ReadPixels(window, &fWidth, &fHeight);
	}

	uint32_t At(int32_t x, int32_t y) const
	{
		if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
			return 0xdeadbeef;
		return fPixels[size_t(y) * fWidth + x] & 0xffffff;
	}

	SheetPoint SheetAt(int32_t x, int32_t y, int id) const { return SheetPointOf(At(x, y), id); }

	int32_t Width() const { return fWidth; }
	int32_t Height() const { return fHeight; }

private:
	std::vector<uint32> fPixels;
	int32_t fWidth = 0, fHeight = 0;
};

// Pointer input at a screen position, for drags whose window moves under the pointer.
inline BPoint InWindow(BWindow* window, BPoint screen)
{
	return screen - window->Frame().LeftTop();
}

// One skinned window of type Window (made as PlaylistWindow and EqWindow are: left-top,
// skin, target, scale) at the test's scale on the headless screen, sending to a
// MessageLog. TearDown ends the window and lets the clock run again.
template <typename Window> class SkinnedWindowTest : public ::testing::TestWithParam<int>
{
protected:
	static void SetUpTestSuite()
	{
		if (wf::testing::Headless() == nullptr)
			wf::testing::UseHeadlessDisplay(1920, 1080);
	}

	void SetUp() override
	{
		fSink = new MessageLog();
		fSink->Run();
	}

	void TearDown() override
	{
		wf::testing::ResumeSystemTime();
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
		EXPECT_TRUE(wf::testing::WaitUntilGone(fWindow));
		if (fSink->Lock())
			fSink->Quit();
	}

	int Scale() const { return GetParam(); }
	// A point in units of the window, in pixels.
	BPoint Unit(float x, float y) const { return BPoint(x * Scale(), y * Scale()); }

	void Open(BPoint at, const std::map<std::string, Bytes>& members, bool smooth)
	{
		fSkin = MakeSkin(members, Scale(), smooth);
		ASSERT_NE(fSkin, nullptr);
		fWindow = new Window(at, fSkin.get(), BMessenger(fSink), Scale());
		fWindow->Show();
		ASSERT_TRUE(wf::testing::WaitUntilIdle(fWindow));
	}

	std::unique_ptr<WinampSkin> fSkin;
	MessageLog* fSink = nullptr;
	Window* fWindow = nullptr;
};

} // namespace skintest
