#include <Looper.h>
#include <MessageRunner.h>
#include <Messenger.h>

#include <atomic>

#include <gtest/gtest.h>

#include "RecordingLooper.h"

namespace {

const uint32 kTick = 'Tick';
const uint32 kMarker = 'Mark';

class MessageRunnerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		fLooper = new RecordingLooper(&fDeleted);
		fLooper->Run();
		fTarget = BMessenger(fLooper);
	}

	void TearDown() override
	{
		if (!fDeleted.load() && fLooper->Lock())
			fLooper->Quit();
	}

	size_t CountOf(uint32 what)
	{
		size_t count = 0;
		for (const RecordingLooper::Entry& entry : fLooper->Entries())
			count += entry.what == what;
		return count;
	}

	// Everything sent before this call is handled when it returns (the queue is FIFO). It
	// waits for the marker itself: ticks sent before it may still be queued ahead of it.
	void Drain()
	{
		const size_t before = CountOf(kMarker);
		fTarget.SendMessage(kMarker);
		ASSERT_TRUE(WaitUntil([&] { return CountOf(kMarker) > before; }));
	}

	std::atomic<bool> fDeleted{false};
	RecordingLooper* fLooper = nullptr;
	BMessenger fTarget;
};

TEST_F(MessageRunnerTest, SendsCountTimesThenStops)
{
	BMessage tick(kTick);
	BMessageRunner runner(fTarget, &tick, 5000, 3);
	ASSERT_EQ(runner.InitCheck(), B_OK);
	ASSERT_TRUE(fLooper->WaitForCount(3));
	// Give a finished runner every chance to send a fourth one.
	snooze(50000);
	Drain();
	EXPECT_EQ(CountOf(kTick), 3u);
	bigtime_t interval;
	int32 count;
	EXPECT_EQ(runner.GetInfo(&interval, &count), B_BAD_VALUE);
}

TEST_F(MessageRunnerTest, KeepsItsIntervalAsALowerBound)
{
	const bigtime_t kInterval = 10000;
	const int kTicks = 10;
	BMessage tick(kTick);
	bigtime_t start = system_time();
	BMessageRunner runner(fTarget, &tick, kInterval, kTicks);
	ASSERT_TRUE(fLooper->WaitForCount(kTicks));
	bigtime_t elapsed = system_time() - start;
	// Never early; generous about lateness on a busy machine.
	EXPECT_GE(elapsed, kTicks * kInterval);
	EXPECT_LT(elapsed, 100 * kTicks * kInterval);

	bigtime_t interval = 0;
	int32 count = 0;
	EXPECT_EQ(runner.GetInfo(&interval, &count), B_BAD_VALUE);
}

TEST_F(MessageRunnerTest, NothingArrivesAfterTheDestructorReturns)
{
	BMessage tick(kTick);
	auto* runner = new BMessageRunner(fTarget, &tick, 1000, -1);
	ASSERT_EQ(runner->InitCheck(), B_OK);
	bigtime_t interval = 0;
	int32 count = 0;
	EXPECT_EQ(runner->GetInfo(&interval, &count), B_OK);
	EXPECT_EQ(interval, 1000);
	EXPECT_EQ(count, -1);
	ASSERT_TRUE(fLooper->WaitForCount(3));
	delete runner;
	Drain();
	size_t afterDelete = fLooper->Count();
	snooze(30000);
	Drain();
	// Only the second marker came after the first.
	EXPECT_EQ(fLooper->Count(), afterDelete + 1);
}

TEST_F(MessageRunnerTest, AMessageSentBeforeTheDestructorIsStillDelivered)
{
	BMessage tick(kTick);
	tick.AddInt32("index", 7);
	ASSERT_TRUE(fLooper->Lock());
	auto* runner = new BMessageRunner(fTarget, &tick, 1000, 5);
	// The looper took the first tick (or, late, the first few) and waits for its lock.
	while (fLooper->LockWaiters() == 0)
		snooze(1000);
	delete runner;
	fLooper->Unlock();
	Drain();
	size_t ticks = CountOf(kTick);
	EXPECT_GE(ticks, 1u);
	EXPECT_LE(ticks, 5u);
	for (const RecordingLooper::Entry& entry : fLooper->Entries()) {
		if (entry.what == kTick) {
			EXPECT_EQ(entry.index, 7);
		}
	}
}

TEST_F(MessageRunnerTest, ALooperThatWasBusyGetsTheTicksItMissedAtOnce)
{
	// A looper that does not run yet takes no message, as one busy with a long one.
	auto* busy = new RecordingLooper;
	const bigtime_t kInterval = 2000;
	BMessage tick(kTick);
	bigtime_t start = system_time();
	BMessageRunner runner(BMessenger(busy), &tick, kInterval, -1);
	snooze(20 * kInterval);
	int64 due = (system_time() - start) / kInterval;
	int64 queued = 0;
	while (BMessage* message = busy->Next(0)) {
		queued++;
		delete message;
	}
	EXPECT_GE(queued, due);
	busy->Quit();
}

TEST_F(MessageRunnerTest, TargetThatQuitsDoesNotHurtTheRunner)
{
	BMessage tick(kTick);
	BMessageRunner runner(fTarget, &tick, 1000, -1);
	ASSERT_TRUE(fLooper->WaitForCount(1));
	fLooper->Lock();
	fLooper->Quit();
	ASSERT_TRUE(fDeleted.load());
	snooze(10000); // the runner keeps firing at a target that is gone
	EXPECT_EQ(runner.SetCount(2), B_OK);
}

TEST_F(MessageRunnerTest, RefusesUnusableArguments)
{
	BMessage tick(kTick);
	struct Case
	{
		const char* label;
		BMessenger target;
		const BMessage* message;
		bigtime_t interval;
		int32 count;
	};
	const Case cases[] = {
	    {"no target", BMessenger(), &tick, 1000, -1}, {"no message", fTarget, NULL, 1000, -1},
	    {"zero interval", fTarget, &tick, 0, -1},     {"negative interval", fTarget, &tick, -5, -1},
	    {"zero count", fTarget, &tick, 1000, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		BMessageRunner runner(c.target, c.message, c.interval, c.count);
		EXPECT_NE(runner.InitCheck(), B_OK);
		EXPECT_NE(runner.SetInterval(1000), B_OK);
	}
}

} // namespace
