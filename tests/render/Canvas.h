// A B_RGB32 test buffer with padding at the end of every row, so drawing that steps rows
// by the width instead of bytesPerRow, or writes past a row's end, shows.
#ifndef CANVAS_H
#define CANVAS_H

#include <SupportDefs.h>

#include <vector>

struct Canvas
{
	static constexpr int32 kPadding = 3; // words after each row
	static constexpr uint32 kPadValue = 0xdeadbeef;

	Canvas(int32 width, int32 height, uint32 background = 0xff101010)
	    : width(width), height(height), words(width + kPadding),
	      pixels((size_t)words * height, background)
	{
		for (int32 y = 0; y < height; y++) {
			for (int32 i = 0; i < kPadding; i++)
				pixels[(size_t)y * words + width + i] = kPadValue;
		}
	}

	uint8* Bits() { return reinterpret_cast<uint8*>(pixels.data()); }
	int32 BytesPerRow() const { return words * 4; }
	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * words + x]; }
	uint32& At(int32 x, int32 y) { return pixels[(size_t)y * words + x]; }

	bool PaddingIntact() const
	{
		for (int32 y = 0; y < height; y++) {
			for (int32 i = 0; i < kPadding; i++) {
				if (pixels[(size_t)y * words + width + i] != kPadValue)
					return false;
			}
		}
		return true;
	}

	int32 width;
	int32 height;
	int32 words;
	std::vector<uint32> pixels;
};

// Opaque pixel value as stored in B_RGB32 memory (0xAARRGGBB read as a little-endian word).
constexpr uint32 Argb(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
	return (uint32(a) << 24) | (uint32(r) << 16) | (uint32(g) << 8) | b;
}

#endif // CANVAS_H
