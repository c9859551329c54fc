// Counts the heap blocks the whole process takes through operator new, for the tests and
// benchmarks that check a path allocates nothing once warm. Linking this file replaces the
// global operator new and delete (plain, sized, array) with ones that count and then use
// malloc and free; nothing else changes.
#ifndef WF_TESTING_ALLOCATION_COUNTER_H
#define WF_TESTING_ALLOCATION_COUNTER_H

#include <cstdint>

namespace wf::testing {

// Blocks taken since the process started, by any thread.
int64_t AllocationCount();

} // namespace wf::testing

#endif
