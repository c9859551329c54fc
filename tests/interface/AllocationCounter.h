// Counts operator new calls per thread, so a test can see that a path allocates nothing.
#ifndef WF_TESTS_ALLOCATION_COUNTER_H
#define WF_TESTS_ALLOCATION_COUNTER_H

#include <cstdint>

namespace wf::testing {

// Allocations made so far by the calling thread.
uint64_t ThreadAllocations();

} // namespace wf::testing

#endif
