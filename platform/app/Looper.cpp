/*
 * Gives each looper a message queue and a lock, both kept in a shared LooperPort, and a thread
 * that dispatches one message at a time under that lock. Posting pushes a copy into the port;
 * _Loop() pops it, and _HandleMessage() picks the target and calls DispatchMessage(). A running
 * looper is deleted by its own thread after Quit(). The port can outlive the looper, so code that
 * waits across a deletion holds its own reference to it. Handlers are attached to one looper at a
 * time and are detached, not deleted, when it goes.
 */
#include <Looper.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "../support/KitThreads.h"
#include "LooperPort.h"

using BPrivate::LooperPort;

namespace {

std::mutex sLoopersLock;
std::map<thread_id, BLooper*> sLoopersByThread;

} // namespace

BLooper::BLooper(const char* name, int32 priority, int32 portCapacity)
    : BHandler(name), fPreferredHandler(NULL), fCurrentMessage(NULL), fThread(-1),
      fPriority(priority), fRunning(false), fQuitting(false), fQuitWaited(false),
      fDeletesItself(true)
{
	fPort = std::make_shared<LooperPort>(this, fToken);
	fHandlers.push_back(this);
	_SetLooper(this);
	// Created locked, as on the original system; Run() releases the lock.
	fPort->Lock(B_INFINITE_TIMEOUT);
}

BLooper::~BLooper()
{
	// Closing comes first so that no new message enters during the teardown; MarkGone() comes
	// last, once the handlers and the thread table no longer point here.
	fPort->Close();
	fPort->Lock(B_INFINITE_TIMEOUT);
	for (BHandler* handler : fHandlers) {
		if (handler != this)
			handler->_SetLooper(NULL);
	}
	fHandlers.clear();
	delete fCurrentMessage;
	fCurrentMessage = NULL;
	{
		std::lock_guard<std::mutex> guard(sLoopersLock);
		auto it = sLoopersByThread.find(fThread);
		if (it != sLoopersByThread.end() && it->second == this)
			sLoopersByThread.erase(it);
	}
	_SetLooper(NULL);
	fPort->MarkGone();
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return _Post(&message, NULL, NULL);
}

status_t BLooper::PostMessage(BMessage* message)
{
	return _Post(message, NULL, NULL);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return _Post(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	return _Post(message, handler, replyTo);
}

status_t BLooper::_Post(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == NULL)
		return B_BAD_VALUE;
	// The handler must already be attached to this looper; one without a looper has token 0 and is
	// refused too.
	if (handler != NULL && handler->fLooperToken.load() != fToken)
		return B_MISMATCHED_VALUES;
	// The queue gets its own copy, so the caller keeps the original, which may even live on the
	// stack as in PostMessage(uint32).
	BMessage* copy = new BMessage(*message);
	copy->_ClearDelivery();
	// With no handler given the target is chosen at dispatch, so a preferred handler set after
	// posting still receives the message.
	copy->fPreferredTarget = handler == NULL;
	copy->fTargetToken = handler != NULL ? handler->fToken : fToken;
	copy->fReplyPort.reset();
	copy->fReplyToken = 0;
	if (replyTo != NULL) {
		int32 replyLooper = replyTo->fLooperToken.load();
		std::shared_ptr<LooperPort> port;
		if (replyLooper != 0 && BPrivate::LookupHandler(replyLooper, NULL, &port)) {
			copy->fReplyPort = port;
			copy->fReplyToken = replyTo->fToken;
		}
	}
	return fPort->Push(copy);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler == this && message->what == B_QUIT_REQUESTED) {
		_QuitRequested(message);
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::DetachCurrentMessage()
{
	// Clearing fCurrentMessage hands ownership to the caller: _HandleMessage() then deletes a null
	// pointer instead of the message.
	BMessage* message = fCurrentMessage;
	fCurrentMessage = NULL;
	return message;
}

bool BLooper::IsMessageWaiting() const
{
	return fPort->HasMessages();
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == NULL || handler->fLooper == this)
		return;
	if (handler->fLooper != NULL)
		handler->fLooper->RemoveHandler(handler);
	fHandlers.push_back(handler);
	handler->_SetLooper(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == NULL || handler == this || handler->fLooper != this)
		return false;
	fHandlers.erase(std::remove(fHandlers.begin(), fHandlers.end(), handler), fHandlers.end());
	handler->_SetLooper(NULL);
	// Links to a removed handler must go as well, or messages would be forwarded to one that may
	// since have been deleted.
	handler->SetNextHandler(NULL);
	if (fPreferredHandler == handler)
		fPreferredHandler = NULL;
	for (BHandler* other : fHandlers) {
		if (other->NextHandler() == handler)
			other->SetNextHandler(NULL);
	}
	return true;
}

int32 BLooper::CountHandlers() const
{
	return (int32)fHandlers.size();
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	// Index 0 is the looper itself, which the constructor adds first and RemoveHandler() refuses
	// to take out; added handlers start at 1.
	if (index < 0 || index >= (int32)fHandlers.size())
		return NULL;
	return fHandlers[index];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
	return it == fHandlers.end() ? -1 : (int32)(it - fHandlers.begin());
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	// Null is accepted and makes the looper itself the default target again.
	if (handler != NULL && handler->fLooper != this)
		return;
	fPreferredHandler = handler;
}

thread_id BLooper::Run()
{
	if (fRunning)
		return B_ALREADY_RUNNING;
	thread_id thread =
	    spawn_thread(_ThreadEntry, Name() != NULL ? Name() : "looper", fPriority, this);
	if (thread < 0)
		return thread;
	// The spawned thread does not run before resume_thread(), so its id, the flag and the table
	// entry are in place before the first message.
	fThread = thread;
	fRunning = true;
	fPort->SetLooperThread(thread);
	{
		std::lock_guard<std::mutex> guard(sLoopersLock);
		sLoopersByThread[thread] = this;
	}
	// The lock taken at construction is the creator's; hand it back before the loop starts.
	fPort->UnlockFully();
	status_t status = resume_thread(thread);
	if (status != B_OK)
		return status;
	return thread;
}

status_t BLooper::_ThreadEntry(void* data)
{
	static_cast<BLooper*>(data)->_Loop();
	return B_OK;
}

void BLooper::_Loop()
{
	while (true) {
		BMessage* message = fPort->Pop(B_INFINITE_TIMEOUT);
		if (message == NULL)
			break;
		_HandleMessage(message);
		if (fQuitting.load())
			break;
	}
	// Quit() left the lock with this thread; nobody gets in before the looper is gone.
	if (!IsLocked())
		Lock();
	// Refuse messages from here on; the queue's rest is dropped (waiting senders get
	// B_NO_REPLY).
	fPort->Close();
	// Both values are copied out because the members are gone after the delete below.
	thread_id thread = fThread;
	bool waited = fQuitWaited;
	delete this;
	// Nobody will wait for this thread; let the kit forget it.
	if (!waited)
		BPrivate::forget_thread(thread);
}

BMessage* BLooper::_NextMessage(bigtime_t timeout)
{
	return fPort->Pop(timeout);
}

void BLooper::_HandleMessage(BMessage* message)
{
	// Token -1 marks the wake-up that Quit() pushes itself, which needs neither target nor lock.
	// The one from BApplication::Quit() carries a real token and goes on to the checks below.
	if (message->what == BPrivate::kQuitLoopMessage && message->fTargetToken == -1) {
		delete message;
		return;
	}
	if (!Lock()) {
		delete message;
		return;
	}
	if (fQuitting.load()) {
		// Quit() from another thread handed the lock over; keep it for the teardown.
		if (!fDeletesItself)
			Unlock();
		delete message;
		return;
	}
	BHandler* target = NULL;
	if (message->fPreferredTarget) {
		target = fPreferredHandler != NULL ? fPreferredHandler : this;
	} else {
		BHandler* handler = NULL;
		std::shared_ptr<LooperPort> port;
		// A handler that left this looper (or was deleted) no longer receives.
		if (BPrivate::LookupHandler(message->fTargetToken, &handler, &port) && port == fPort)
			target = handler;
	}
	message->fWasDelivered = true;
	fCurrentMessage = message;
	if (target != NULL)
		DispatchMessage(message, target);
	if (!fQuitting.load())
		MessageDispatched();
	// Read again, since the dispatch may have detached the message.
	BMessage* current = fCurrentMessage;
	fCurrentMessage = NULL;
	// A looper that quits keeps its lock until it is deleted.
	if (!fQuitting.load() || !fDeletesItself)
		Unlock();
	delete current;
}

void BLooper::MessageDispatched()
{
}

void BLooper::_QuitRequested(BMessage* message)
{
	bool quit = QuitRequested();
	// The reply goes out before Quit(), so a waiting sender gets its answer ahead of the teardown.
	if (message->IsSourceWaiting()) {
		BMessage reply(B_REPLY);
		reply.AddBool("result", quit);
		message->SendReply(&reply);
	}
	if (quit)
		Quit();
}

// Works in three ways. A looper that is not running is deleted here at once. On the looper's own
// thread only the flag is set, and _Loop() does the rest. Another thread queues a wake-up, hands
// its lock to the loop thread and waits for that thread to end. After the first and the third the
// looper is gone when this returns, so the caller must not touch it.
void BLooper::Quit()
{
	if (!fPort->IsLockedByCaller())
		Lock();
	if (!fRunning) {
		delete this;
		return;
	}
	fQuitting.store(true);
	if (find_thread(NULL) == fThread)
		return; // the loop ends after the current message and deletes the looper

	thread_id thread = fThread;
	// Must be set before the hand-over: it keeps _Loop() from forgetting the thread that
	// wait_for_thread() still needs.
	fQuitWaited = true;
	BMessage* wake = new BMessage(BPrivate::kQuitLoopMessage);
	wake->fTargetToken = -1;
	std::shared_ptr<LooperPort> port = fPort;
	port->Push(wake);
	// From here on the looper may be deleted at any time by its own thread.
	port->HandOver(thread);
	wait_for_thread(thread, NULL);
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::Lock()
{
	// A local reference keeps the port alive if the looper is deleted while we wait.
	std::shared_ptr<LooperPort> port = fPort;
	return port->Lock(B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
	fPort->Unlock();
}

bool BLooper::IsLocked() const
{
	return fPort->IsLockedByCaller();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	std::shared_ptr<LooperPort> port = fPort;
	return port->Lock(timeout);
}

thread_id BLooper::LockingThread() const
{
	return fPort->Owner();
}

int32 BLooper::CountLocks() const
{
	return fPort->LockCount();
}

// Finds loopers started by BLooper::Run(); BApplication::Run() makes no entry in the table.
BLooper* BLooper::LooperForThread(thread_id thread)
{
	std::lock_guard<std::mutex> guard(sLoopersLock);
	auto it = sLoopersByThread.find(thread);
	return it == sLoopersByThread.end() ? NULL : it->second;
}
