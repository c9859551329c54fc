/*
 * Copies a byte array into an anonymous mapping and unmaps it from the front as reading moves on;
 * fReleased marks where the remaining mapping begins, so ReleaseBefore and the destructor do not
 * unmap the same page twice.
 */
#include "PagedBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

size_t PageSize()
{
	static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	return size;
}

} // namespace

PagedBytes::~PagedBytes()
{
	if (fData != nullptr && fMapped > fReleased)
		munmap(fData + fReleased, fMapped - fReleased);
}

bool PagedBytes::Assign(const uint8_t* data, size_t size)
{
	if (fData != nullptr || size == 0)
		return false;
	size_t page = PageSize();
	// Rounds up to whole pages: 5000 bytes with 4096-byte pages map 8192.
	size_t mapped = (size + page - 1) / page * page;
	void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (pages == MAP_FAILED)
		return false;
	fData = static_cast<uint8_t*>(pages);
	fSize = size;
	fMapped = mapped;
	memcpy(fData, data, size);
	return true;
}

void PagedBytes::ReleaseBefore(size_t offset)
{
	if (fData == nullptr)
		return;
	size_t page = PageSize();
	// Past the last byte the last page goes too, though the reader never filled it.
	size_t end = offset < fSize ? offset / page * page : fMapped;
	// An offset within the page already reached, or further back, changes nothing.
	if (end <= fReleased)
		return;
	munmap(fData + fReleased, end - fReleased);
	fReleased = end;
}
