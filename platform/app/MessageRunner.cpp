#include <MessageRunner.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "LooperPort.h"

namespace {

struct Runner
{
	BMessenger target;
	BMessage message;
	BMessenger replyTo;
	bigtime_t interval;
	int32 count; // -1: unlimited; 0: done
	bigtime_t next;
};

// The one timer thread. It runs while at least one runner exists and sends with its mutex
// held, so a runner's destructor, which takes the mutex, returns only after any send for
// that runner has finished and none can start.
class RunnerService
{
public:
	static RunnerService& Default()
	{
		static RunnerService* service = new RunnerService; // lives for the whole process
		return *service;
	}

	int32 Add(Runner runner)
	{
		std::lock_guard<std::mutex> guard(fLock);
		int32 token = fNextToken++;
		fRunners.emplace(token, std::move(runner));
		if (!fThread.joinable()) {
			fStop = false;
			fThread = std::thread([this] { _Loop(); });
		}
		fChanged.notify_all();
		return token;
	}

	void Remove(int32 token)
	{
		std::thread finished;
		{
			std::lock_guard<std::mutex> guard(fLock);
			fRunners.erase(token);
			if (fRunners.empty() && fThread.joinable()) {
				fStop = true;
				finished = std::move(fThread);
			}
			fChanged.notify_all();
		}
		if (finished.joinable())
			finished.join();
	}

	status_t SetInterval(int32 token, bigtime_t interval)
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto it = fRunners.find(token);
		if (it == fRunners.end() || interval <= 0)
			return B_BAD_VALUE;
		it->second.interval = interval;
		it->second.next = system_time() + interval;
		fChanged.notify_all();
		return B_OK;
	}

	status_t SetCount(int32 token, int32 count)
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto it = fRunners.find(token);
		if (it == fRunners.end() || count == 0 || count < -1)
			return B_BAD_VALUE;
		it->second.count = count;
		fChanged.notify_all();
		return B_OK;
	}

	status_t GetInfo(int32 token, bigtime_t* interval, int32* count)
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto it = fRunners.find(token);
		if (it == fRunners.end() || it->second.count == 0)
			return B_BAD_VALUE;
		if (interval != NULL)
			*interval = it->second.interval;
		if (count != NULL)
			*count = it->second.count;
		return B_OK;
	}

private:
	void _Loop()
	{
		std::unique_lock<std::mutex> guard(fLock);
		while (!fStop) {
			bigtime_t now = system_time();
			bigtime_t wake = B_INFINITE_TIMEOUT;
			for (auto& [token, runner] : fRunners) {
				if (runner.count == 0)
					continue;
				if (runner.next <= now) {
					runner.target.SendMessage(&runner.message, runner.replyTo);
					if (runner.count > 0)
						runner.count--;
					// Keep the cadence; after a long stall start again from now.
					runner.next += runner.interval;
					if (runner.next <= now)
						runner.next = now + runner.interval;
				}
				if (runner.count != 0 && runner.next < wake)
					wake = runner.next;
			}
			if (wake == B_INFINITE_TIMEOUT)
				fChanged.wait(guard);
			else
				fChanged.wait_for(guard, std::chrono::microseconds(wake - system_time()));
		}
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	std::map<int32, Runner> fRunners;
	std::thread fThread;
	bool fStop = false;
	int32 fNextToken = 1;
};

} // namespace

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
{
	_Init(target, message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count)
{
	_Init(target, &message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count, BMessenger replyTo)
{
	_Init(target, message, interval, count, replyTo);
}

BMessageRunner::~BMessageRunner()
{
	if (fToken > 0)
		RunnerService::Default().Remove(fToken);
}

void BMessageRunner::_Init(BMessenger target, const BMessage* message, bigtime_t interval,
                           int32 count, BMessenger replyTo)
{
	fToken = 0;
	if (message == NULL || interval <= 0 || count == 0 || count < -1 || !target.IsValid()) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	Runner runner{target, *message, replyTo, interval, count, system_time() + interval};
	fToken = RunnerService::Default().Add(std::move(runner));
	fInitStatus = B_OK;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	if (fToken <= 0)
		return B_NO_INIT;
	return RunnerService::Default().SetInterval(fToken, interval);
}

status_t BMessageRunner::SetCount(int32 count)
{
	if (fToken <= 0)
		return B_NO_INIT;
	return RunnerService::Default().SetCount(fToken, count);
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	if (fToken <= 0)
		return B_NO_INIT;
	return RunnerService::Default().GetInfo(fToken, interval, count);
}
