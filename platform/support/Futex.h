// Private to the kits: the one system call a looper's wait needs.
//
// A condition variable's timed wait makes a second futex call after every timeout; a looper
// woken 25 times a second by its timers pays that on every tick. These wait on a 32-bit word
// directly: the waker changes the word, then wakes. Any thread.
#ifndef WF_FUTEX_H
#define WF_FUTEX_H

#include <atomic>

#include <OS.h>

namespace BPrivate {

// Sleeps while `word` holds `expected`, until woken or until the monotonic clock (the one
// system_time_nsecs reads) reaches `deadline`; a negative deadline has no limit. Returns at
// once when the word differs; may return early (a signal), so callers look again. False when
// the deadline had passed.
bool futex_wait_until(std::atomic<uint32>& word, uint32 expected, nanotime_t deadline);
// Wakes every thread sleeping on `word`.
void futex_wake_all(std::atomic<uint32>& word);

} // namespace BPrivate

#endif
