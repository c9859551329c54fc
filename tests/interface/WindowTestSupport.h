// Small builders shared by the window tests: a headless screen for the whole test program, a
// window that the fixture owns and quits, and views that record what reaches them.
#ifndef WF_TESTS_WINDOW_TEST_SUPPORT_H
#define WF_TESTS_WINDOW_TEST_SUPPORT_H

#include <AppDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "WindowTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace wf::testing {

// 0xAARRGGBB of an opaque colour, as ReadPixels returns it.
constexpr uint32 Argb(uint8 r, uint8 g, uint8 b)
{
	return 0xff000000u | ((uint32)r << 16) | ((uint32)g << 8) | b;
}

// Keeps only red, green and blue: window buffers carry an alpha byte nobody shows.
inline uint32 Rgb(uint32 pixel)
{
	return pixel & 0x00ffffffu;
}

// A view whose Draw runs a given function; records input.
class ProbeView : public BView
{
public:
	struct Event
	{
		uint32 what;
		BPoint where;
		uint32 transit;
		int32 clicks;
		std::string bytes;
		uint32 modifiers;
	};

	ProbeView(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT_TOP,
	          uint32 flags = B_WILL_DRAW)
	    : BView(frame, name, resizingMode, flags)
	{
	}

	std::function<void(BView*)> draw;
	std::function<void(BView*, BPoint)> onMouseDown;
	std::function<void(BView*, BPoint)> onMouseMoved;
	std::vector<Event> events;
	std::vector<BPoint> mouseAtMove; // GetMouse during each MouseMoved
	uint32 buttonsAtDown = 0;        // GetMouse's buttons during the last MouseDown
	int32 draws = 0;
	int32 resized = 0;
	int32 moved = 0;

	void Draw(BRect) override
	{
		draws++;
		if (draw)
			draw(this);
	}

	void MouseDown(BPoint where) override
	{
		int32 clicks = 0;
		if (Window()->CurrentMessage() != nullptr)
			Window()->CurrentMessage()->FindInt32("clicks", &clicks);
		events.push_back({B_MOUSE_DOWN, where, 0, clicks, "", 0});
		BPoint at;
		GetMouse(&at, &buttonsAtDown, false);
		if (onMouseDown)
			onMouseDown(this, where);
	}

	void MouseUp(BPoint where) override { events.push_back({B_MOUSE_UP, where, 0, 0, "", 0}); }

	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		events.push_back({B_MOUSE_MOVED, where, transit, 0, "", 0});
		BPoint at;
		uint32 buttons;
		GetMouse(&at, &buttons, false);
		mouseAtMove.push_back(at);
		if (onMouseMoved)
			onMouseMoved(this, where);
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		int32 modifiers = 0;
		if (Window()->CurrentMessage() != nullptr)
			Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
		events.push_back(
		    {B_KEY_DOWN, BPoint(), 0, 0, std::string(bytes, numBytes), (uint32)modifiers});
		BView::KeyDown(bytes, numBytes);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_MOUSE_WHEEL_CHANGED) {
			float dy = 0;
			message->FindFloat("be:wheel_delta_y", &dy);
			events.push_back({B_MOUSE_WHEEL_CHANGED, BPoint(0, dy), 0, 0, "", 0});
			return;
		}
		events.push_back({message->what, BPoint(), 0, 0, "", 0});
		BView::MessageReceived(message);
	}

	void FrameResized(float, float) override { resized++; }
	void FrameMoved(BPoint) override { moved++; }
};

// A window whose QuitRequested answer the test chooses and whose end it can see.
class ProbeWindow : public BWindow
{
public:
	ProbeWindow(BRect frame, const char* title, window_look look = B_TITLED_WINDOW_LOOK,
	            uint32 flags = 0)
	    : BWindow(frame, title, look, B_NORMAL_WINDOW_FEEL, flags)
	{
	}

	~ProbeWindow() override
	{
		if (deleted != nullptr)
			*deleted = true;
	}

	bool QuitRequested() override
	{
		quitRequests++;
		return allowQuit;
	}

	std::atomic<int> quitRequests{0};
	std::atomic<bool> allowQuit{true};
	std::atomic<bool>* deleted = nullptr;
};

// Each test gets a window of its own on the headless screen; TearDown quits it.
class WindowTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
	}

	// Builds the window (not shown); add views, then Start().
	ProbeWindow* MakeWindow(BRect frame = BRect(100, 100, 299, 199),
	                        window_look look = B_TITLED_WINDOW_LOOK, uint32 flags = 0)
	{
		fWindow = new ProbeWindow(frame, "test window", look, flags);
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
		if (fWindow != nullptr && !fDeleted) {
			fWindow->allowQuit = true;
			if (fWindow->Lock())
				fWindow->Quit();
		}
		EXPECT_TRUE(WaitUntilDeleted());
		fWindow = nullptr;
	}

	// The window deletes itself on its own thread once it quits.
	bool WaitUntilDeleted()
	{
		if (fWindow == nullptr)
			return true;
		return WaitUntilGone(fWindow) && fDeleted;
	}

	uint32 PixelAt(int32 x, int32 y)
	{
		int32 width = 0, height = 0;
		std::vector<uint32> pixels = ReadPixels(fWindow, &width, &height);
		if (x < 0 || y < 0 || x >= width || y >= height)
			return 0xdeadbeef;
		return Rgb(pixels[(size_t)y * width + x]);
	}

	ProbeWindow* fWindow = nullptr;
	std::atomic<bool> fDeleted{false};
};

} // namespace wf::testing

#endif
