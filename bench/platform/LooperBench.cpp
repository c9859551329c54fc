// Messages between two threads: a BLooper against its peer, a plain mutex-and-condition
// queue of heap objects between the same two threads. Compare the two in one run.
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

const uint32 kWork = 'Work';
const int kBatch = 1000;

// Counts what it handles; a waiter sleeps until the count reaches a goal.
class CountingLooper : public BLooper
{
public:
	CountingLooper() : BLooper("bench") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kWork) {
			BLooper::MessageReceived(message);
			return;
		}
		int64 handled = ++fHandled;
		if (handled >= fGoal.load()) {
			std::lock_guard<std::mutex> guard(fLock);
			fReached.notify_all();
		}
	}

	void WaitFor(int64 goal)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fGoal = goal;
		fReached.wait(guard, [&] { return fHandled.load() >= goal; });
		fGoal = INT64_MAX; // no wake-ups wanted until the next wait
	}

	std::atomic<int64> fHandled{0};
	std::atomic<int64> fGoal{INT64_MAX};
	std::mutex fLock;
	std::condition_variable fReached;
};

// The peer: what a hand-written queue between two threads costs.
class PeerQueue
{
public:
	struct Item
	{
		uint32 what;
		int32 value;
	};

	PeerQueue()
	{
		fThread = std::thread([this] { _Loop(); });
	}

	~PeerQueue()
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fStop = true;
		}
		fChanged.notify_all();
		fThread.join();
	}

	void Post(int32 value)
	{
		auto item = std::make_unique<Item>(Item{kWork, value});
		{
			std::lock_guard<std::mutex> guard(fLock);
			fQueue.push_back(std::move(item));
		}
		fChanged.notify_one();
	}

	void WaitFor(int64 goal)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fReached.wait(guard, [&] { return fHandled >= goal; });
	}

private:
	void _Loop()
	{
		std::unique_lock<std::mutex> guard(fLock);
		while (true) {
			fChanged.wait(guard, [&] { return fStop || !fQueue.empty(); });
			if (fStop)
				return;
			std::unique_ptr<Item> item = std::move(fQueue.front());
			fQueue.pop_front();
			guard.unlock();
			benchmark::DoNotOptimize(item->value);
			item.reset();
			guard.lock();
			fHandled++;
			fReached.notify_all();
		}
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	std::condition_variable fReached;
	std::deque<std::unique_ptr<Item>> fQueue;
	int64 fHandled = 0;
	bool fStop = false;
	std::thread fThread;
};

// One way: the benchmark thread posts, the looper's thread handles.
void BM_LooperThroughput(benchmark::State& state)
{
	CountingLooper* looper = new CountingLooper();
	looper->Run();
	BMessage message(kWork);
	message.AddInt32("value", 7);
	int64 posted = 0;
	for (auto _ : state) {
		// A batch posted and handled: the time includes the looper's side.
		for (int i = 0; i < kBatch; i++)
			looper->PostMessage(&message);
		posted += kBatch;
		looper->WaitFor(posted);
	}
	state.SetItemsProcessed(posted);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_LooperThroughput)->UseRealTime();

void BM_PeerQueueThroughput(benchmark::State& state)
{
	PeerQueue queue;
	int64 posted = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++)
			queue.Post(7);
		posted += kBatch;
		queue.WaitFor(posted);
	}
	state.SetItemsProcessed(posted);
}
BENCHMARK(BM_PeerQueueThroughput)->UseRealTime();

// Post to handle and back: one message in flight at a time.
void BM_LooperLatency(benchmark::State& state)
{
	CountingLooper* looper = new CountingLooper();
	looper->Run();
	BMessenger messenger(looper);
	BMessage message(kWork);
	int64 posted = 0;
	for (auto _ : state) {
		messenger.SendMessage(&message);
		looper->WaitFor(++posted);
	}
	state.SetItemsProcessed(posted);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_LooperLatency)->UseRealTime();

void BM_PeerQueueLatency(benchmark::State& state)
{
	PeerQueue queue;
	int64 posted = 0;
	for (auto _ : state) {
		queue.Post(7);
		queue.WaitFor(++posted);
	}
	state.SetItemsProcessed(posted);
}
BENCHMARK(BM_PeerQueueLatency)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
