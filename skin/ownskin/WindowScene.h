// A skinned window drawn whole on a scratch bitmap, from which a sheet's sprites are cut.
// Drawing the window as it will look and cutting the corners, tiles and buttons out of it
// keeps the pieces seamless where the window repeats or overlaps them. Each piece is cut
// with its last column and row repeated once beyond it: smoothed doubling blends every
// pixel with its right and lower neighbours, so a sprite's edge then blends with itself
// instead of with whatever lies beside it in the sheet. Tool-only; one thread.
#pragma once

#include <Bitmap.h>

#include <algorithm>
#include <memory>

#include "SkinCanvas.h"

namespace ownskin {

class WindowScene
{
public:
	WindowScene(int32 width, int32 height)
	    : fBitmap(BRect(0, 0, width - 1, height - 1), B_RGB32),
	      fCanvas(std::make_unique<SkinCanvas>(&fBitmap))
	{
	}

	SkinCanvas& Canvas() { return *fCanvas; }

	// Copies the scene's pixels in from (both corners inside), and the repeated edge, to
	// the sheet, with from's left-top corner landing at to. Later cuts overwrite earlier
	// ones where they meet.
	void CutTo(SkinCanvas& sheet, BRect from, BPoint to) const
	{
		const uint8* bits = static_cast<const uint8*>(fBitmap.Bits());
		const int32 left = int32(from.left), top = int32(from.top);
		const int32 right = int32(from.right), bottom = int32(from.bottom);
		for (int32 y = top; y <= bottom + 1; y++) {
			const uint8* row = bits + size_t(std::min(y, bottom)) * fBitmap.BytesPerRow();
			for (int32 x = left; x <= right + 1; x++) {
				const uint8* p = row + size_t(std::min(x, right)) * 4;
				sheet.Pixel(int32(to.x) + x - left, int32(to.y) + y - top,
				            rgb_color{p[2], p[1], p[0], 255});
			}
		}
	}

private:
	BBitmap fBitmap;
	std::unique_ptr<SkinCanvas> fCanvas;
};

} // namespace ownskin
