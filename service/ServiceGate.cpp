#include "ServiceGate.h"

uint64_t ServiceGate::TakeTicket()
{
	std::lock_guard<std::mutex> hold(fOrderLock);
	return fNextTicket++;
}

void ServiceGate::Write(uint64_t ticket, const std::function<void()>& work)
{
	{
		std::unique_lock<std::mutex> order(fOrderLock);
		fTurn.wait(order, [&] { return fServing == ticket; });
	}
	{
		std::unique_lock<std::shared_mutex> alone(fGate);
		work();
	}
	{
		std::lock_guard<std::mutex> order(fOrderLock);
		fServing++;
	}
	fTurn.notify_all();
}

void ServiceGate::Read(const std::function<void()>& work)
{
	std::shared_lock<std::shared_mutex> shared(fGate);
	work();
}
