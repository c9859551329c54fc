#pragma once

// Keeps sign-in and sign-out apart from every other call on one PandoraAPI without the
// window thread ever waiting: background threads run ordinary calls inside Read() (any
// number at once) and session changes inside Write() (alone). Writers run in the order
// their tickets were taken, so a sign-out requested before a sign-in is carried out before
// it even when the threads start the other way round.
//
// TakeTicket() is cheap and never blocks: call it on the window thread when the operation
// is started. Read() and Write() block, so call them only on background threads.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>

class ServiceGate
{
public:
	uint64_t TakeTicket();
	// Waits for every earlier ticket's writer and for running readers, then runs `work`
	// alone.
	void Write(uint64_t ticket, const std::function<void()>& work);
	// Runs `work` while no writer runs.
	void Read(const std::function<void()>& work);

private:
	std::shared_mutex fGate;
	std::mutex fOrderLock;
	std::condition_variable fTurn;
	uint64_t fNextTicket = 0;
	uint64_t fServing = 0;
};
