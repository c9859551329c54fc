/*
 * A writer enters when fServing reaches its ticket and fReaders is zero; readers enter while
 * fServing equals fNextTicket.
 */
#include "ServiceGate.h"

uint64_t ServiceGate::TakeTicket()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fNextTicket++;
}

void ServiceGate::Write(uint64_t ticket, const std::function<void()>& work)
{
	std::unique_lock<std::mutex> hold(fLock);
	fChanged.wait(hold, [&] { return fServing == ticket && fReaders == 0; });
	hold.unlock();
	work();
	hold.lock();
	// Advancing only after work() keeps others out while the lock is released.
	fServing++;
	fChanged.notify_all();
}

void ServiceGate::Read(const std::function<void()>& work)
{
	std::unique_lock<std::mutex> hold(fLock);
	// No ticket outstanding: nobody writes or waits to.
	fChanged.wait(hold, [&] { return fServing == fNextTicket; });
	fReaders++;
	hold.unlock();
	work();
	hold.lock();
	if (--fReaders == 0)
		fChanged.notify_all();
}
