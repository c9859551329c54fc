// BBitmap: an image in memory, rows of pixels in one of the colour spaces.
//
// The bitmap owns its pixels. Rows are BytesPerRow() apart (at least the row's bytes,
// rounded up to 4 bytes); step rows by it, never by the width. The pixels start zeroed.
// A bitmap whose bounds are invalid, not finite, larger than kMaxDimension on a side or
// whose pixel bytes would overflow is not created: InitCheck() fails, Bits() is NULL and
// the sizes are 0. Nothing throws. The bitmap does not lock: one thread at a time.
#ifndef WF_BITMAP_H
#define WF_BITMAP_H

#include <GraphicsDefs.h>
#include <Rect.h>

enum
{
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_AREA = 0x00000004,
	B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
	B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
	B_BITMAP_IS_OFFSCREEN = 0x00000020,
	B_BITMAP_WILL_OVERLAY = 0x00000040 | B_BITMAP_IS_OFFSCREEN,
	B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
	B_BITMAP_NO_SERVER_LINK = 0x00000100,
};

#define B_ANY_BYTES_PER_ROW (-1)

class BBitmap
{
public:
	static constexpr int32 kMaxDimension = 16384;

	BBitmap(BRect bounds, uint32 flags, color_space colorSpace,
	        int32 bytesPerRow = B_ANY_BYTES_PER_ROW, screen_id screenID = B_MAIN_SCREEN_ID);
	BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false,
	        bool needsContiguous = false);
	// A copy of source's pixels, bounds and colour space (flags as given).
	BBitmap(const BBitmap* source, uint32 flags = 0);
	BBitmap(const BBitmap& source, uint32 flags);
	BBitmap(const BBitmap& source);
	virtual ~BBitmap();

	BBitmap& operator=(const BBitmap&) = delete;

	status_t InitCheck() const { return fInitStatus; }
	bool IsValid() const { return fInitStatus == B_OK; }

	void* Bits() const { return fBits; }
	int32 BitsLength() const { return fBitsLength; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	color_space ColorSpace() const { return fColorSpace; }
	BRect Bounds() const { return fBounds; }
	uint32 Flags() const { return fFlags; }

	// Copies length bytes of rows bpr apart (B_ANY_BYTES_PER_ROW: packed) in colorSpace,
	// which must be the bitmap's own, into the bitmap from byte offset on. Rows are cut
	// to this bitmap's width. B_BAD_VALUE on mismatches, B_NO_INIT on an unusable bitmap.
	status_t ImportBits(const void* data, int32 length, int32 bpr, int32 offset,
	                    color_space colorSpace);
	// Copies the overlapping part of another bitmap of the same colour space.
	status_t ImportBits(const BBitmap* bitmap);
	// The original's raw setter: copies length bytes from offset on; no conversion.
	void SetBits(const void* data, int32 length, int32 offset, color_space colorSpace);

private:
	void _Init(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow);

	uint8* fBits;
	int32 fBitsLength;
	int32 fBytesPerRow;
	color_space fColorSpace;
	BRect fBounds;
	uint32 fFlags;
	status_t fInitStatus;
};

#endif
