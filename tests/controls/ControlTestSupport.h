// What the control tests share: a headless screen, a window that records the messages its
// controls send it, and pixel helpers.
#ifndef WF_TESTS_CONTROL_TEST_SUPPORT_H
#define WF_TESTS_CONTROL_TEST_SUPPORT_H

#include <AppDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "WindowTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace wf::testing {

constexpr uint32 Rgb(uint8 r, uint8 g, uint8 b)
{
	return ((uint32)r << 16) | ((uint32)g << 8) | b;
}

inline uint32 Rgb(rgb_color c)
{
	return Rgb(c.red, c.green, c.blue);
}

// Keeps a copy of every message that is not the kit's own.
class RecordingWindow : public BWindow
{
public:
	RecordingWindow(BRect frame, uint32 flags)
	    : BWindow(frame, "controls", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, flags)
	{
	}

	~RecordingWindow() override
	{
		if (deleted != nullptr)
			*deleted = true;
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_QUIT_REQUESTED) {
			BWindow::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fMessages.push_back(*message);
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fMessages;
	}

	void Clear()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fMessages.clear();
	}

	std::atomic<bool>* deleted = nullptr;

private:
	std::mutex fLock;
	std::vector<BMessage> fMessages;
};

class ControlTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
	}

	RecordingWindow* MakeWindow(BRect frame = BRect(100, 100, 419, 339), uint32 flags = 0)
	{
		fWindow = new RecordingWindow(frame, flags);
		fDeleted = false;
		fWindow->deleted = &fDeleted;
		return fWindow;
	}

	void Start()
	{
		fWindow->Show();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	void TearDown() override
	{
		if (fWindow != nullptr && !fDeleted && fWindow->Lock())
			fWindow->Quit();
		if (fWindow != nullptr) {
			EXPECT_TRUE(WaitUntilGone(fWindow) && fDeleted);
		}
		fWindow = nullptr;
	}

	// The codes the window has received, once it has handled what the input caused.
	std::vector<uint32> Codes()
	{
		WaitUntilIdle(fWindow);
		std::vector<uint32> codes;
		for (const BMessage& message : fWindow->Messages())
			codes.push_back(message.what);
		return codes;
	}

	std::vector<BMessage> Messages()
	{
		WaitUntilIdle(fWindow);
		return fWindow->Messages();
	}

	// Runs f with the window locked, for touching views from the test thread.
	template <typename F> void Locked(F f)
	{
		ASSERT_TRUE(fWindow->Lock());
		f();
		fWindow->Unlock();
		WaitUntilIdle(fWindow);
	}

	std::vector<uint32> Pixels(int32* width = nullptr, int32* height = nullptr)
	{
		int32 w = 0, h = 0;
		std::vector<uint32> pixels = ReadPixels(fWindow, &w, &h);
		for (uint32& p : pixels)
			p &= 0x00ffffffu;
		if (width != nullptr)
			*width = w;
		if (height != nullptr)
			*height = h;
		return pixels;
	}

	uint32 PixelAt(int32 x, int32 y)
	{
		int32 w = 0, h = 0;
		std::vector<uint32> pixels = Pixels(&w, &h);
		if (x < 0 || y < 0 || x >= w || y >= h)
			return 0xdeadbeef;
		return pixels[(size_t)y * w + x];
	}

	// How many pixels of a window rectangle have the colour.
	int32 CountColour(BRect rect, uint32 colour)
	{
		int32 w = 0, h = 0;
		std::vector<uint32> pixels = Pixels(&w, &h);
		int32 count = 0;
		for (int32 y = (int32)rect.top; y <= (int32)rect.bottom && y < h; y++)
			for (int32 x = (int32)rect.left; x <= (int32)rect.right && x < w; x++)
				count += pixels[(size_t)y * w + x] == colour;
		return count;
	}

	// Pixels of a window rectangle, for comparing two renderings.
	std::vector<uint32> Area(BRect rect)
	{
		int32 w = 0, h = 0;
		std::vector<uint32> pixels = Pixels(&w, &h);
		std::vector<uint32> area;
		for (int32 y = (int32)rect.top; y <= (int32)rect.bottom && y < h; y++)
			for (int32 x = (int32)rect.left; x <= (int32)rect.right && x < w; x++)
				area.push_back(pixels[(size_t)y * w + x]);
		return area;
	}

	RecordingWindow* fWindow = nullptr;
	std::atomic<bool> fDeleted{false};
};

} // namespace wf::testing

#endif
