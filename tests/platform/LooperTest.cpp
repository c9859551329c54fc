/*
 * Exercises loopers, handlers and messengers through a RecordingLooper, which keeps an entry for
 * what falls through to it. Each test allocates its looper with new and gives it up through Quit
 * or an agreed B_QUIT_REQUESTED, so none deletes a looper itself. Once Run is called, messages are
 * handled on the looper's own thread, so the tests wait for a count, a reply or a flag before they
 * check results. A running looper is locked before Quit is called on it.
 */
#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "RecordingLooper.h"

namespace {

TEST(LooperTest, MessagesFromOneThreadArriveInOrder)
{
	std::atomic<bool> deleted{false};
	RecordingLooper* looper = new RecordingLooper(&deleted);
	looper->Run();
	const int kCount = 2000;
	for (int i = 0; i < kCount; i++) {
		BMessage message('Ordr');
		message.AddInt32("index", i);
		ASSERT_EQ(looper->PostMessage(&message), B_OK);
	}
	// The snapshot is taken once all 2000 messages are recorded; an earlier one could be shorter,
	// and entries[i] would then read past its end.
	ASSERT_TRUE(looper->WaitForCount(kCount));
	std::vector<RecordingLooper::Entry> entries = looper->Entries();
	for (int i = 0; i < kCount; i++)
		ASSERT_EQ(entries[i].index, i);
	// Holding the lock means the last dispatch is over: the hook ran after every message.
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->fDispatched.load(), kCount);
	looper->Quit();
	// Read with no wait, which holds Quit to returning only after the looper has been destroyed.
	EXPECT_TRUE(deleted.load());
}

TEST(LooperTest, EachSenderKeepsItsOrderAmongSeveral)
{
	RecordingLooper* looper = new RecordingLooper();
	looper->Run();
	BMessenger messenger(NULL, looper);
	const int kThreads = 4;
	const int kEach = 500;
	std::vector<std::thread> senders;
	for (int t = 0; t < kThreads; t++) {
		// t is captured by value because the loop goes on changing it; the rest, by reference,
		// outlives the threads, which are joined below.
		senders.emplace_back([&, t] {
			for (int i = 0; i < kEach; i++) {
				BMessage message('Mult');
				message.AddInt32("sender", t);
				message.AddInt32("index", i);
				messenger.SendMessage(&message);
			}
		});
	}
	for (std::thread& sender : senders)
		sender.join();
	ASSERT_TRUE(looper->WaitForCount(kThreads * kEach));
	// next[s] is the index due from sender s, so senders may interleave freely. The entries (0,0),
	// (2,0), (0,1) pass and leave {2,0,1,0}.
	std::vector<int32> next(kThreads, 0);
	for (const RecordingLooper::Entry& entry : looper->Entries()) {
		ASSERT_EQ(entry.index, next[entry.sender]);
		next[entry.sender]++;
	}
	looper->Lock();
	looper->Quit();
}

TEST(LooperTest, LockIsRecursivePerThreadAndTimesOutForOthers)
{
	RecordingLooper* looper = new RecordingLooper();
	looper->Run();

	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->CountLocks(), 2);
	EXPECT_EQ(looper->LockingThread(), find_thread(NULL));

	status_t other = B_OK;
	// The timeout is in microseconds, so 20 ms here. Joining at once makes other readable without
	// further locking.
	std::thread([&] { other = looper->LockWithTimeout(20000); }).join();
	EXPECT_EQ(other, B_TIMED_OUT);

	looper->Unlock();
	std::thread([&] { other = looper->LockWithTimeout(20000); }).join();
	EXPECT_EQ(other, B_TIMED_OUT) << "one Unlock of two must keep the lock";

	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	std::thread([&] {
		// The lock is free now, so the 10 seconds are a ceiling for a slow machine and not a
		// delay.
		other = looper->LockWithTimeout(10000000);
		EXPECT_TRUE(looper->IsLocked());
		looper->Unlock();
	}).join();
	EXPECT_EQ(other, B_OK);

	looper->Lock();
	looper->Quit();
}

TEST(LooperTest, WaitingForTheLockOfALooperThatQuitsFails)
{
	std::atomic<bool> deleted{false};
	RecordingLooper* looper = new RecordingLooper(&deleted);
	looper->Run();
	BMessenger messenger(NULL, looper);
	BHandler* handler = new BHandler("member");
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(handler);

	// Starts as true, so the false expected below can only come from LockTarget.
	std::atomic<bool> lockedTarget{true};
	std::thread waiter([&] { lockedTarget = messenger.LockTarget(); });
	// Quit must find the waiter already blocked. Without this wait the looper might be gone before
	// LockTarget began, which is the separate case checked at the end.
	ASSERT_TRUE(WaitUntil([looper] { return looper->LockWaiters() == 1; }));
	// The handler goes with the looper; delete it first, as its owner would.
	looper->RemoveHandler(handler);
	delete handler;
	looper->Quit();
	waiter.join();
	EXPECT_TRUE(deleted.load());
	EXPECT_FALSE(lockedTarget.load());
	EXPECT_FALSE(messenger.LockTarget());
	EXPECT_EQ(messenger.LockTargetWithTimeout(1000), B_BAD_PORT_ID);
}

TEST(LooperTest, HandlersReceiveTheirMessagesAndPassOnTheRest)
{
	// Counts messages whose code is fAccepted and hands the others to BHandler, which forwards
	// them to the next handler. The count is atomic because the looper's thread raises it while
	// the test's thread reads it.
	struct Counting : BHandler
	{
		Counting(const char* name, uint32 accepted) : BHandler(name), fAccepted(accepted) {}
		void MessageReceived(BMessage* message) override
		{
			if (message->what == fAccepted)
				fCount++;
			else
				BHandler::MessageReceived(message);
		}
		uint32 fAccepted;
		std::atomic<int32> fCount{0};
	};

	RecordingLooper* looper = new RecordingLooper();
	Counting* first = new Counting("first", 'Frst');
	Counting* second = new Counting("second", 'Scnd');
	looper->AddHandler(first);
	looper->AddHandler(second);
	// A chain links handlers of the same looper, so both are added before they are linked.
	first->SetNextHandler(second);
	second->SetNextHandler(looper);
	// The looper is itself a handler and holds index 0, hence 3 and not 2.
	EXPECT_EQ(looper->CountHandlers(), 3);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(first->Looper(), looper);
	looper->Run();

	BMessenger toFirst(first);
	toFirst.SendMessage('Frst');
	toFirst.SendMessage('Scnd'); // passed on to second
	toFirst.SendMessage('Last'); // passed on twice, ends at the looper
	looper->PostMessage('Scnd', second);
	ASSERT_TRUE(looper->WaitForCount(1));
	// Synchronise: a round trip after the posts means they were handled.
	BMessage reply;
	BMessenger(looper).SendMessage('Sync', &reply);

	EXPECT_EQ(first->fCount.load(), 1);
	// One came through first, the other was posted directly to second.
	EXPECT_EQ(second->fCount.load(), 2);
	std::vector<RecordingLooper::Entry> entries = looper->Entries();
	// 'Last' and 'Sync' only: the handlers consumed the others.
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0].what, (uint32)'Last');

	// Posting to a handler of another looper is refused.
	BHandler stranger("stranger");
	EXPECT_EQ(looper->PostMessage('Frst', &stranger), B_MISMATCHED_VALUES);

	looper->Lock();
	looper->RemoveHandler(first);
	looper->RemoveHandler(second);
	delete first;
	delete second;
	looper->Quit();
}

TEST(LooperTest, QuitRequestedDecides)
{
	std::atomic<bool> deleted{false};
	RecordingLooper* looper = new RecordingLooper(&deleted);
	looper->Run();
	BMessenger messenger(NULL, looper);

	looper->fAgreeToQuit = false;
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_REPLY);
	// The default is the opposite of the expected value, so a reply without the field fails too.
	EXPECT_FALSE(reply.GetBool("result", true));
	EXPECT_TRUE(messenger.IsValid());

	looper->fAgreeToQuit = true;
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_TRUE(reply.GetBool("result", false));
	// The looper deletes itself once its thread has left the loop.
	ASSERT_TRUE(WaitForFlag(deleted));
	EXPECT_FALSE(messenger.IsValid());
}

TEST(LooperTest, LooperThatNeverRanIsDeletedByQuit)
{
	std::atomic<bool> deleted{false};
	RecordingLooper* looper = new RecordingLooper(&deleted);
	EXPECT_EQ(looper->PostMessage('Wait'), B_OK); // queued, never handled
	looper->Quit();
	EXPECT_TRUE(deleted.load());
}

TEST(LooperTest, HandlerLockLooper)
{
	RecordingLooper* looper = new RecordingLooper();
	BHandler* handler = new BHandler("member");
	looper->AddHandler(handler);
	looper->Run();

	ASSERT_TRUE(handler->LockLooper());
	EXPECT_TRUE(looper->IsLocked());
	status_t other = B_OK;
	std::thread([&] { other = handler->LockLooperWithTimeout(10000); }).join();
	EXPECT_EQ(other, B_TIMED_OUT);
	handler->UnlockLooper();

	// A handler that belongs to no looper has nothing to lock.
	BHandler loose("loose");
	EXPECT_FALSE(loose.LockLooper());

	looper->Lock();
	delete handler; // leaves the looper on its own
	// The one left is the looper itself.
	EXPECT_EQ(looper->CountHandlers(), 1);
	looper->Quit();
}

} // namespace
