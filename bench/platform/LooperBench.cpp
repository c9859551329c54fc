// Messages between two threads: a BLooper against its peer, a plain mutex-and-condition
// queue of heap objects between the same two threads. Compare the two in one run: the end
// of the run prints each looper figure as a ratio of the peer's.
//
// The messages are the two the program sends most: one small field (a control's value), and
// the five fields of a pointer move. "allocs_per_msg" counts the heap blocks that posting and
// handling took per message (operator new of the whole process, both threads).
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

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

// The message of each benchmark: 0 a control's value, 1 a pointer move as the display server
// posts it.
BMessage MakeMessage(int64 kind)
{
	BMessage message(kWork);
	if (kind == 0) {
		message.AddInt32("value", 7);
	} else {
		message.AddInt64("when", 123456789);
		message.AddPoint("where", BPoint(120, 40));
		message.AddPoint("screen_where", BPoint(920, 440));
		message.AddInt32("buttons", 0);
		message.AddInt32("modifiers", 0);
	}
	return message;
}

void CountAllocations(benchmark::State& state, int64 before, int64 messages)
{
	state.counters["allocs_per_msg"] =
	    double(wf::testing::AllocationCount() - before) / double(messages);
}

// One way: the benchmark thread posts, the looper's thread handles.
void BM_LooperThroughput(benchmark::State& state)
{
	CountingLooper* looper = new CountingLooper();
	looper->Run();
	BMessage message = MakeMessage(state.range(0));
	int64 posted = 0;
	int64 allocations = wf::testing::AllocationCount();
	for (auto _ : state) {
		// A batch posted and handled: the time includes the looper's side.
		for (int i = 0; i < kBatch; i++)
			looper->PostMessage(&message);
		posted += kBatch;
		looper->WaitFor(posted);
	}
	CountAllocations(state, allocations, posted);
	state.SetItemsProcessed(posted);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_LooperThroughput)->Arg(0)->Arg(1)->UseRealTime();

void BM_PeerQueueThroughput(benchmark::State& state)
{
	PeerQueue queue;
	int64 posted = 0;
	int64 allocations = wf::testing::AllocationCount();
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++)
			queue.Post(7);
		posted += kBatch;
		queue.WaitFor(posted);
	}
	CountAllocations(state, allocations, posted);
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

// Prints what it is given, and remembers each benchmark's rate (the median of the
// repetitions, or the one run) for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs) {
			auto rate = run.counters.find("items_per_second");
			bool one = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
			bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			if (rate != run.counters.end() && (one || median))
				fRates[run.run_name.str()] = rate->second;
		}
	}

	void PrintRatios() const
	{
		const char* pairs[][2] = {
		    {"BM_LooperThroughput/0/real_time", "BM_PeerQueueThroughput/real_time"},
		    {"BM_LooperThroughput/1/real_time", "BM_PeerQueueThroughput/real_time"},
		    {"BM_LooperLatency/real_time", "BM_PeerQueueLatency/real_time"},
		};
		for (const auto& pair : pairs) {
			auto ours = fRates.find(pair[0]);
			auto peer = fRates.find(pair[1]);
			if (ours == fRates.end() || peer == fRates.end() || peer->second <= 0)
				continue;
			printf("%-36s %8.0f k/s  against %-34s %8.0f k/s  ratio %.2f\n", pair[0],
			       ours->second / 1000, pair[1], peer->second / 1000, ours->second / peer->second);
		}
	}

private:
	std::map<std::string, double> fRates;
};

} // namespace

int main(int argc, char** argv)
{
	// On a shared machine the load changes from second to second: by default the looper and
	// its peer run in turn, several times, and the ratios take the medians.
	std::vector<char*> args(argv, argv + argc);
	char repetitions[] = "--benchmark_repetitions=7";
	char interleaving[] = "--benchmark_enable_random_interleaving=true";
	if (argc == 1) {
		args.push_back(repetitions);
		args.push_back(interleaving);
	}
	argc = (int)args.size();
	argv = args.data();
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.PrintRatios();
	benchmark::Shutdown();
	return 0;
}
