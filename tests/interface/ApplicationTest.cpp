// The application and its windows: quitting asks every window, B_QUIT_ON_WINDOW_CLOSE ends
// the application, and the window list follows windows as they come and go.
#include "TestApplication.h"
#include "WindowTestSupport.h"

namespace wf::testing {
namespace {

class ApplicationTest : public ::testing::Test
{
protected:
	// Polls with a millisecond's sleep between tries, so a condition that stays false costs at
	// least ten seconds. The condition is evaluated once more for the result, so it must be cheap
	// and free of side effects.
	template <typename Condition> static bool WaitFor(Condition condition)
	{
		for (int i = 0; i < 10000 && !condition(); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		return condition();
	}

	static void SetUpTestSuite()
	{
		// The display is shared by the whole process: one that is already installed is kept.
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
	}

	ProbeWindow* Open(const char* title, uint32 flags, std::atomic<bool>* deleted)
	{
		ProbeWindow* window =
		    new ProbeWindow(BRect(10, 10, 109, 109), title, B_TITLED_WINDOW_LOOK, flags);
		// Handed over before Show, so the window knows its flag before it goes live. The flag has
		// to outlive the window.
		window->deleted = deleted;
		window->Show();
		EXPECT_TRUE(WaitUntilIdle(window));
		return window;
	}
};

TEST_F(ApplicationTest, QuitRequestedAsksEveryWindowAndStopsAtARefusal)
{
	TestApplication app;
	std::atomic<bool> firstGone{false}, secondGone{false};
	ProbeWindow* first = Open("first", 0, &firstGone);
	ProbeWindow* second = Open("second", 0, &secondGone);
	EXPECT_EQ(app.Application()->CountWindows(), 2);
	second->allowQuit = false;

	app.Application()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntilGone(first));
	EXPECT_TRUE(firstGone);
	// The refusing window keeps the application running.
	EXPECT_TRUE(WaitFor([&] { return second->quitRequests == 1; }));
	// This wait is meant to run out: the application must still be running when it does.
	EXPECT_FALSE(app.WaitUntilDone(200000));
	EXPECT_EQ(app.Application()->CountWindows(), 1);
	EXPECT_EQ(app.Application()->WindowAt(0), second);

	// A refusal holds for one request only, so the same message is sent again once the window
	// agrees.
	second->allowQuit = true;
	app.Application()->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(app.WaitUntilDone());
	EXPECT_TRUE(WaitUntilGone(second));
	EXPECT_TRUE(secondGone);
}

TEST_F(ApplicationTest, ClosingAQuitOnCloseWindowEndsTheApplication)
{
	TestApplication app;
	std::atomic<bool> mainGone{false}, otherGone{false};
	ProbeWindow* other = Open("other", 0, &otherGone);
	ProbeWindow* main = Open("main", B_QUIT_ON_WINDOW_CLOSE, &mainGone);

	// Only the flagged window is asked to close; the other one has to go because the application
	// ends.
	RequestClose(main);
	EXPECT_TRUE(app.WaitUntilDone());
	EXPECT_TRUE(WaitUntilGone(main));
	EXPECT_TRUE(WaitUntilGone(other));
	EXPECT_TRUE(mainGone && otherGone);
}

TEST_F(ApplicationTest, ClosingAnOrdinaryWindowLeavesTheApplicationRunning)
{
	TestApplication app;
	std::atomic<bool> gone{false};
	ProbeWindow* window = Open("ordinary", 0, &gone);
	RequestClose(window);
	EXPECT_TRUE(WaitUntilGone(window));
	EXPECT_FALSE(app.WaitUntilDone(200000));
	EXPECT_EQ(app.Application()->CountWindows(), 0);
}

// Like the program's application: it agrees to quit without asking its windows.
class HastyApplication : public BApplication
{
public:
	HastyApplication() : BApplication("application/x-vnd.Wrenfold-Test") {}
	// The base class version is not called, so no window gets the chance to refuse.
	bool QuitRequested() override { return true; }
};

TEST_F(ApplicationTest, WindowsLeftOpenCloseWhenTheApplicationEnds)
{
	// Declared outside the inner block because the window may set it while the application is
	// being torn down.
	std::atomic<bool> gone{false};
	ProbeWindow* window = nullptr;
	{
		TestApplication app(new HastyApplication);
		window = Open("stubborn", 0, &gone);
		window->allowQuit = false; // a window that only hides on a close request
		app.Application()->PostMessage(B_QUIT_REQUESTED);
		EXPECT_TRUE(app.WaitUntilDone());
	}
	EXPECT_TRUE(WaitUntilGone(window));
	EXPECT_TRUE(gone);
}

} // namespace
} // namespace wf::testing
