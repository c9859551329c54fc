/*
 * Replaces the global plain, array and nothrow operator new so that each call passes through one
 * function, which counts it and may refuse it. The count and the refused size are both
 * thread-local, so a test neither sees nor disturbs what other threads allocate. The memory comes
 * from malloc, so the delete forms hand it to free.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local uint64_t tAllocations = 0;
thread_local std::size_t tFailingSize = 0;

void* Allocate(std::size_t size) noexcept
{
	tAllocations++;
	if (tFailingSize != 0 && size == tFailingSize)
		return nullptr;
	// malloc(0) may return null, which the callers would take for a failed allocation.
	return std::malloc(size == 0 ? 1 : size);
}
} // namespace

namespace wf::testing {

uint64_t ThreadAllocations()
{
	return tAllocations;
}

void FailThreadAllocationsOfSize(std::size_t size)
{
	tFailingSize = size;
}

} // namespace wf::testing

void* operator new(std::size_t size)
{
	if (void* p = Allocate(size))
		return p;
	throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
	return operator new(size);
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

void operator delete(void* p) noexcept
{
	std::free(p);
}

void operator delete[](void* p) noexcept
{
	std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
	std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
	std::free(p);
}
