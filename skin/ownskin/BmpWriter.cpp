/*
 * Serialises a bitmap in one forward pass: file header, 40-byte info header, then the pixel rows.
 * Nothing is patched afterwards, so the sizes are worked out before the first byte is appended.
 */
#include "BmpWriter.h"

#include <Bitmap.h>

#include <cstdint>

#include "LittleEndian.h"

std::vector<unsigned char> BmpBytes(const BBitmap& bitmap)
{
	std::vector<unsigned char> out;
	if (!bitmap.IsValid() || bitmap.ColorSpace() != B_RGB32)
		return out;
	const BRect bounds = bitmap.Bounds();
	const uint32_t width = uint32_t(bounds.IntegerWidth() + 1);
	const uint32_t height = uint32_t(bounds.IntegerHeight() + 1);
	// Rounds a row up to a multiple of four bytes: width 9 needs 27, and (27 + 3) & ~3 gives 28,
	// one byte of padding.
	const uint32_t stride = (width * 3 + 3) & ~3u;
	const uint32_t pixelOffset = 14 + 40;

	out.reserve(pixelOffset + stride * height);
	out.push_back('B');
	out.push_back('M');
	Put32(out, pixelOffset + stride * height);
	Put32(out, 0);
	Put32(out, pixelOffset);
	Put32(out, 40);
	Put32(out, width);
	Put32(out, height); // positive: bottom-up
	Put16(out, 1);
	Put16(out, 24);
	Put32(out, 0); // no compression
	Put32(out, stride * height);
	Put32(out, 2835); // 72 dpi
	Put32(out, 2835);
	Put32(out, 0);
	Put32(out, 0);

	const uint8_t* bits = static_cast<const uint8_t*>(bitmap.Bits());
	// Source rows are taken from the last to the first to match the positive height; the fourth
	// byte of each pixel is dropped.
	for (uint32_t row = 0; row < height; row++) {
		const uint8_t* pixel = bits + size_t(height - 1 - row) * bitmap.BytesPerRow();
		for (uint32_t x = 0; x < width; x++, pixel += 4) {
			out.push_back(pixel[0]); // blue, green, red: the order B_RGB32 keeps them in
			out.push_back(pixel[1]);
			out.push_back(pixel[2]);
		}
		for (uint32_t pad = width * 3; pad < stride; pad++)
			out.push_back(0);
	}
	return out;
}
