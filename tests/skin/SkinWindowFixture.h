// What the skinned-window tests share: skins whose every sheet pixel has a colour of its
// own (the sheet's number and the pixel's place), so a sprite copied from the wrong place,
// clipped wrongly or drawn in the wrong order shows as a wrong pixel; the picture a state
// must give, composed from the sprite table; a looper that keeps every message the window
// sends; and a fixture holding one SkinWindow on the headless screen.
#pragma once

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Looper.h>
#include <Message.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ScaledBlit.h"
#include "SkinFixtures.h"
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "WinampSkin.h"
#include "WindowTesting.h"

namespace skintest {

struct SheetSize
{
	int32_t width, height;
};

// The sheets of the main player at their classic sizes.
inline std::map<std::string, SheetSize> MainPlayerSheets()
{
	return {{"main.bmp", {275, 116}},  {"titlebar.bmp", {344, 87}}, {"cbuttons.bmp", {136, 36}},
	        {"volume.bmp", {68, 433}}, {"balance.bmp", {47, 433}},  {"posbar.bmp", {307, 10}},
	        {"playpaus.bmp", {42, 9}}, {"nums_ex.bmp", {108, 13}},  {"numbers.bmp", {99, 13}},
	        {"shufrep.bmp", {92, 85}}};
}

// 0xRRGGBB of pixel (x, y) of the sheet numbered id: four bits of sheet, nine of row, nine
// of column, plus a constant so no pixel is black.
inline uint32_t PatternPixel(int id, int32_t x, int32_t y)
{
	return ((uint32_t(id + 1) << 18) | (uint32_t(y & 511) << 9) | uint32_t(x & 511)) ^ 0x404040;
}

// A skin archive with the given sheets patterned as above.
inline Bytes PatternSkin(const std::map<std::string, SheetSize>& sheets)
{
	ZipBuilder archive;
	int id = 0;
	for (const auto& [name, size] : sheets) {
		int sheet = id++;
		archive.Deflated(
		    name, BuildBmp({size.width, size.height, 24,
		                    [sheet](int32_t x, int32_t y) { return PatternPixel(sheet, x, y); }}));
	}
	return archive.Finish();
}

// One sprite of the table: sheet (or, when it is missing, fallback), source, destination in
// units.
struct Placement
{
	const char* sheet;
	SkinRect source;
	int32_t x, y;
	const char* fallback = nullptr;
};

// What a state shows, as the sprite table gives it: frames and thumb places in units.
struct Look
{
	int32_t volumeFrame = 21; // volume 80
	int32_t volumeThumb = 147;
	bool volumeHeld = false;
	bool volumeThumbShown = true;
	int32_t balanceFrame = 0; // balance 0
	int32_t balanceThumb = 190;
	bool balanceHeld = false;
	bool balanceThumbShown = true;
	int32_t positionThumb = 16;
	bool positionThumbShown = true;
	int32_t posbarHeight = 10;
	SkinRect state = kPP_Stop;
	const char* digits = "0000";
	int32_t digitHeight = 13;
	int32_t thumbHeight = 11;
	int32_t held = -1;
	bool eqShown = true;
	bool playlistShown = true;
};

inline std::vector<Placement> Placements(const Look& look)
{
	std::vector<Placement> out = {
	    {"main.bmp", {0, 0, 275, 116}, 0, 0},    {"titlebar.bmp", {27, 0, 275, 14}, 0, 0},
	    {"titlebar.bmp", {0, 0, 9, 9}, 6, 3},    {"titlebar.bmp", {9, 0, 9, 9}, 244, 3},
	    {"titlebar.bmp", {18, 0, 9, 9}, 264, 3},
	};
	const int32_t x[5] = {0, 23, 46, 69, 92}, width[5] = {23, 23, 23, 23, 22};
	const int32_t at[5] = {16, 39, 62, 85, 108};
	for (int i = 0; i < 5; i++)
		out.push_back({"cbuttons.bmp", {x[i], look.held == i ? 18 : 0, width[i], 18}, at[i], 88});
	out.push_back({"volume.bmp", {0, 15 * look.volumeFrame, 68, 13}, 107, 57});
	if (look.volumeThumbShown)
		out.push_back({"volume.bmp",
		               {look.volumeHeld ? 0 : 15, 422, 14, look.thumbHeight},
		               look.volumeThumb,
		               58});
	out.push_back({"balance.bmp", {9, 15 * look.balanceFrame, 38, 13}, 177, 57, "volume.bmp"});
	if (look.balanceThumbShown)
		out.push_back({"balance.bmp",
		               {look.balanceHeld ? 0 : 15, 422, 14, look.thumbHeight},
		               look.balanceThumb,
		               58,
		               "volume.bmp"});
	out.push_back({"posbar.bmp", {0, 0, 248, look.posbarHeight}, 16, 72});
	if (look.positionThumbShown)
		out.push_back({"posbar.bmp", {248, 0, 29, look.posbarHeight}, look.positionThumb, 72});
	out.push_back({"playpaus.bmp", look.state, 24, 28});
	const int32_t digitX[4] = {26, 36, 48, 58};
	for (int i = 0; i < 4; i++)
		out.push_back({"nums_ex.bmp",
		               {9 * (look.digits[i] - '0'), 0, 9, look.digitHeight},
		               digitX[i],
		               26,
		               "numbers.bmp"});
	out.push_back({"shufrep.bmp", {0, look.eqShown ? 73 : 61, 23, 12}, 219, 58});
	out.push_back({"shufrep.bmp", {23, look.playlistShown ? 73 : 61, 23, 12}, 241, 58});
	return out;
}

inline uint32_t SheetPixel(const BBitmap* sheet, int32_t x, int32_t y)
{
	return Pixel(sheet, x, y) & 0xffffff;
}

// The picture the placements give at scale, 0xRRGGBB row by row: black first, then each
// placement whose sheet the skin has (its fallback otherwise), clipped to the sheet.
inline std::vector<uint32_t> Composite(WinampSkin& skin, int scale,
                                       const std::vector<Placement>& placements)
{
	const int32_t width = 275 * scale, height = 116 * scale;
	std::vector<uint32_t> picture(size_t(width) * height, 0);
	for (const Placement& placement : placements) {
		BBitmap* sheet = skin.Sheet(placement.sheet);
		if (sheet == nullptr && placement.fallback != nullptr)
			sheet = skin.Sheet(placement.fallback);
		ScaledBlit blit;
		if (!PlanDrawScaled(sheet, placement.source, placement.x, placement.y, scale, blit))
			continue;
		for (int32_t dy = 0; dy <= int32_t(blit.destination.Height()); dy++) {
			for (int32_t dx = 0; dx <= int32_t(blit.destination.Width()); dx++) {
				int32_t px = int32_t(blit.destination.left) + dx;
				int32_t py = int32_t(blit.destination.top) + dy;
				if (px < width && py < height)
					picture[size_t(py) * width + px] = SheetPixel(
					    sheet, int32_t(blit.source.left) + dx, int32_t(blit.source.top) + dy);
			}
		}
	}
	return picture;
}

// Keeps a copy of every message it is sent.
class MessageLog : public BLooper
{
public:
	MessageLog() : BLooper("message log") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// A quit request is the main window's to answer: kept like any other message.
	bool QuitRequested() override
	{
		MessageReceived(CurrentMessage());
		return false;
	}

	// Waits until count messages have arrived.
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

	std::vector<uint32> Codes()
	{
		std::vector<uint32> codes;
		for (const BMessage& message : Messages())
			codes.push_back(message.what);
		return codes;
	}

	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

	// Everything sent before the call has arrived once this returns.
	void Drain()
	{
		BMessenger(this).SendMessage('drn_');
		WaitForCode('drn_');
		std::lock_guard<std::mutex> guard(fLock);
		std::erase_if(fMessages, [](const BMessage& m) { return m.what == 'drn_'; });
	}

	bool WaitForCode(uint32 what)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, std::chrono::seconds(10), [&] {
			for (const BMessage& message : fMessages) {
				if (message.what == what)
					return true;
			}
			return false;
		});
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
};

// One SkinWindow at (100, 100) on the headless screen, drawn from a patterned skin, sending
// to a MessageLog.
class SkinWindowTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (wf::testing::Headless() == nullptr)
			wf::testing::UseHeadlessDisplay(1920, 1080);
	}

	void SetUp() override
	{
		fLog = new MessageLog();
		fLog->Run();
	}

	void TearDown() override
	{
		Close();
		if (fLog->Lock())
			fLog->Quit();
	}

	// Loads the skin and opens the window on it.
	void Open(const std::map<std::string, SheetSize>& sheets, int scale = 1, bool smooth = false,
	          BPoint at = BPoint(100, 100))
	{
		Bytes archive = PatternSkin(sheets);
		ASSERT_TRUE(fSkin.LoadFromMemory(archive.data(), archive.size()));
		fSkin.SetScale(scale, smooth);
		fWindow = new SkinWindow(at, &fSkin, BMessenger(fLog), fSkin.scale);
		fWindow->Show();
		ASSERT_TRUE(wf::testing::WaitUntilIdle(fWindow));
	}

	void Close()
	{
		if (fWindow == nullptr)
			return;
		if (fWindow->Lock())
			fWindow->Quit();
		EXPECT_TRUE(wf::testing::WaitUntilGone(fWindow));
		fWindow = nullptr;
	}

	// Loads another skin into the model while the window is shown, as skin mode does:
	// under the window's lock, then a redraw.
	void Reload(const std::map<std::string, SheetSize>& sheets, int scale, bool smooth)
	{
		Bytes archive = PatternSkin(sheets);
		ASSERT_TRUE(fWindow->Lock());
		ASSERT_TRUE(fSkin.LoadFromMemory(archive.data(), archive.size()));
		fSkin.SetScale(scale, smooth);
		fWindow->view->Invalidate();
		fWindow->Unlock();
		fWindow->ReloadSkin(fSkin.scale);
		ASSERT_TRUE(wf::testing::WaitUntilIdle(fWindow));
	}

	// Changes the view's fields under the window's lock and waits for the redraw.
	template <typename Change> void Set(Change change)
	{
		ASSERT_TRUE(fWindow->Lock());
		change(*fWindow->view);
		fWindow->view->Invalidate();
		fWindow->Unlock();
		ASSERT_TRUE(wf::testing::WaitUntilIdle(fWindow));
	}

	// The window's pixels as 0xRRGGBB.
	std::vector<uint32_t> Pixels(int32_t* width = nullptr, int32_t* height = nullptr)
	{
		int32 w = 0, h = 0;
		std::vector<uint32> pixels = wf::testing::ReadPixels(fWindow, &w, &h);
		for (uint32& pixel : pixels)
			pixel &= 0xffffff;
		if (width != nullptr)
			*width = w;
		if (height != nullptr)
			*height = h;
		return std::vector<uint32_t>(pixels.begin(), pixels.end());
	}

	// A point in units, in window coordinates.
	BPoint At(float x, float y) const { return BPoint(x * fSkin.scale, y * fSkin.scale); }

	WinampSkin fSkin;
	SkinWindow* fWindow = nullptr;
	MessageLog* fLog = nullptr;
};

} // namespace skintest
