// Counts the heap blocks taken through operator new, for the tests and benchmarks that check
// a path allocates nothing. A program that calls either function gets this file's global
// operator new and delete (plain, sized, array), which count and then use malloc and free;
// nothing else changes.
#ifndef WF_TESTING_ALLOCATION_COUNTER_H
#define WF_TESTING_ALLOCATION_COUNTER_H

#include <cstdint>

namespace wf::testing {

// Blocks taken since the process started, by any thread.
int64_t AllocationCount();
// Blocks taken so far by the calling thread.
uint64_t ThreadAllocations();

} // namespace wf::testing

#endif
