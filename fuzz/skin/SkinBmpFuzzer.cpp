// Arbitrary bytes as a BMP sheet, decoded and then doubled both ways.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <Bitmap.h>

#include "WinampSkin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	WinampSkin skin;
	std::vector<unsigned char> bytes(data, data + size);
	std::unique_ptr<BBitmap> bitmap(skin.DecodeBMP(bytes));
	if (bitmap == nullptr)
		return 0;
	if (bitmap->InitCheck() != B_OK || bitmap->ColorSpace() != B_RGB32)
		__builtin_trap();
	// Small sheets only: doubling a 16384-square one is slow, not interesting.
	BRect bounds = bitmap->Bounds();
	if (bounds.Width() * bounds.Height() < 65536) {
		// Doubled past the largest bitmap the platform makes, the sheet becomes null.
		std::unique_ptr<BBitmap> doubled(skin.Scale(bitmap.get(), 2));
		bool fits = 2 * (bounds.Width() + 1) <= BBitmap::kMaxDimension &&
		            2 * (bounds.Height() + 1) <= BBitmap::kMaxDimension;
		if ((doubled != nullptr) != fits)
			__builtin_trap();
		skin.files["main.bmp"] = bytes;
		skin.loaded = true;
		skin.SetScale(2, true);
	}
	return 0;
}
