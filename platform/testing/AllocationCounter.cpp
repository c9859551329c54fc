/*
 * Replaces the global new and delete so that these allocations pass through Allocate, which counts
 * each for the process and for the thread before it calls malloc. The plain forms throw on failure
 * and the nothrow forms give null.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed order is enough, as the number guards no other data.
std::atomic<int64_t> sAllocations{0};
thread_local uint64_t tAllocations = 0;
thread_local std::size_t tFailingSize = 0;

void* Allocate(std::size_t size) noexcept
{
	sAllocations.fetch_add(1, std::memory_order_relaxed);
	tAllocations++;
	// Comes after the counting, so a refused request is counted as well.
	if (tFailingSize != 0 && size == tFailingSize)
		return nullptr;
	// malloc(0) may give null, which would look like a failure.
	return malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size)
{
	if (void* block = Allocate(size))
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

void wf::testing::FailThreadAllocationsOfSize(std::size_t size)
{
	tFailingSize = size;
}

void* operator new(std::size_t size)
{
	return AllocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
	return AllocateOrThrow(size);
}

// Defined too, so new (std::nothrow) is counted and can fail (a sanitizer's runtime would
// otherwise answer it).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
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

void operator delete(void* block, std::size_t) noexcept
{
	free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
	free(block);
}
