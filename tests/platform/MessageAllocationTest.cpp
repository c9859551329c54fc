// Posting the messages the program sends most (a pointer move, a control's value) allocates
// nothing once the kit's caches are warm: not the copy, not its fields, not the queue.
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "AllocationCounter.h"

namespace {

// Counts what it handles without allocating; a waiter sleeps until the count is reached.
class CountingLooper : public BLooper
{
public:
	void MessageReceived(BMessage* message) override
	{
		if (message->GetInt32("buttons", -1) != 0) {
			BLooper::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> guard(fLock);
		fHandled++;
		fChanged.notify_all();
	}

	void WaitFor(int64 count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fChanged.wait(guard, [&] { return fHandled >= count; });
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	int64 fHandled = 0;
};

TEST(MessageAllocationTest, PostingASmallMessageAllocatesNothingOnceWarm)
{
	CountingLooper* looper = new CountingLooper;
	looper->Run();
	BMessenger messenger(looper);
	BMessage move(B_MOUSE_MOVED);
	move.AddInt64("when", 1234);
	move.AddPoint("where", BPoint(10, 20));
	move.AddPoint("screen_where", BPoint(110, 220));
	move.AddInt32("buttons", 0);
	move.AddInt32("modifiers", 0);

	const int kRound = 200;
	int64 posted = 0;
	int64 allocations = 0;
	// The first rounds warm the caches (the looper's thread keeps a few of the blocks it
	// freed for itself); the last must not need them to grow. The looper is held while a
	// round is posted, so every round has all its messages queued at once.
	for (int round = 0; round < 3; round++) {
		int64 before = wf::testing::AllocationCount();
		ASSERT_TRUE(looper->Lock());
		for (int i = 0; i < kRound; i++) {
			ASSERT_EQ(looper->PostMessage(&move), B_OK);
			ASSERT_EQ(messenger.SendMessage(&move), B_OK);
		}
		looper->Unlock();
		posted += 2 * kRound;
		looper->WaitFor(posted);
		allocations = wf::testing::AllocationCount() - before;
	}
	EXPECT_EQ(allocations, 0) << "heap blocks for " << 2 * kRound << " messages";
	looper->Lock();
	looper->Quit();
}

} // namespace
