#include <Handler.h>

#include <stdlib.h>
#include <string.h>

#include <Looper.h>

#include "LooperPort.h"

BHandler::BHandler(const char* name)
    : fName(name != NULL ? strdup(name) : NULL), fLooper(NULL), fLooperToken(0), fNextHandler(NULL)
{
	fToken = BPrivate::RegisterHandler(this);
}

BHandler::~BHandler()
{
	// A handler deleted while still attached leaves its looper first (the looper is
	// locked by the deleting thread, as it must be).
	if (fLooper != NULL && fLooper != this)
		fLooper->RemoveHandler(this);
	BPrivate::UnregisterHandler(fToken);
	free(fName);
}

void BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != NULL && fNextHandler != this)
		fNextHandler->MessageReceived(message);
}

void BHandler::SetName(const char* name)
{
	free(fName);
	fName = name != NULL ? strdup(name) : NULL;
}

const char* BHandler::Name() const
{
	return fName;
}

void BHandler::SetNextHandler(BHandler* handler)
{
	if (handler == this)
		return;
	fNextHandler = handler;
}

bool BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	// Only the looper's token is read here: the looper may be deleted by another thread
	// at any moment, and its port tells whether it still exists.
	int32 looperToken = fLooperToken.load();
	if (looperToken == 0)
		return B_BAD_VALUE;
	BHandler* looperHandler = NULL;
	std::shared_ptr<BPrivate::LooperPort> port;
	if (!BPrivate::LookupHandler(looperToken, &looperHandler, &port) || port == nullptr)
		return B_BAD_VALUE;
	status_t status = port->Lock(timeout);
	if (status != B_OK)
		return status;
	if (fLooperToken.load() != looperToken) {
		port->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void BHandler::UnlockLooper()
{
	if (fLooper != NULL)
		fLooper->Unlock();
}

void BHandler::_SetLooper(BLooper* looper)
{
	fLooper = looper;
	fLooperToken.store(looper != NULL ? looper->fToken : 0);
	BPrivate::SetHandlerPort(fToken, looper != NULL ? looper->fPort : nullptr);
}
