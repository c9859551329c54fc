/*
 * Wraps the Linux futex call for threads of one process that wait on a 32-bit word. The kernel
 * compares the word with the expected value again before sleeping, so a change made just before
 * the call isn't missed.
 */
#include "Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace BPrivate {

static_assert(sizeof(std::atomic<uint32>) == sizeof(uint32) &&
              std::atomic<uint32>::is_always_lock_free);

bool futex_wait_until(std::atomic<uint32>& word, uint32 expected, nanotime_t deadline)
{
	// FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC time (FUTEX_WAIT a relative one).
	timespec until = {};
	if (deadline >= 0) {
		// 2500000000 ns splits into 2 s and 500000000 ns.
		until.tv_sec = time_t(deadline / 1000000000);
		until.tv_nsec = long(deadline % 1000000000);
	}
	long result =
	    syscall(SYS_futex, reinterpret_cast<uint32*>(&word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
	            expected, deadline >= 0 ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
	// A changed word or a signal also fails the call, yet gives true; only a timeout gives false.
	return result == 0 || errno != ETIMEDOUT;
}

void futex_wake_all(std::atomic<uint32>& word)
{
	syscall(SYS_futex, reinterpret_cast<uint32*>(&word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX,
	        nullptr, nullptr, 0);
}

} // namespace BPrivate
