// BHandler: something that receives messages; it belongs to at most one BLooper, whose
// thread calls MessageReceived with the looper locked.
//
// Every handler has a token in the kit's registry, so a BMessenger can reach it without a
// pointer; deleting the handler withdraws the token. Delete a handler only while its
// looper is locked (or after removing it). MessageReceived passes what it does not handle
// to the next handler, and drops it when there is none.
#ifndef WF_HANDLER_H
#define WF_HANDLER_H

#include <atomic>

#include <SupportDefs.h>

class BLooper;
class BMessage;

class BHandler
{
public:
	BHandler(const char* name = NULL);
	virtual ~BHandler();

	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const { return fLooper; }

	void SetName(const char* name);
	const char* Name() const;

	virtual void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const { return fNextHandler; }

	// Locks this handler's looper; false when it has none or it is gone meanwhile.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

private:
	friend class BLooper;
	friend class BMessenger;

	void _SetLooper(BLooper* looper);

	char* fName;
	int32 fToken;
	BLooper* fLooper;
	// The looper's token, read by other threads in LockLooper.
	std::atomic<int32> fLooperToken;
	BHandler* fNextHandler;
};

#endif
