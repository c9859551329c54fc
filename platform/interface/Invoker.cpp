/*
 * Couples a message with a target and sends it on Invoke(). The invoker owns its message and
 * deletes it when it is replaced or when the invoker goes; the target is held as a messenger, not
 * as a pointer.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker() : fMessage(NULL), fInvokeKind(B_CONTROL_INVOKED), fNotify(false)
{
}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message), fInvokeKind(B_CONTROL_INVOKED), fNotify(false)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
    : fMessage(message), fMessenger(target), fInvokeKind(B_CONTROL_INVOKED), fNotify(false)
{
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the same message again must not delete it, or fMessage would point at freed memory.
	if (message == fMessage)
		return B_OK;
	delete fMessage;
	fMessage = message;
	return B_OK;
}

uint32 BInvoker::Command() const
{
	return fMessage != NULL ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	// With neither handler nor looper the target stays cleared, and that counts as success.
	fMessenger = BMessenger();
	if (handler == NULL && looper == NULL)
		return B_OK;
	status_t result = B_OK;
	fMessenger = BMessenger(handler, looper, &result);
	return result;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fMessenger = messenger;
	return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	return fMessenger.Target(looper);
}

// A message passed in is sent instead of the invoker's own and is not kept.
status_t BInvoker::Invoke(BMessage* message)
{
	if (message == NULL)
		message = fMessage;
	if (message == NULL)
		return B_BAD_VALUE;
	return fMessenger.SendMessage(message);
}

// The kind can be read through InvokeKind() only while Invoke() runs; afterwards it is
// B_CONTROL_INVOKED again. A nested call is refused, so it cannot overwrite the kind of the outer
// one.
status_t BInvoker::InvokeNotify(BMessage* message, uint32 kind)
{
	if (fNotify)
		return B_WOULD_BLOCK;
	fInvokeKind = kind;
	fNotify = true;
	status_t result = Invoke(message);
	fNotify = false;
	fInvokeKind = B_CONTROL_INVOKED;
	return result;
}

uint32 BInvoker::InvokeKind(bool* notify) const
{
	if (notify != NULL)
		*notify = fNotify;
	return fInvokeKind;
}
