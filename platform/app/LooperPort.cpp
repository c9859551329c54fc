/*
 * Moves messages from any thread to the one that pops them, and keeps the queue, the timers and a
 * recursive owner lock behind a mutex each. Push links a message at the tail and wakes a sleeping
 * Pop; Pop sends due timers' messages first, then takes the head or sleeps until its deadline or
 * the next timer, whichever is earlier. Changed timers reach a sleeping Pop through a flag under
 * the queue mutex. ReplyChannel passes one reply to a waiting sender, and a registry under its own
 * mutex maps tokens to handlers and ports.
 */
#include "LooperPort.h"

#include <algorithm>
#include <map>

#include <Handler.h>

#include "../support/Futex.h"
#include "../support/TestClock.h"

namespace BPrivate {

LooperPort::LooperPort(BLooper* looper, int32 token) : fToken(token), fLooper(looper)
{
}

LooperPort::~LooperPort()
{
	Close();
}

status_t LooperPort::Push(BMessage* message)
{
	// The waker is copied under the mutex and called after it is released, so it may use the queue
	// itself. Only this local is touched then, as the port may already be gone.
	std::function<void()> waker;
	{
		std::lock_guard<std::mutex> guard(fQueueLock);
		if (!fOpen) {
			delete message;
			return B_BAD_PORT_ID;
		}
		message->fQueueNext = NULL;
		if (fTail != NULL)
			fTail->fQueueNext = message;
		else
			fHead = message;
		fTail = message;
		waker = fWaker;
		// Signalled under the lock: the looper may handle the message, quit and delete
		// this port as soon as it can take the lock, and the signal must be done by then.
		_WakeSleepers();
	}
	if (waker)
		waker();
	return B_OK;
}

void LooperPort::PushFront(std::deque<BMessage*>& messages)
{
	if (messages.empty())
		return;
	std::deque<BMessage*> dropped;
	{
		std::lock_guard<std::mutex> guard(fQueueLock);
		if (fOpen) {
			// Walking backwards keeps the order: with A, B put back before a queued C, B is linked
			// first and then A, giving A, B, C.
			for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
				(*it)->fQueueNext = fHead;
				fHead = *it;
				if (fTail == NULL)
					fTail = fHead;
			}
		} else {
			dropped.swap(messages);
		}
		_WakeSleepers();
	}
	messages.clear();
	// Deleting a message can answer a waiting sender, so it happens without the queue mutex.
	for (BMessage* message : dropped)
		delete message;
}

BMessage* LooperPort::Pop(bigtime_t timeout)
{
	const bigtime_t deadline = timeout < 0 || timeout >= B_INFINITE_TIMEOUT / 2
	                               ? B_INFINITE_TIMEOUT
	                               : system_time() + timeout;
	// Not locked yet: firing timers takes fTimerLock, which must come before fQueueLock, and may
	// push into this very queue.
	std::unique_lock<std::mutex> guard(fQueueLock, std::defer_lock);
	while (true) {
		if (fNextTimer.load() <= system_time())
			_FireTimers();
		guard.lock();
		// Tested before the deadline, so a timeout of 0 still returns a message that is already
		// queued.
		if (fHead != NULL || !fOpen)
			break;
		// Cleared before the next timer is read: a change after the read sets it again.
		fTimersChanged = false;
		bigtime_t now = system_time();
		bigtime_t wake = std::min(deadline, fNextTimer.load());
		// Gives up only when no timer is due before the deadline. With deadline 100, a timer at 90
		// and now 105, wake is 90, so the loop goes round and fires the timer.
		if (deadline <= now && wake == deadline)
			break;
		if (wake > now)
			_Sleep(guard, wake, now);
		guard.unlock();
	}
	BMessage* message = fHead;
	if (message == NULL)
		return NULL;
	fHead = message->fQueueNext;
	// A stale fTail would make the next Push link to a message already handed out.
	if (fHead == NULL)
		fTail = NULL;
	message->fQueueNext = NULL;
	return message;
}

void LooperPort::_Sleep(std::unique_lock<std::mutex>& guard, bigtime_t wake, bigtime_t now)
{
	auto ready = [this] { return fHead != NULL || !fOpen || fTimersChanged; };
	// The deadline on the monotonic clock; a test's stopped clock still sleeps real time.
	nanotime_t deadline = -1;
	// Microseconds become nanoseconds. With the clock stopped at 1000 and wake at 1500, the sleep
	// lasts 500000 ns from the real clock's present.
	if (wake < B_INFINITE_TIMEOUT) {
		deadline =
		    stopped_system_time() < 0 ? wake * 1000 : system_time_nsecs() + (wake - now) * 1000;
	}
	while (!ready()) {
		// Read while the mutex is held: a change made after the unlock bumps the word, so the wait
		// sees a different value and returns instead of missing the wake.
		uint32 seen = fQueueChanged.load(std::memory_order_relaxed);
		fSleepers++;
		guard.unlock();
		bool inTime = futex_wait_until(fQueueChanged, seen, deadline);
		guard.lock();
		fSleepers--;
		if (!inTime)
			return;
	}
}

void LooperPort::_WakeSleepers()
{
	// Spares the system call when nobody sleeps. A sleeper counts itself under the same mutex
	// after testing for changes, so none is overlooked.
	if (fSleepers == 0)
		return;
	fQueueChanged.fetch_add(1, std::memory_order_relaxed);
	futex_wake_all(fQueueChanged);
}

int32 LooperPort::AddTimer(Timer timer)
{
	int32 token;
	{
		std::lock_guard<std::mutex> guard(fTimerLock);
		token = fNextTimerToken++;
		fTimers.emplace(token, std::move(timer));
		_UpdateNextTimer();
	}
	_TimersChanged();
	return token;
}

void LooperPort::RemoveTimer(int32 token)
{
	// _FireTimers holds this mutex for its whole pass, so no send is under way once it is taken
	// here. Pop is not woken: at worst it wakes at the old time, finds nothing due and sleeps
	// again.
	std::lock_guard<std::mutex> guard(fTimerLock);
	fTimers.erase(token);
	_UpdateNextTimer();
}

status_t LooperPort::SetTimerInterval(int32 token, bigtime_t interval)
{
	{
		std::lock_guard<std::mutex> guard(fTimerLock);
		auto it = fTimers.find(token);
		if (it == fTimers.end() || interval <= 0)
			return B_BAD_VALUE;
		it->second.interval = interval;
		// The new cadence counts from now, not from the last tick.
		it->second.next = system_time() + interval;
		_UpdateNextTimer();
	}
	_TimersChanged();
	return B_OK;
}

status_t LooperPort::SetTimerCount(int32 token, int32 count)
{
	{
		std::lock_guard<std::mutex> guard(fTimerLock);
		auto it = fTimers.find(token);
		if (it == fTimers.end() || count == 0 || count < -1)
			return B_BAD_VALUE;
		it->second.count = count;
		_UpdateNextTimer();
	}
	_TimersChanged();
	return B_OK;
}

status_t LooperPort::GetTimerInfo(int32 token, bigtime_t* interval, int32* count)
{
	std::lock_guard<std::mutex> guard(fTimerLock);
	auto it = fTimers.find(token);
	// A timer that has run out stays in the map with count 0 until removed, but is reported as
	// unknown.
	if (it == fTimers.end() || it->second.count == 0)
		return B_BAD_VALUE;
	if (interval != NULL)
		*interval = it->second.interval;
	if (count != NULL)
		*count = it->second.count;
	return B_OK;
}

bigtime_t LooperPort::TimeToNextTimer()
{
	bigtime_t next = fNextTimer.load();
	if (next >= B_INFINITE_TIMEOUT)
		return B_INFINITE_TIMEOUT;
	return std::max<bigtime_t>(next - system_time(), 0);
}

void LooperPort::_FireTimers()
{
	// A stopped process would come back to a flood of ticks; beyond this many the cadence
	// starts again from now.
	const int kMostMissed = 100;
	std::lock_guard<std::mutex> guard(fTimerLock);
	bigtime_t now = system_time();
	for (auto& [token, timer] : fTimers) {
		// With interval 10, next 100 and now 125, this sends for 100, 110 and 120 and leaves next
		// at 130.
		for (int sent = 0; timer.count != 0 && timer.next <= now; sent++) {
			if (sent == kMostMissed) {
				timer.next = now + timer.interval;
				break;
			}
			timer.target.SendMessage(&timer.message, timer.replyTo);
			if (timer.count > 0)
				timer.count--;
			timer.next += timer.interval;
		}
	}
	_UpdateNextTimer();
}

void LooperPort::_UpdateNextTimer()
{
	bigtime_t next = B_INFINITE_TIMEOUT;
	for (const auto& [token, timer] : fTimers) {
		if (timer.count != 0)
			next = std::min(next, timer.next);
	}
	fNextTimer = next;
}

void LooperPort::_TimersChanged()
{
	std::function<void()> waker;
	{
		std::lock_guard<std::mutex> guard(fQueueLock);
		fTimersChanged = true;
		waker = fWaker;
		_WakeSleepers();
	}
	if (waker)
		waker();
}

bool LooperPort::HasMessages()
{
	std::lock_guard<std::mutex> guard(fQueueLock);
	return fHead != NULL;
}

void LooperPort::VisitQueue(const std::function<bool(const BMessage&)>& visit)
{
	// The mutex is held during the callbacks and is not recursive, so a visit that posts here
	// would block itself.
	std::lock_guard<std::mutex> guard(fQueueLock);
	for (const BMessage* message = fHead; message != NULL; message = message->fQueueNext) {
		if (!visit(*message))
			return;
	}
}

void LooperPort::Close()
{
	BMessage* dropped;
	{
		std::lock_guard<std::mutex> guard(fQueueLock);
		fOpen = false;
		// The list is detached under the mutex, so a second Close, such as the destructor's, finds
		// nothing to delete.
		dropped = fHead;
		fHead = fTail = NULL;
		fWaker = nullptr;
		_WakeSleepers();
	}
	// Deleted outside the mutex: a waiting sender is told there is no reply.
	while (dropped != NULL) {
		BMessage* next = dropped->fQueueNext;
		delete dropped;
		dropped = next;
	}
}

bool LooperPort::IsOpen()
{
	std::lock_guard<std::mutex> guard(fQueueLock);
	return fOpen;
}

void LooperPort::SetWaker(std::function<void()> waker)
{
	std::lock_guard<std::mutex> guard(fQueueLock);
	fWaker = std::move(waker);
}

status_t LooperPort::Lock(bigtime_t timeout)
{
	thread_id self = find_thread(NULL);
	std::unique_lock<std::mutex> guard(fLockLock);
	if (fGone)
		return B_BAD_VALUE;
	if (fOwner == self) {
		fCount++;
		return B_OK;
	}
	// The mutex guards only the bookkeeping; ownership is fOwner and fCount. The test for self
	// covers a HandOver to this thread while it waits.
	auto available = [this, self] { return fOwner == 0 || fOwner == self || fGone; };
	fWaiters++;
	bool got = WaitFor(fLockReleased, guard, timeout, available);
	fWaiters--;
	if (!got)
		return B_TIMED_OUT;
	if (fGone)
		return B_BAD_VALUE;
	if (fOwner == self) {
		fCount++; // handed over while waiting
		return B_OK;
	}
	fOwner = self;
	fCount = 1;
	return B_OK;
}

void LooperPort::Unlock()
{
	std::lock_guard<std::mutex> guard(fLockLock);
	if (fOwner != find_thread(NULL))
		return;
	if (--fCount == 0) {
		fOwner = 0;
		fLockReleased.notify_one();
	}
}

int32 LooperPort::UnlockFully()
{
	std::lock_guard<std::mutex> guard(fLockLock);
	if (fOwner != find_thread(NULL))
		return 0;
	int32 count = fCount;
	fCount = 0;
	fOwner = 0;
	fLockReleased.notify_one();
	return count;
}

void LooperPort::HandOver(thread_id thread)
{
	std::lock_guard<std::mutex> guard(fLockLock);
	if (fOwner != find_thread(NULL))
		return;
	fOwner = thread;
	fCount = 1;
	// Only the named thread can proceed, and notify_one might wake another waiter, which would go
	// back to sleep.
	fLockReleased.notify_all();
}

bool LooperPort::IsLockedByCaller()
{
	// Only this thread makes fOwner its own id or takes it away from itself (a dying looper
	// clears it while its own thread holds the lock), so no mutex is needed to ask.
	return fOwner.load(std::memory_order_relaxed) == find_thread(NULL);
}

int32 LooperPort::CountLockWaiters()
{
	std::lock_guard<std::mutex> guard(fLockLock);
	return fWaiters;
}

thread_id LooperPort::Owner()
{
	std::lock_guard<std::mutex> guard(fLockLock);
	return fOwner;
}

int32 LooperPort::LockCount()
{
	std::lock_guard<std::mutex> guard(fLockLock);
	return fCount;
}

void LooperPort::MarkGone()
{
	{
		std::lock_guard<std::mutex> guard(fLockLock);
		fGone = true;
		fLooper = NULL;
		fOwner = 0;
		fCount = 0;
	}
	// Every waiter has to wake to learn that the looper is gone.
	fLockReleased.notify_all();
}

BLooper* LooperPort::Looper()
{
	std::lock_guard<std::mutex> guard(fLockLock);
	return fLooper;
}

bool ReplyChannel::SetReply(const BMessage& reply)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fDone)
			return false;
		fReply = reply;
		fDone = true;
	}
	fReplied.notify_all();
	return true;
}

status_t ReplyChannel::Wait(bigtime_t timeout, BMessage* reply)
{
	std::unique_lock<std::mutex> guard(fLock);
	if (!WaitFor(fReplied, guard, timeout, [this] { return fDone; }))
		return B_TIMED_OUT;
	// Copied, not moved, so a later Wait still finds the reply.
	if (reply != NULL)
		*reply = fReply;
	return B_OK;
}

bool ReplyChannel::HasReply()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fDone;
}

namespace {

struct Registration
{
	BHandler* handler;
	std::shared_ptr<LooperPort> port;
};

std::mutex sRegistryLock;
std::map<int32, Registration>& Registry()
{
	// Never destroyed: handlers of static objects may unregister during exit.
	static auto* registry = new std::map<int32, Registration>;
	return *registry;
}
int32 sNextToken = 1;

} // namespace

int32 RegisterHandler(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(sRegistryLock);
	int32 token = sNextToken++;
	Registry()[token] = Registration{handler, nullptr};
	return token;
}

void UnregisterHandler(int32 token)
{
	// Declared before the guard, so it is released after the mutex: dropping the last reference
	// closes the port and deletes its messages.
	std::shared_ptr<LooperPort> port;
	std::lock_guard<std::mutex> guard(sRegistryLock);
	auto it = Registry().find(token);
	if (it != Registry().end()) {
		port = std::move(it->second.port);
		Registry().erase(it);
	}
}

void SetHandlerPort(int32 token, const std::shared_ptr<LooperPort>& port)
{
	std::lock_guard<std::mutex> guard(sRegistryLock);
	auto it = Registry().find(token);
	if (it != Registry().end())
		it->second.port = port;
}

bool LookupHandler(int32 token, BHandler** handler, std::shared_ptr<LooperPort>* port)
{
	std::lock_guard<std::mutex> guard(sRegistryLock);
	auto it = Registry().find(token);
	if (it == Registry().end())
		return false;
	if (handler != NULL)
		*handler = it->second.handler;
	// The caller gets its own reference, which keeps the port alive after the mutex is released.
	if (port != NULL)
		*port = it->second.port;
	return true;
}

} // namespace BPrivate
