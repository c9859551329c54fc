// BLooper: a thread with a message queue. Run() starts the thread; it takes messages in
// the order they were posted, locks the looper, dispatches each to its handler and calls
// MessageDispatched(), then unlocks.
//
// Any thread may post (PostMessage copies the message; the caller keeps its own). The lock
// is recursive per thread; the constructing thread holds it until Run(). Lock() fails once
// the looper is gone, also for threads that were waiting for it.
//
// Quit() ends the looper and deletes it; call it with the looper locked. From the looper's
// own thread it takes effect when the current message returns; from another thread it
// waits until the looper's thread has ended. A looper that never ran is deleted at once.
// B_QUIT_REQUESTED sent to the looper itself asks QuitRequested() and quits on true.
// Lock() must be called on a looper that exists; a thread that may race with the looper's
// end locks through BMessenger::LockTarget() or BHandler::LockLooper() instead.
#ifndef WF_LOOPER_H
#define WF_LOOPER_H

#include <atomic>
#include <memory>
#include <vector>

#include <Handler.h>
#include <Message.h>
#include <OS.h>

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

namespace BPrivate {
class LooperPort;
}

class BLooper : public BHandler
{
public:
	BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
	        int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	virtual ~BLooper();

	// Posting: a copy of the message is queued for handler (NULL: the preferred handler,
	// or the looper itself). replyTo receives replies. B_BAD_PORT_ID once the looper quit.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	// Takes the current message away; the caller deletes it.
	BMessage* DetachCurrentMessage();
	bool IsMessageWaiting() const;

	// Handlers.
	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;
	BHandler* PreferredHandler() const { return fPreferredHandler; }
	void SetPreferredHandler(BHandler* handler);

	// The loop.
	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();
	thread_id Thread() const { return fThread; }
	team_id Team() const { return 0; }

	// Locking.
	bool Lock();
	void Unlock();
	bool IsLocked() const;
	status_t LockWithTimeout(bigtime_t timeout);
	thread_id LockingThread() const;
	int32 CountLocks() const;

	// The looper whose thread is calling, or NULL.
	static BLooper* LooperForThread(thread_id thread);

protected:
	// Called on the looper's thread with the looper locked after each dispatched message
	// (not after the one that quits the looper). A window brings its pixels up to date here.
	virtual void MessageDispatched();
	// Whether the loop should stop; the loop checks it after each message.
	bool IsQuitting() const { return fQuitting.load(); }
	// Takes the next message, waiting at most `timeout` (B_INFINITE_TIMEOUT: no limit);
	// NULL when none came. The caller owns the result. For loops that run themselves.
	BMessage* _NextMessage(bigtime_t timeout);
	// Dispatches one message taken by _NextMessage: finds its target, locks, dispatches,
	// calls MessageDispatched and deletes the message.
	void _HandleMessage(BMessage* message);
	std::shared_ptr<BPrivate::LooperPort> _Port() const { return fPort; }

private:
	friend class BHandler;
	friend class BMessenger;
	friend class BApplication;

	static status_t _ThreadEntry(void* data);
	void _Loop();
	void _QuitRequested(BMessage* message);
	status_t _Post(BMessage* message, BHandler* handler, BHandler* replyTo);

	std::shared_ptr<BPrivate::LooperPort> fPort;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferredHandler;
	BMessage* fCurrentMessage;
	thread_id fThread;
	int32 fPriority;
	std::atomic<bool> fRunning;
	std::atomic<bool> fQuitting;
	// Set when another thread waits in Quit() for the loop to end.
	bool fQuitWaited;
	// False for the application, which main owns and which stays after its loop ends.
	bool fDeletesItself;
};

#endif
