/*
 * Provides clocks, sleeping and threads on top of POSIX and std::thread. spawn_thread only files a
 * record; resume_thread or wait_for_thread starts it through StartRecord, and RunThread then runs
 * the function and leaves its result in the record. wait_for_thread collects that result and
 * removes the record. sThreadsLock guards the map, each record's lock guards its state, and no
 * function here holds both at once.
 */
#include <OS.h>

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "KitThreads.h"
#include "TestClock.h"

namespace {

// Shared by the map and the running thread, so it lasts until both let go. lock guards started,
// done and exitValue; ended is signalled once done is true.
struct ThreadRecord
{
	thread_id id;
	thread_func function;
	void* data;
	std::string name;
	std::mutex lock;
	std::condition_variable ended;
	bool started = false;
	bool done = false;
	status_t exitValue = B_OK;
};

// Never destroyed: a detached thread (a looper that quit itself) may still forget itself
// while the process's static objects are being torn down.
std::mutex& sThreadsLock = *new std::mutex;
std::map<thread_id, std::shared_ptr<ThreadRecord>>& sThreads =
    *new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
std::atomic<thread_id> sNextThreadID{1};
// Negative while the clock runs; tests stop it to place events exactly.
std::atomic<bigtime_t> sStoppedTime{-1};
thread_local thread_id tCurrentThread = 0;

// The returned pointer keeps the record alive even if another thread erases it from the map.
std::shared_ptr<ThreadRecord> FindRecord(thread_id thread)
{
	std::lock_guard<std::mutex> guard(sThreadsLock);
	auto it = sThreads.find(thread);
	return it == sThreads.end() ? nullptr : it->second;
}

void RunThread(std::shared_ptr<ThreadRecord> record)
{
	tCurrentThread = record->id;
	// Linux takes at most 15 characters and a null; a longer name would be refused, not cut.
	pthread_setname_np(pthread_self(), record->name.substr(0, 15).c_str());
	status_t result = record->function(record->data);
	std::lock_guard<std::mutex> guard(record->lock);
	record->exitValue = result;
	record->done = true;
	record->ended.notify_all();
}

status_t StartRecord(const std::shared_ptr<ThreadRecord>& record)
{
	// Held across the whole start, so two callers can't both start the thread, and one that ends
	// at once can't mark itself done before started is set.
	std::lock_guard<std::mutex> guard(record->lock);
	if (record->started)
		return B_BAD_THREAD_STATE;
	try {
		// Detached, since waiters use the record and not join. A throw leaves started false, so
		// the start can be tried again.
		std::thread(RunThread, record).detach();
	} catch (...) {
		return B_NO_MORE_THREADS;
	}
	record->started = true;
	return B_OK;
}

} // namespace

bigtime_t system_time()
{
	bigtime_t stopped = sStoppedTime.load(std::memory_order_relaxed);
	return stopped >= 0 ? stopped : system_time_nsecs() / 1000;
}

void BPrivate::set_stopped_system_time(bigtime_t at)
{
	sStoppedTime.store(at < 0 ? -1 : at, std::memory_order_relaxed);
}

bigtime_t BPrivate::stopped_system_time()
{
	return sStoppedTime.load(std::memory_order_relaxed);
}

nanotime_t system_time_nsecs()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (nanotime_t)now.tv_sec * 1000000000LL + now.tv_nsec;
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds < 0)
		return B_BAD_VALUE;
	struct timespec delay;
	delay.tv_sec = microseconds / 1000000;
	delay.tv_nsec = (microseconds % 1000000) * 1000;
	// An interrupted nanosleep writes the time left into delay, so the retry sleeps only the rest.
	while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
	}
	return B_OK;
}

status_t snooze_until(bigtime_t time, int timeBase)
{
	bigtime_t now = system_time();
	return time > now ? snooze(time - now) : B_OK;
}

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	if (function == NULL)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->id = sNextThreadID++;
	record->function = function;
	record->data = data;
	record->name = name != NULL ? name : "";
	std::lock_guard<std::mutex> guard(sThreadsLock);
	sThreads[record->id] = record;
	return record->id;
}

status_t resume_thread(thread_id thread)
{
	std::shared_ptr<ThreadRecord> record = FindRecord(thread);
	if (record == nullptr)
		return B_BAD_THREAD_ID;
	return StartRecord(record);
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	std::shared_ptr<ThreadRecord> record = FindRecord(thread);
	if (record == nullptr)
		return B_BAD_THREAD_ID;
	// A thread waiting for itself would never wake.
	if (thread == tCurrentThread)
		return B_BAD_THREAD_ID;
	status_t status = StartRecord(record);
	if (status != B_OK && status != B_BAD_THREAD_STATE)
		return status;
	{
		std::unique_lock<std::mutex> guard(record->lock);
		// Testing done also covers a thread that ended before the wait began.
		record->ended.wait(guard, [&] { return record->done; });
		if (exitValue != NULL)
			*exitValue = record->exitValue;
	}
	std::lock_guard<std::mutex> guard(sThreadsLock);
	// A completed wait uses up the id; a later one gets B_BAD_THREAD_ID.
	sThreads.erase(thread);
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name != NULL)
		return B_NAME_NOT_FOUND;
	// A thread the kit did not spawn gets an id when it first asks, but no record, so it can't be
	// waited for.
	if (tCurrentThread == 0)
		tCurrentThread = sNextThreadID++;
	return tCurrentThread;
}

status_t rename_thread(thread_id thread, const char* newName)
{
	std::shared_ptr<ThreadRecord> record = FindRecord(thread);
	if (record == nullptr || newName == NULL)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	record->name = newName;
	return B_OK;
}

namespace BPrivate {

void forget_thread(thread_id thread)
{
	std::lock_guard<std::mutex> guard(sThreadsLock);
	sThreads.erase(thread);
}

} // namespace BPrivate
