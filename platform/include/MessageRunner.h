// BMessageRunner: sends a copy of a message to a target every `interval` microseconds,
// `count` times (-1: until deleted). The first message goes one interval after creation.
//
// The target's looper sends the messages itself when they are due (no timer thread: a tick
// wakes the target's thread alone); a looper kept busy past a tick gets the missed ones when
// it comes back. After the destructor returns no further message is sent; a message already
// queued at the target is still delivered. InitCheck() fails for an invalid target, a
// non-positive interval or count 0.
#ifndef WF_MESSAGE_RUNNER_H
#define WF_MESSAGE_RUNNER_H

#include <Messenger.h>

class BMessageRunner
{
public:
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
	               int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
	               int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
	               BMessenger replyTo);
	virtual ~BMessageRunner();

	BMessageRunner(const BMessageRunner&) = delete;
	BMessageRunner& operator=(const BMessageRunner&) = delete;

	status_t InitCheck() const { return fInitStatus; }
	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	// B_BAD_VALUE once the runner has sent its count.
	status_t GetInfo(bigtime_t* interval, int32* count) const;

private:
	void _Init(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
	           BMessenger replyTo);

	std::shared_ptr<BPrivate::LooperPort> fPort; // the target's
	int32 fToken;
	status_t fInitStatus;
};

#endif
