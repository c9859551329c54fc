// What the skinned-window tests share: sheets whose every pixel names its own place (so a
// misplaced or mis-clipped sprite shows as a wrong pixel), skins built from them, a looper
// standing in for the main window, and pointer input at screen positions.
#pragma once

#include <gtest/gtest.h>

#include <Looper.h>
#include <Window.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SkinFixtures.h"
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

// A 24-bit sheet whose pixel (x, y) is red x mod 256, green y mod 256, blue 0x80 with the
// high bits of x and y below it.
inline Bytes CoordinateSheet(int32_t width, int32_t height)
{
	return BuildBmp({width, height, 24, [](int32_t x, int32_t y) {
		                 uint32_t blue = 0x80 | (x >> 8) << 2 | (y >> 8);
		                 return uint32_t(x & 0xff) << 16 | uint32_t(y & 0xff) << 8 | blue;
	                 }});
}

// The sheet point a pixel (0x..RRGGBB) shows, or (-1, -1) for a pixel no sheet has.
inline SheetPoint SheetPointOf(uint32_t pixel)
{
	uint32_t blue = pixel & 0xff;
	if ((blue & 0x80) == 0 || (blue & 0x70) != 0)
		return {-1, -1};
	return {int32_t((pixel >> 16 & 0xff) | (blue >> 2 & 3) << 8),
	        int32_t((pixel >> 8 & 0xff) | (blue & 3) << 8)};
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

// Stands in for the main window: keeps what the skinned windows send.
class MessageSink : public BLooper
{
public:
	MessageSink() : BLooper("main window") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// Waits (a generous 10 s) until count messages have come.
	bool WaitForCount(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, std::chrono::seconds(10),
		                         [&] { return fMessages.size() >= count; });
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
};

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

	SheetPoint SheetAt(int32_t x, int32_t y) const { return SheetPointOf(At(x, y)); }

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

} // namespace skintest
