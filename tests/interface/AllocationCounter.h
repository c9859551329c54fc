// Counts operator new calls per thread, so a test can see that a path allocates nothing,
// and can make the calling thread's allocations of one size fail, to reach the paths that
// handle a failed allocation.
#ifndef WF_TESTS_ALLOCATION_COUNTER_H
#define WF_TESTS_ALLOCATION_COUNTER_H

#include <cstddef>
#include <cstdint>

namespace wf::testing {

// Allocations made so far by the calling thread.
uint64_t ThreadAllocations();

// From now on the calling thread's allocations of exactly size bytes fail (operator new
// throws, new (std::nothrow) gives null); 0 lets them succeed again.
void FailThreadAllocationsOfSize(std::size_t size);

} // namespace wf::testing

#endif
