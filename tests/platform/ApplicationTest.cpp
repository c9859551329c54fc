/*
 * Exercises BApplication's life from construction through Run to destruction. The tests that run
 * the loop give TestApp a function that ReadyToRun calls to start a second thread; that thread
 * sends messages and asks for the quit while Run holds the test's thread. The counters are read
 * only after Run has returned and the thread is joined. The last test also replaces the loop's
 * waiting and window handling with FakeDisplay.
 */
#include <Application.h>
#include <Messenger.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/ApplicationHooks.h"

namespace {

const char* kSignature = "application/x-vnd.Wrenfold-test";

class TestApp : public BApplication
{
public:
	TestApp() : BApplication(kSignature) {}

	void ReadyToRun() override
	{
		fReadyCount++;
		if (fOnReady)
			fOnReady();
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'Work')
			fWork++;
		else
			BApplication::MessageReceived(message);
	}

	bool QuitRequested() override
	{
		// Counted before the answer is known, so refused requests count as well. With fAgree false
		// the base class is not asked at all.
		fQuitAsked++;
		return fAgree.load() && BApplication::QuitRequested();
	}

	std::function<void()> fOnReady;
	std::atomic<int32> fReadyCount{0};
	std::atomic<int32> fWork{0};
	std::atomic<int32> fQuitAsked{0};
	std::atomic<bool> fAgree{true};
};

TEST(ApplicationTest, RunReturnsAfterQuitRequested)
{
	TestApp app;
	ASSERT_EQ(app.InitCheck(), B_OK);
	EXPECT_EQ(be_app, &app);
	EXPECT_STREQ(app.Signature(), kSignature);

	std::thread poster;
	app.fOnReady = [&] {
		// From another thread, as a window or a background operation would.
		poster = std::thread([] {
			// All ten are sent before the quit and from the same thread, so the loop must have
			// handled them by the time Run returns.
			for (int i = 0; i < 10; i++)
				be_app_messenger.SendMessage('Work');
			be_app->PostMessage(B_QUIT_REQUESTED);
		});
	};
	app.Run();
	poster.join();
	EXPECT_EQ(app.fReadyCount.load(), 1);
	EXPECT_EQ(app.fWork.load(), 10);
	EXPECT_EQ(app.fQuitAsked.load(), 1);
	EXPECT_FALSE(app.IsLaunching());
}

TEST(ApplicationTest, RefusedQuitKeepsRunningUntilQuit)
{
	TestApp app;
	app.fAgree = false;
	std::thread poster;
	app.fOnReady = [&] {
		poster = std::thread([&] {
			// Sending with a reply blocks until the application has answered, which fixes the
			// order of the steps. The default of true makes a reply without a result fail the
			// check.
			BMessage reply;
			be_app_messenger.SendMessage(B_QUIT_REQUESTED, &reply);
			EXPECT_FALSE(reply.GetBool("result", true));
			// Still running: the next message is handled.
			be_app_messenger.SendMessage('Work', &reply);
			// Quit ends the loop without calling QuitRequested, so fQuitAsked stays at 1.
			be_app->Quit();
		});
	};
	app.Run();
	poster.join();
	EXPECT_EQ(app.fQuitAsked.load(), 1);
	EXPECT_EQ(app.fWork.load(), 1);
}

TEST(ApplicationTest, OnlyOneApplicationAndMessengerFailsAfterIt)
{
	BMessenger old;
	{
		TestApp app;
		status_t second = B_OK;
		BApplication other("application/x-vnd.Wrenfold-other", &second);
		EXPECT_EQ(second, B_ALREADY_RUNNING);
		EXPECT_EQ(be_app, &app);
		// This copy outlives the application and must turn invalid with it.
		old = be_app_messenger;
		EXPECT_TRUE(old.IsValid());
	}
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(old.IsValid());
	EXPECT_EQ(old.SendMessage('Late'), B_BAD_PORT_ID);

	status_t bad = B_OK;
	BApplication unsigned_("no-signature", &bad);
	EXPECT_EQ(bad, B_BAD_VALUE);
}

// A display server stand-in: counts wakes, lets Run wait on it, decides about windows.
class FakeDisplay : public BPrivate::ApplicationHooks
{
public:
	void WaitForEvents(bigtime_t timeout) override
	{
		std::unique_lock<std::mutex> guard(fLock);
		fWaits++;
		// The condition tests fPending, not the notification, so a Wake that came before this wait
		// still ends it. Several wakes may be used up by one wait, while fWakes keeps the total.
		fWoken.wait(guard, [this] { return fPending > 0; });
		fPending = 0;
	}

	void Wake() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fWakes++;
		fPending++;
		fWoken.notify_all();
	}

	bool QuitAllWindows() override { return fWindowsAgree.load(); }
	int32 CountWindows() override { return 2; }
	void RunStarting() override { fStarted = true; }
	void RunEnded() override { fEnded = true; }

	std::mutex fLock;
	std::condition_variable fWoken;
	int32 fPending = 0;
	int32 fWaits = 0;
	int32 fWakes = 0;
	std::atomic<bool> fWindowsAgree{false};
	bool fStarted = false;
	bool fEnded = false;
};

TEST(ApplicationTest, RunWaitsThroughTheDisplayHooksAndAsksTheWindows)
{
	FakeDisplay display;
	BApplication::SetHooks(&display);
	TestApp app;
	EXPECT_EQ(app.CountWindows(), 2);
	std::thread poster;
	app.fOnReady = [&] {
		poster = std::thread([&] {
			BMessage reply;
			be_app_messenger.SendMessage(B_QUIT_REQUESTED, &reply);
			EXPECT_FALSE(reply.GetBool("result", true)) << "the windows said no";
			// Changed between the two requests: the first is refused by the windows, the second is
			// granted and ends Run.
			display.fWindowsAgree = true;
			be_app_messenger.SendMessage(B_QUIT_REQUESTED, &reply);
			EXPECT_TRUE(reply.GetBool("result", false));
		});
	};
	app.Run();
	poster.join();
	// The display is local to this test, so the hooks must not point to it once the test ends.
	BApplication::SetHooks(NULL);
	EXPECT_TRUE(display.fStarted);
	EXPECT_TRUE(display.fEnded);
	EXPECT_GE(display.fWakes, 2);
	EXPECT_EQ(app.fQuitAsked.load(), 2);
}

} // namespace
