/*
 * Addresses a handler by its looper's port and a token instead of by pointer, so each use looks
 * the token up again and notices a handler that has gone or moved. A preferred target names just
 * the looper and skips that lookup. Every send ends in _Send, which queues a copy on the port; the
 * synchronous forms then wait on a reply channel that travels with the copy.
 */
#include <Messenger.h>

#include <Handler.h>
#include <Looper.h>

#include "LooperPort.h"

using BPrivate::LooperPort;

BMessenger::BMessenger() : fHandlerToken(0), fPreferred(false)
{
}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
    : fHandlerToken(0), fPreferred(false)
{
	status_t status = SetTo(handler, looper);
	if (result != NULL)
		*result = status;
}

BMessenger::~BMessenger()
{
}

// The old target is cleared first, so a failed call leaves the messenger without one.
status_t BMessenger::SetTo(const BHandler* handler, const BLooper* looper)
{
	fPort.reset();
	fHandlerToken = 0;
	fPreferred = false;
	if (handler != NULL) {
		BLooper* owner = handler->Looper();
		if (owner == NULL)
			return B_BAD_HANDLER;
		// A looper given along with a handler serves only as a check; it must be the one the
		// handler belongs to.
		if (looper != NULL && looper != owner)
			return B_MISMATCHED_VALUES;
		fPort = owner->fPort;
		fHandlerToken = handler->fToken;
		return B_OK;
	}
	if (looper == NULL)
		return B_BAD_VALUE;
	fPort = looper->fPort;
	fHandlerToken = looper->fToken;
	fPreferred = true;
	return B_OK;
}

// For a preferred target the result is NULL while `looper` is still filled in, so NULL alone does
// not mean that the target is gone.
BHandler* BMessenger::Target(BLooper** looper) const
{
	BLooper* targetLooper = NULL;
	BHandler* handler = NULL;
	if (fPort != nullptr) {
		targetLooper = fPort->Looper();
		if (targetLooper != NULL && !fPreferred) {
			std::shared_ptr<LooperPort> port;
			// The lookup can find a handler that now belongs to another looper; its pointer is
			// dropped, since this messenger's port no longer leads to it.
			if (!BPrivate::LookupHandler(fHandlerToken, &handler, &port) || port != fPort)
				handler = NULL;
		}
	}
	if (looper != NULL)
		*looper = targetLooper;
	return handler;
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

// On B_OK the caller holds the looper's lock and has to release it.
status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (fPort == nullptr)
		return B_BAD_PORT_ID;
	// A local reference keeps the port alive during the wait, even if this messenger is retargeted
	// meanwhile.
	std::shared_ptr<LooperPort> port = fPort;
	status_t status = port->Lock(timeout);
	if (status == B_BAD_VALUE)
		return B_BAD_PORT_ID;
	if (status != B_OK)
		return status;
	// Checked only once the lock is held, because the handler may leave while this thread waits.
	// The lock is released on failure, as the caller unlocks only after B_OK.
	if (!fPreferred) {
		std::shared_ptr<LooperPort> handlerPort;
		if (!BPrivate::LookupHandler(fHandlerToken, NULL, &handlerPort) || handlerPort != port) {
			port->Unlock();
			return B_BAD_HANDLER;
		}
	}
	return B_OK;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	// A message on the stack is enough, because _Send queues a copy.
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	BMessenger replyMessenger;
	// If `replyTo` has no looper, the messenger stays empty and the message goes out without a
	// reply port.
	if (replyTo != NULL)
		replyMessenger.SetTo(replyTo);
	return SendMessage(message, replyMessenger, timeout);
}

status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
	// Queues never fill here, so delivery does not wait and timeout has nothing to bound.
	return _Send(message, replyTo.fHandlerToken, replyTo.fPort, nullptr);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout,
                                 bigtime_t replyTimeout) const
{
	if (message == NULL || reply == NULL)
		return B_BAD_VALUE;
	if (fPort != nullptr && fPort->LooperThread() == find_thread(NULL))
		return B_WOULD_BLOCK; // the reply could only come from this very thread
	// Shared between this call and the queued copy, so the channel stays alive for the receiving
	// side even if Wait gives up first.
	auto channel = std::make_shared<BPrivate::ReplyChannel>();
	status_t status = _Send(message, 0, nullptr, channel);
	if (status != B_OK)
		return status;
	return channel->Wait(replyTimeout, reply);
}

// The caller keeps ownership of `message` and may change or delete it after the call.
status_t BMessenger::_Send(BMessage* message, int32 replyToken,
                           const std::shared_ptr<LooperPort>& replyPort,
                           const std::shared_ptr<BPrivate::ReplyChannel>& channel) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	if (fPort == nullptr)
		return B_BAD_PORT_ID;
	if (!fPreferred) {
		std::shared_ptr<LooperPort> handlerPort;
		// The error tells a missing handler on an open port from a port that has closed.
		if (!BPrivate::LookupHandler(fHandlerToken, NULL, &handlerPort) || handlerPort != fPort)
			return fPort->IsOpen() ? B_BAD_HANDLER : B_BAD_PORT_ID;
	}
	BMessage* copy = new BMessage(*message);
	// The source may itself have been delivered before, so its delivery state is dropped before
	// this delivery's is set.
	copy->_ClearDelivery();
	copy->fTargetToken = fHandlerToken;
	copy->fPreferredTarget = fPreferred;
	copy->fReplyToken = replyPort != nullptr ? replyToken : 0;
	copy->fReplyPort = replyPort;
	copy->fReplyChannel = channel;
	return fPort->Push(copy);
}

// The answer holds only for the moment of the call; _Send and LockTarget do their own checks.
bool BMessenger::IsValid() const
{
	if (fPort == nullptr || !fPort->IsOpen())
		return false;
	if (fPreferred)
		return true;
	std::shared_ptr<LooperPort> handlerPort;
	return BPrivate::LookupHandler(fHandlerToken, NULL, &handlerPort) && handlerPort == fPort;
}

// A messenger to a looper as preferred target differs from one to that looper as a handler,
// although port and token match. Two empty messengers are equal.
bool BMessenger::operator==(const BMessenger& other) const
{
	return fPort == other.fPort && fHandlerToken == other.fHandlerToken &&
	       fPreferred == other.fPreferred;
}

// Uses the same three members as operator==, so neither of two messengers sorts first exactly when
// they are equal. Ports compare by address, so the order means nothing beyond this process.
bool BMessenger::operator<(const BMessenger& other) const
{
	if (fPort != other.fPort)
		return fPort < other.fPort;
	if (fHandlerToken != other.fHandlerToken)
		return fHandlerToken < other.fHandlerToken;
	return fPreferred < other.fPreferred;
}
