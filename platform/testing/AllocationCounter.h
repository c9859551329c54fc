// Counts the heap blocks taken through operator new, for the tests and benchmarks that check
// a path allocates nothing, and makes allocations of one size fail, for the tests that reach
// the paths handling a failed allocation. A program that calls any of these functions gets
// this file's global operator new and delete (plain, nothrow, sized, array), which count and
// then use malloc and free; nothing else changes.
#ifndef WF_TESTING_ALLOCATION_COUNTER_H
#define WF_TESTING_ALLOCATION_COUNTER_H

#include <cstddef>
#include <cstdint>

namespace wf::testing {

// Blocks taken since the process started, by any thread.
int64_t AllocationCount();
// Blocks taken so far by the calling thread.
uint64_t ThreadAllocations();

// From now on the calling thread's allocations of exactly size bytes fail (operator new
// throws, new (std::nothrow) gives null); 0 lets them succeed again.
void FailThreadAllocationsOfSize(std::size_t size);

} // namespace wf::testing

#endif
