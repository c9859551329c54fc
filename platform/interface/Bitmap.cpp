/*
 * Allocates a pixel buffer and copies raw rows into it. The constructors all end in _Init, which
 * derives the row length and buffer size from the bounds and colour space, then allocates the
 * memory that the destructor frees. ImportBits and SetBits only copy bytes: a colour space other
 * than the bitmap's own is refused rather than converted. ImportBits works by rows and copes with
 * differing row lengths, while SetBits writes one continuous run.
 */
#include <Bitmap.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow,
                 screen_id screenID)
{
	_Init(bounds, flags, colorSpace, bytesPerRow);
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews, bool needsContiguous)
{
	uint32 flags = (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
	               (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	_Init(bounds, flags, colorSpace, B_ANY_BYTES_PER_ROW);
}

// Takes the source's bounds, colour space and row length, so both buffers have the same layout and
// one memcpy of fBitsLength moves every row, padding included.
BBitmap::BBitmap(const BBitmap* source, uint32 flags)
{
	if (source == NULL || !source->IsValid()) {
		_Init(BRect(), flags, B_NO_COLOR_SPACE, B_ANY_BYTES_PER_ROW);
		// Set after _Init, which writes its own status, so a missing or invalid source is reported
		// as B_BAD_VALUE.
		fInitStatus = B_BAD_VALUE;
		return;
	}
	_Init(source->Bounds(), flags, source->ColorSpace(), source->BytesPerRow());
	if (IsValid())
		memcpy(fBits, source->fBits, fBitsLength);
}

BBitmap::BBitmap(const BBitmap& source, uint32 flags) : BBitmap(&source, flags)
{
}

BBitmap::BBitmap(const BBitmap& source) : BBitmap(&source, source.Flags())
{
}

BBitmap::~BBitmap()
{
	free(fBits);
}

void BBitmap::_Init(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow)
{
	// Everything starts in the failed state, so any early return below leaves no buffer, zero
	// lengths and an error status.
	fBits = NULL;
	fBitsLength = 0;
	fBytesPerRow = 0;
	fColorSpace = colorSpace;
	fBounds = bounds;
	fFlags = flags;
	fInitStatus = B_BAD_VALUE;

	size_t chunk;
	size_t alignment;
	size_t perChunk;
	if (get_pixel_size_for(colorSpace, &chunk, &alignment, &perChunk) != B_OK)
		return;
	// Check in double before any conversion: a float beyond int range, NaN or infinity
	// must not reach an integer cast.
	if (!isfinite(bounds.left) || !isfinite(bounds.top) || !isfinite(bounds.right) ||
	    !isfinite(bounds.bottom) || !bounds.IsValid())
		return;
	// Both edges belong to the rectangle, hence the + 1: left 0 and right 9 give 10 pixels.
	double width = ceil((double)bounds.right - bounds.left) + 1;
	double height = ceil((double)bounds.bottom - bounds.top) + 1;
	if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension)
		return;

	// Pixels round up to whole chunks, then bytes round up to the alignment. With 8 pixels per
	// 1-byte chunk and an alignment of 4, a width of 10 needs 2 bytes, padded to 4.
	int64 rowBytes = ((int64)width + perChunk - 1) / perChunk * chunk;
	rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
	// A caller's row length is taken as it is, but must hold at least the padded row.
	if (bytesPerRow != B_ANY_BYTES_PER_ROW) {
		if (bytesPerRow < rowBytes)
			return;
		rowBytes = bytesPerRow;
	}
	// Computed in 64 bits, as the product may exceed the int32 that fBitsLength can hold.
	int64 length = rowBytes * (int64)height;
	if (length > INT32_MAX)
		return;

	fBits = (uint8*)calloc(1, (size_t)length);
	if (fBits == NULL) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	if ((flags & B_BITMAP_CLEAR_TO_WHITE) != 0)
		memset(fBits, 0xff, (size_t)length);
	fBitsLength = (int32)length;
	fBytesPerRow = (int32)rowBytes;
	fInitStatus = B_OK;
}

status_t BBitmap::ImportBits(const void* data, int32 length, int32 bpr, int32 offset,
                             color_space colorSpace)
{
	if (!IsValid())
		return B_NO_INIT;
	if (data == NULL || length < 0 || offset < 0 || offset > fBitsLength)
		return B_BAD_VALUE;
	if (colorSpace != fColorSpace)
		return B_BAD_VALUE;
	if (bpr == B_ANY_BYTES_PER_ROW)
		bpr = fBytesPerRow;
	if (bpr <= 0)
		return B_BAD_VALUE;

	// Copy row by row: rows of the source are bpr apart, ours fBytesPerRow apart.
	const uint8* source = (const uint8*)data;
	// The offset may fall inside a row. With 8 bytes per row, offset 10 is row 1, column 2, so at
	// most 6 bytes fit there; later rows start at column 0. An offset equal to fBitsLength gives
	// row == rows and copies nothing.
	int32 row = offset / fBytesPerRow;
	int32 column = offset % fBytesPerRow;
	int32 rows = fBitsLength / fBytesPerRow;
	while (length > 0 && row < rows) {
		int32 chunk = min_c(min_c(bpr, fBytesPerRow - column), length);
		memcpy(fBits + (int64)row * fBytesPerRow + column, source, chunk);
		// The source advances by a full source row even when fewer bytes were copied, which skips
		// its padding or excess; the last row may be short.
		int32 step = min_c(bpr, length);
		source += step;
		length -= step;
		column = 0;
		row++;
	}
	return B_OK;
}

status_t BBitmap::ImportBits(const BBitmap* bitmap)
{
	if (!IsValid())
		return B_NO_INIT;
	if (bitmap == NULL || !bitmap->IsValid() || bitmap->ColorSpace() != fColorSpace)
		return B_BAD_VALUE;
	// Only the rows and bytes that both bitmaps have are copied; the rest of this buffer keeps its
	// contents.
	int32 rows = min_c(fBitsLength / fBytesPerRow, bitmap->fBitsLength / bitmap->fBytesPerRow);
	int32 rowBytes = min_c(fBytesPerRow, bitmap->fBytesPerRow);
	for (int32 y = 0; y < rows; y++) {
		memcpy(fBits + (int64)y * fBytesPerRow, bitmap->fBits + (int64)y * bitmap->fBytesPerRow,
		       rowBytes);
	}
	return B_OK;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space colorSpace)
{
	if (!IsValid() || data == NULL || length < 0 || offset < 0 || offset >= fBitsLength)
		return;
	if (colorSpace != fColorSpace)
		return;
	// Data running past the end of the buffer is cut off, not refused.
	memcpy(fBits + offset, data, min_c(length, fBitsLength - offset));
}
