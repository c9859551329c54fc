#pragma once

// Keeps sign-in and sign-out apart from every other call on one PandoraAPI without the
// window thread ever waiting: background threads run ordinary calls inside Read() (any
// number at once) and session changes inside Write() (alone). Writers run in the order
// their tickets were taken, so a sign-out requested before a sign-in is carried out before
// it even when the threads start the other way round.
//
// From the moment a ticket is taken, calls that arrive at Read() wait behind its writer,
// so a stream of overlapping calls cannot hold a sign-in or sign-out back: it waits only
// for the calls already running (each bounded by the transport's deadline) and for the
// writers ahead of it.
//
// TakeTicket() is cheap and never blocks: call it on the window thread when the operation
// is started. Read() and Write() block, so call them only on background threads. Every
// ticket taken must be passed to Write().

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class ServiceGate
{
public:
	uint64_t TakeTicket();
	// Waits for every earlier ticket's writer and for running readers, then runs `work`
	// alone.
	void Write(uint64_t ticket, const std::function<void()>& work);
	// Runs `work` while no writer runs or waits.
	void Read(const std::function<void()>& work);

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	uint64_t fNextTicket = 0;
	uint64_t fServing = 0;
	int fReaders = 0;
};
