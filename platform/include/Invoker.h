// BInvoker: a message and a target, and the act of sending one to the other. Controls and
// menu items are invokers. The invoker owns its message (SetMessage deletes the old one).
// The target is held as a BMessenger, so invoking after the target is gone fails cleanly.
// Invoke posts a copy; it never calls into the target directly.
#ifndef _INVOKER_H
#define _INVOKER_H

#include <AppDefs.h>
#include <Messenger.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker
{
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage; }
	uint32 Command() const;

	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const { return true; }
	BHandler* Target(BLooper** looper = NULL) const;
	BMessenger Messenger() const { return fMessenger; }

	// Sends message, or the invoker's own when null; B_BAD_VALUE without either.
	virtual status_t Invoke(BMessage* message = NULL);
	// Invoke on behalf of a change of kind (B_CONTROL_MODIFIED …); while it runs,
	// InvokeKind tells Invoke so. A null message then means "nothing to send" for controls.
	status_t InvokeNotify(BMessage* message, uint32 kind = B_CONTROL_INVOKED);

protected:
	uint32 InvokeKind(bool* notify = NULL) const;

private:
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	BMessage* fMessage;
	BMessenger fMessenger;
	uint32 fInvokeKind;
	bool fNotify;
};

#endif
