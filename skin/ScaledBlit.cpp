/*
 * Turns a sprite given in units into matching source and destination pixel rectangles, cut to what
 * the sheet holds, and draws them. The bitmap overload only measures the sheet and passes its size
 * to the arithmetic one, which needs no bitmap; DrawScaled draws only when that plan succeeds.
 */
#include "ScaledBlit.h"

#include <algorithm>

#include <Bitmap.h>
#include <View.h>

bool PlanDrawScaled(int32 sheetWidth, int32 sheetHeight, const SkinRect& sprite, int32 dx, int32 dy,
                    int32 scale, ScaledBlit& blit)
{
	// 64-bit products: sprite values times the scale stay exact whatever the inputs.
	int64 s = scale;
	int64 sx = s * sprite.x;
	int64 sy = s * sprite.y;
	if (sx >= sheetWidth || sy >= sheetHeight)
		return false;
	// At scale 2 on a sheet 540 pixels wide, a sprite at x = 126 that is 150 wide starts at 252
	// and is cut from 300 to 288 pixels, ending at column 539.
	int64 width = std::min<int64>(s * sprite.width, sheetWidth - sx);
	int64 height = std::min<int64>(s * sprite.height, sheetHeight - sy);
	if (width <= 0 || height <= 0)
		return false;
	int64 left = s * dx;
	int64 top = s * dy;
	blit.source = BRect(sx, sy, sx + width - 1, sy + height - 1);
	blit.destination = BRect(left, top, left + width - 1, top + height - 1);
	return true;
}

bool PlanDrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy, int32 scale,
                    ScaledBlit& blit)
{
	if (sheet == nullptr)
		return false;
	BRect bounds = sheet->Bounds();
	int32 width = static_cast<int32>(bounds.right - bounds.left + 1);
	int32 height = static_cast<int32>(bounds.bottom - bounds.top + 1);
	return PlanDrawScaled(width, height, sprite, dx, dy, scale, blit);
}

bool SheetCovers(const BBitmap* sheet, int32 scale, int32 width, int32 height)
{
	if (sheet == nullptr)
		return false;
	BRect bounds = sheet->Bounds();
	// Bounds are inclusive, hence the + 1 to get a size.
	return bounds.right - bounds.left + 1 >= float(width) * scale &&
	       bounds.bottom - bounds.top + 1 >= float(height) * scale;
}

void DrawScaled(BView* view, const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy,
                int32 scale)
{
	ScaledBlit blit;
	if (PlanDrawScaled(sheet, sprite, dx, dy, scale, blit))
		view->DrawBitmap(sheet, blit.source, blit.destination);
}
