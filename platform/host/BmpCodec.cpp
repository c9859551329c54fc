/*
 * Turns an uncompressed BMP held in memory into a 32-bit bitmap with alpha in the top byte.
 * DecodeBmp first reads the header fields, then settles how pixels become colours: through a
 * palette for 1, 4 and 8 bits, straight bytes for 24, and one Channel per mask for 16 and 32. Only
 * after the size, palette and row checks does it allocate the bitmap and convert row by row, so
 * the pixel loops do no bounds checks of their own.
 */
#include "host/BmpCodec.h"

#include "host/ImageCodec.h"

#include <Bitmap.h>

#include <vector>

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32 kCoreHeader = 12;
constexpr uint32 kInfoHeader = 40;
constexpr uint32 kRgb = 0;
constexpr uint32 kBitFields = 3;

uint32 Little16(const uint8* p)
{
	return (uint32(p[1]) << 8) | p[0];
}

uint32 Little32(const uint8* p)
{
	return (Little16(p + 2) << 16) | Little16(p);
}

// One channel of a bit-field pixel, scaled to 8 bits; a channel without bits reads as
// `missing`.
struct Channel
{
	uint32 mask = 0;
	int shift = 0;
	uint64 maximum = 0;

	// Example: mask 0x7c00 gives shift 10 and maximum 31, so a field of 31 reads as 255 and one of
	// 16 as 131. A zero mask returns early because __builtin_ctz is undefined for 0. The 64-bit
	// maximum also makes Read's multiplication 64-bit; a wide mask times 255 would overflow 32
	// bits.
	explicit Channel(uint32 bits)
	{
		mask = bits;
		if (mask == 0)
			return;
		shift = __builtin_ctz(mask);
		maximum = uint64(mask) >> shift;
	}

	uint8 Read(uint32 pixel, uint8 missing) const
	{
		if (maximum == 0)
			return missing;
		return (uint8)(((pixel & mask) >> shift) * 255 / maximum);
	}
};

} // namespace

BBitmap* DecodeBmp(const uint8* data, size_t size)
{
	// 18 bytes cover the pixel offset at 10 and the header size at 14; the subtraction of
	// kFileHeader below cannot wrap either.
	if (size < kFileHeader + 4)
		return nullptr;
	const size_t pixelOffset = Little32(data + 10);
	const uint32 headerSize = Little32(data + 14);
	int64 width, height;
	uint32 depth, compression = kRgb, paletteCount = 0;
	size_t paletteEntry = 4;
	if (headerSize == kCoreHeader) {
		if (size < kFileHeader + kCoreHeader)
			return nullptr;
		width = Little16(data + 18);
		height = Little16(data + 20);
		depth = Little16(data + 24);
		paletteEntry = 3;
	} else if (headerSize >= kInfoHeader && headerSize <= size - kFileHeader) {
		width = (int32)Little32(data + 18);
		height = (int32)Little32(data + 22);
		depth = Little16(data + 28);
		compression = Little32(data + 30);
		paletteCount = Little32(data + 46);
	} else {
		return nullptr;
	}
	const bool topDown = height < 0;
	// A negative height means the rows are stored top first. With int64, negating even the
	// smallest 32-bit value does not overflow.
	if (topDown)
		height = -height;
	if (!ImageSizeAcceptable(width, height))
		return nullptr;

	// The masks: after a 40-byte header when bit fields are used, inside a longer one.
	uint32 masks[4] = {0, 0, 0, 0};
	if (compression == kBitFields) {
		if (depth != 16 && depth != 32)
			return nullptr;
		// Offset 54 serves both layouts: right after a 40-byte header, or the same place inside a
		// longer one. From 56 bytes on, the header also holds an alpha mask.
		size_t at = kFileHeader + kInfoHeader;
		size_t count = headerSize >= 56 ? 4 : 3;
		if (at + count * 4 > size)
			return nullptr;
		for (size_t i = 0; i < count; i++)
			masks[i] = Little32(data + at + i * 4);
	} else if (compression != kRgb) {
		return nullptr; // run-length and embedded JPEG or PNG
	} else if (depth == 16) {
		// Five bits per channel. masks[3] stays 0, so alpha reads as 255.
		masks[0] = 0x7c00;
		masks[1] = 0x03e0;
		masks[2] = 0x001f;
	} else if (depth == 32) {
		masks[0] = 0x00ff0000;
		masks[1] = 0x0000ff00;
		masks[2] = 0x000000ff;
		masks[3] = 0xff000000;
	}

	std::vector<uint32> palette;
	if (depth == 1 || depth == 4 || depth == 8) {
		const uint32 most = 1u << depth;
		if (paletteCount == 0 || paletteCount > most)
			paletteCount = most;
		size_t at = kFileHeader + headerSize;
		// All `most` entries exist whatever the file supplies, so no pixel index can fall outside
		// the palette; entries the file lacks stay opaque black.
		palette.assign(most, 0xff000000);
		for (uint32 i = 0; i < paletteCount && at + paletteEntry <= size && at < pixelOffset;
		     i++, at += paletteEntry)
			palette[i] =
			    0xff000000 | (uint32(data[at + 2]) << 16) | (uint32(data[at + 1]) << 8) | data[at];
	} else if (depth != 16 && depth != 24 && depth != 32) {
		return nullptr;
	}

	// Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which gives 12 bytes.
	const size_t stride = ((size_t)width * depth + 31) / 32 * 4;
	if (pixelOffset > size || stride * (size_t)height > size - pixelOffset)
		return nullptr;
	BBitmap* bitmap = NewImageBitmap(width, height);
	if (bitmap == nullptr)
		return nullptr;

	const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
	bool anyAlpha = false;
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (int64 y = 0; y < height; y++) {
		const uint8* from = data + pixelOffset + stride * (size_t)(topDown ? y : height - 1 - y);
		uint32* to = reinterpret_cast<uint32*>(bits + (size_t)y * bitmap->BytesPerRow());
		for (int64 x = 0; x < width; x++) {
			if (depth <= 8) {
				uint32 bit = (uint32)x * depth;
				// The leftmost pixel is in the high bits. At depth 4, x = 0 shifts by 4 and x = 1
				// by 0, both masked with 15.
				uint32 index = (from[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
				to[x] = palette[index];
				continue;
			}
			if (depth == 24) {
				const uint8* p = from + x * 3;
				to[x] = 0xff000000 | (uint32(p[2]) << 16) | (uint32(p[1]) << 8) | p[0];
				continue;
			}
			uint32 pixel = depth == 16 ? Little16(from + x * 2) : Little32(from + x * 4);
			uint8 a = alpha.Read(pixel, 255);
			anyAlpha = anyAlpha || a != 0;
			to[x] = (uint32(a) << 24) | (uint32(red.Read(pixel, 0)) << 16) |
			        (uint32(green.Read(pixel, 0)) << 8) | blue.Read(pixel, 0);
		}
	}
	if (depth >= 16 && depth != 24 && !anyAlpha) {
		for (int64 y = 0; y < height; y++) {
			uint32* row = reinterpret_cast<uint32*>(bits + (size_t)y * bitmap->BytesPerRow());
			for (int64 x = 0; x < width; x++)
				row[x] |= 0xff000000;
		}
	}
	return bitmap;
}
