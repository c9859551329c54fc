/*
 * Drives the kits' stopped clock for tests: a stop freezes it at the current system_time(), and
 * advances add to that frozen value.
 */
#include "ClockTesting.h"

#include <OS.h>

#include "support/TestClock.h"

namespace wf::testing {

void StopSystemTime()
{
	BPrivate::set_stopped_system_time(system_time());
}

void AdvanceSystemTime(bigtime_t microseconds)
{
	bigtime_t stopped = BPrivate::stopped_system_time();
	if (stopped >= 0)
		BPrivate::set_stopped_system_time(stopped + microseconds);
}

void ResumeSystemTime()
{
	BPrivate::set_stopped_system_time(-1);
}

} // namespace wf::testing
