// A looper for tests: records what it receives and lets the test wait for it.
#ifndef WF_TESTS_RECORDING_LOOPER_H
#define WF_TESTS_RECORDING_LOOPER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <Looper.h>

#include "app/LooperPort.h"

#include <functional>

class RecordingLooper : public BLooper
{
public:
	struct Entry
	{
		uint32 what;
		int32 sender;
		int32 index;
	};

	explicit RecordingLooper(std::atomic<bool>* deleted = nullptr, const char* name = "recorder")
	    : BLooper(name), fDeleted(deleted)
	{
	}

	~RecordingLooper() override
	{
		if (fDeleted != nullptr)
			fDeleted->store(true);
	}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fEntries.push_back(
		    {message->what, message->GetInt32("sender", 0), message->GetInt32("index", -1)});
		fChanged.notify_all();
	}

	bool QuitRequested() override { return fAgreeToQuit.load(); }

	void MessageDispatched() override { fDispatched++; }

	// Waits (up to a generous minute) until count messages were received.
	bool WaitForCount(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, std::chrono::seconds(60),
		                         [&] { return fEntries.size() >= count; });
	}

	// Takes the next message as the looper's own loop would (for a looper that is not run).
	BMessage* Next(bigtime_t timeout) { return _Port()->Pop(timeout); }

	// Threads blocked waiting for this looper's lock.
	int32 LockWaiters() { return _Port()->CountLockWaiters(); }

	std::vector<Entry> Entries()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fEntries;
	}

	size_t Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fEntries.size();
	}

	std::atomic<bool> fAgreeToQuit{true};
	std::atomic<int32> fDispatched{0};

private:
	std::atomic<bool>* fDeleted;
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<Entry> fEntries;
};

// Waits for a condition with a generous bound; true when it came.
inline bool WaitUntil(const std::function<bool()>& condition)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		snooze(1000);
	}
	return true;
}

inline bool WaitForFlag(const std::atomic<bool>& flag)
{
	return WaitUntil([&flag] { return flag.load(); });
}

#endif
