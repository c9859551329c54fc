// Stops the kits' clock for tests that need events a chosen number of microseconds apart
// (a double click at the edge of its time), instead of sleeping. While it is stopped,
// system_time() stands still on every thread: time-outs measured with it do not run out and
// message runners do not fire. Call from the test thread; resume before the test ends.
#ifndef WF_TESTING_CLOCK_TESTING_H
#define WF_TESTING_CLOCK_TESTING_H

#include <SupportDefs.h>

namespace wf::testing {

// Stops the clock at its current reading.
void StopSystemTime();
// Moves the stopped clock on; nothing when it runs.
void AdvanceSystemTime(bigtime_t microseconds);
// Lets the clock run again from the real time.
void ResumeSystemTime();

} // namespace wf::testing

#endif
