// Private to the kits: the part of a looper that outlives it.
//
// A LooperPort is shared (std::shared_ptr) by its looper, by every BMessenger and message
// that addresses it, and by threads waiting for its lock. When the looper goes, the port
// is closed (posting fails with B_BAD_PORT_ID) and marked gone (locking fails), but the
// memory stays until the last holder lets go, so no one touches a freed looper.
//
// The handler registry maps tokens to live handlers and the port of their looper.
#ifndef WF_LOOPER_PORT_H
#define WF_LOOPER_PORT_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <map>

#include <Message.h>
#include <Messenger.h>
#include <OS.h>

class BHandler;
class BLooper;

namespace BPrivate {

// Internal code that wakes a looper's thread to end its loop; never dispatched.
enum
{
	kQuitLoopMessage = '_QIT'
};

// Waits on cv until done() holds or timeout (microseconds, negative or
// B_INFINITE_TIMEOUT: no limit) passes; returns done().
template <typename Predicate>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& guard, bigtime_t timeout,
             Predicate done)
{
	if (timeout < 0 || timeout >= B_INFINITE_TIMEOUT / 2) {
		cv.wait(guard, done);
		return true;
	}
	return cv.wait_for(guard, std::chrono::microseconds(timeout), done);
}

class LooperPort
{
public:
	LooperPort(BLooper* looper, int32 token);
	~LooperPort();

	int32 Token() const { return fToken; }

	// Queue. Push takes ownership; on a closed port it deletes the message and fails.
	status_t Push(BMessage* message);
	// Puts messages back at the front of the queue, in their order; takes ownership.
	void PushFront(std::deque<BMessage*>& messages);
	// The next message, or NULL when none came within timeout (0: do not wait). Sends the
	// messages of timers that are due first.
	BMessage* Pop(bigtime_t timeout);
	bool HasMessages();
	// Shows the queued messages in order until visit returns false; visit must not post.
	void VisitQueue(const std::function<bool(const BMessage&)>& visit);
	// Refuses further messages and deletes the queued ones.
	void Close();
	bool IsOpen();
	// Called after every successful Push, outside the queue's mutex.
	void SetWaker(std::function<void()> waker);

	// Timers (message runners aimed at this looper): their messages are sent by the looper's
	// own thread from Pop, or from the application's loop between its waits, so a tick wakes
	// that one thread and no timer thread. A looper kept busy past a tick gets the ticks it
	// missed when it comes back, as if they had waited in its queue.
	struct Timer
	{
		BMessenger target;
		BMessage message;
		BMessenger replyTo;
		bigtime_t interval;
		int32 count; // -1: unlimited; 0: done
		bigtime_t next;
	};
	int32 AddTimer(Timer timer);
	// No message of the timer is sent once this returns.
	void RemoveTimer(int32 token);
	status_t SetTimerInterval(int32 token, bigtime_t interval);
	status_t SetTimerCount(int32 token, int32 count);
	status_t GetTimerInfo(int32 token, bigtime_t* interval, int32* count);
	// Microseconds until a timer is due (0: one is), B_INFINITE_TIMEOUT without timers.
	bigtime_t TimeToNextTimer();

	// The looper's recursive lock. B_OK, B_TIMED_OUT, or B_BAD_VALUE once gone.
	status_t Lock(bigtime_t timeout);
	void Unlock();
	// Releases every level the calling thread holds; returns how many there were.
	int32 UnlockFully();
	// Gives the caller's lock straight to another thread, so no waiter gets in between
	// (a quitting looper's thread takes it over to delete the looper).
	void HandOver(thread_id thread);
	bool IsLockedByCaller();
	// How many threads wait in Lock() (for tests that must know a thread is blocked there).
	int32 CountLockWaiters();
	thread_id Owner();
	int32 LockCount();
	// Called by the dying looper while it holds the lock; waiters and later Lock() fail.
	void MarkGone();
	// The looper; NULL once gone. Only meaningful to a holder of the lock.
	BLooper* Looper();

	void SetLooperThread(thread_id thread) { fLooperThread = thread; }
	thread_id LooperThread() const { return fLooperThread; }

private:
	const int32 fToken;

	// The queue links its messages through their fQueueNext, so queueing allocates nothing.
	std::mutex fQueueLock;
	// What Pop sleeps on: bumped (with fQueueLock held) by every change a sleeper must see.
	// A futex word rather than a condition variable: a timer's wake is then one system call.
	std::atomic<uint32> fQueueChanged{0};
	int32 fSleepers = 0; // guarded by fQueueLock
	BMessage* fHead = NULL;
	BMessage* fTail = NULL;
	bool fOpen = true;
	std::function<void()> fWaker;
	bool fTimersChanged = false;

	// With fQueueLock held (`guard`): sleeps until a change or until `wake` (system_time;
	// B_INFINITE_TIMEOUT: no limit) and holds the lock again on return.
	void _Sleep(std::unique_lock<std::mutex>& guard, bigtime_t wake, bigtime_t now);
	// With fQueueLock held: wakes the threads in _Sleep.
	void _WakeSleepers();
	// Sends the due timers' messages; fTimerLock is taken before fQueueLock, never after.
	void _FireTimers();
	// With fTimerLock held.
	void _UpdateNextTimer();
	// Without either lock: a waiting Pop (or the application's wait) looks at the timers again.
	void _TimersChanged();

	std::mutex fTimerLock;
	std::map<int32, Timer> fTimers; // guarded by fTimerLock
	int32 fNextTimerToken = 1;
	// When the next timer is due; written under fTimerLock.
	std::atomic<bigtime_t> fNextTimer{B_INFINITE_TIMEOUT};

	std::mutex fLockLock;
	std::condition_variable fLockReleased;
	// Written under fLockLock; read without it by the owner asking whether it holds the lock.
	std::atomic<thread_id> fOwner{0};
	int32 fCount = 0;
	int32 fWaiters = 0;
	bool fGone = false;
	BLooper* fLooper;

	std::atomic<thread_id> fLooperThread{0};
};

// A sender waiting for the reply to one message.
class ReplyChannel
{
public:
	// Stores the first reply only; later ones are ignored. Returns whether it was stored.
	bool SetReply(const BMessage& reply);
	// B_OK with the reply, or B_TIMED_OUT.
	status_t Wait(bigtime_t timeout, BMessage* reply);
	bool HasReply();

private:
	std::mutex fLock;
	std::condition_variable fReplied;
	bool fDone = false;
	BMessage fReply;
};

// Handler registry. Tokens are never reused.
int32 RegisterHandler(BHandler* handler);
void UnregisterHandler(int32 token);
void SetHandlerPort(int32 token, const std::shared_ptr<LooperPort>& port);
// Finds a live handler; handler and port may be NULL. False when the token is unknown.
bool LookupHandler(int32 token, BHandler** handler, std::shared_ptr<LooperPort>* port);

} // namespace BPrivate

#endif
