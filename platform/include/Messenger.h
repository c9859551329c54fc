// BMessenger: the address of a handler (or of a looper's preferred handler), usable from
// any thread. It holds a token, not a pointer: sending to a target that is gone fails with
// B_BAD_PORT_ID (looper gone) or B_BAD_HANDLER (handler gone) and touches nothing freed.
// A plain value; copies address the same target.
#ifndef WF_MESSENGER_H
#define WF_MESSENGER_H

#include <memory>

#include <Message.h>
#include <OS.h>

class BHandler;
class BLooper;

namespace BPrivate {
class LooperPort;
}

class BMessenger
{
public:
	BMessenger();
	// Targets handler (which must belong to a looper), or, with handler NULL, looper's
	// preferred handler. result gets B_OK, B_BAD_VALUE (nothing given), B_BAD_HANDLER
	// (handler without looper) or B_MISMATCHED_VALUES (handler not of that looper).
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	BMessenger(const BMessenger& other) = default;
	BMessenger& operator=(const BMessenger& other) = default;
	~BMessenger();

	status_t SetTo(const BHandler* handler, const BLooper* looper = NULL);

	bool IsTargetLocal() const { return true; }
	// The target handler and its looper, both NULL when gone. Pointers are only safe to use
	// while the looper is locked (see LockTarget).
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Queues a copy of the message; replies go to replyTo.
	status_t SendMessage(uint32 command, BHandler* replyTo = NULL) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = NULL,
	                     bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(BMessage* message, BMessenger replyTo,
	                     bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	// Sends and waits for the reply. A target that deletes the message without replying
	// gives a B_NO_REPLY reply. B_TIMED_OUT when replyTimeout passes first; B_WOULD_BLOCK
	// when called on the target looper's own thread.
	status_t SendMessage(uint32 command, BMessage* reply) const;
	status_t SendMessage(BMessage* message, BMessage* reply,
	                     bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
	                     bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

	bool IsValid() const;
	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }
	bool operator<(const BMessenger& other) const;

private:
	friend class BMessage;
	friend class BLooper;
	friend class BMessageRunner;

	status_t _Send(BMessage* message, int32 replyToken,
	               const std::shared_ptr<BPrivate::LooperPort>& replyPort,
	               const std::shared_ptr<BPrivate::ReplyChannel>& channel) const;

	std::shared_ptr<BPrivate::LooperPort> fPort;
	int32 fHandlerToken;
	bool fPreferred;
};

#endif
