// Private to the kits and their testing hooks: a stopped system_time() for tests.
#ifndef WF_TEST_CLOCK_H
#define WF_TEST_CLOCK_H

#include <SupportDefs.h>

namespace BPrivate {

// From now on system_time() answers at; a negative value lets the clock run again.
void set_stopped_system_time(bigtime_t at);
bigtime_t stopped_system_time();

} // namespace BPrivate

#endif
