#pragma once

// A copy of a byte array in memory pages of its own, whose front goes back to the system
// page by page as its reader passes it. The decode worker reads a downloaded MP3 from one:
// without it the whole MP3 stays resident until the whole track is decoded, on top of the
// whole PCM. Owned by one thread; Assign() false (and nothing held) when the pages cannot
// be had, and the caller then reads its own copy.

#include <cstddef>
#include <cstdint>

class PagedBytes
{
public:
	PagedBytes() = default;
	~PagedBytes();
	PagedBytes(const PagedBytes&) = delete;
	PagedBytes& operator=(const PagedBytes&) = delete;

	bool Assign(const uint8_t* data, size_t size);
	const uint8_t* Data() const { return fData; }
	size_t Size() const { return fSize; }
	// The bytes before `offset` are not read again: their whole pages are given back.
	void ReleaseBefore(size_t offset);

private:
	uint8_t* fData = nullptr;
	size_t fSize = 0;
	size_t fMapped = 0;   // bytes mapped, whole pages
	size_t fReleased = 0; // bytes given back from the front, whole pages
};
