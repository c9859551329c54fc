/*
 * Registers a message to be sent at an interval as a timer on the port of the target's looper. The
 * constructors all go through _Init, which stores the port and the timer's token. The later calls
 * and the destructor use that pair, and a token of zero marks a runner without a timer.
 */
#include <MessageRunner.h>

#include "LooperPort.h"

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
{
	_Init(target, message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count)
{
	_Init(target, &message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count, BMessenger replyTo)
{
	_Init(target, message, interval, count, replyTo);
}

BMessageRunner::~BMessageRunner()
{
	// Without a timer there is nothing to remove, and fPort may never have been set.
	if (fToken > 0)
		fPort->RemoveTimer(fToken);
}

void BMessageRunner::_Init(BMessenger target, const BMessage* message, bigtime_t interval,
                           int32 count, BMessenger replyTo)
{
	fToken = 0;
	// A count may be positive or -1. IsValid also guarantees that the target has a port, which the
	// AddTimer call below relies on.
	if (message == NULL || interval <= 0 || count == 0 || count < -1 || !target.IsValid()) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	fPort = target.fPort;
	// The last value is an absolute time: an interval of 500000 microseconds puts it half a second
	// from now.
	BPrivate::LooperPort::Timer timer{target,   *message, replyTo,
	                                  interval, count,    system_time() + interval};
	fToken = fPort->AddTimer(std::move(timer));
	fInitStatus = B_OK;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	// _Init leaves the token at zero when it refuses its arguments, so this test also guards the
	// use of fPort.
	if (fToken <= 0)
		return B_NO_INIT;
	return fPort->SetTimerInterval(fToken, interval);
}

status_t BMessageRunner::SetCount(int32 count)
{
	if (fToken <= 0)
		return B_NO_INIT;
	return fPort->SetTimerCount(fToken, count);
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	if (fToken <= 0)
		return B_NO_INIT;
	return fPort->GetTimerInfo(fToken, interval, count);
}
