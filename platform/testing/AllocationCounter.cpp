#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int64_t> sAllocations{0};
thread_local uint64_t tAllocations = 0;

void* Allocate(size_t size)
{
	sAllocations.fetch_add(1, std::memory_order_relaxed);
	tAllocations++;
	if (void* block = malloc(size == 0 ? 1 : size))
		return block;
	throw std::bad_alloc();
}
} // namespace

int64_t wf::testing::AllocationCount()
{
	return sAllocations.load(std::memory_order_relaxed);
}

uint64_t wf::testing::ThreadAllocations()
{
	return tAllocations;
}

void* operator new(size_t size)
{
	return Allocate(size);
}

void* operator new[](size_t size)
{
	return Allocate(size);
}

void operator delete(void* block) noexcept
{
	free(block);
}

void operator delete[](void* block) noexcept
{
	free(block);
}

void operator delete(void* block, size_t) noexcept
{
	free(block);
}

void operator delete[](void* block, size_t) noexcept
{
	free(block);
}
