// The clipping arithmetic of DrawScaled, shared by the three skinned views: which pixels of
// a sheet (already at display size) a sprite copies, and where they land in the view; and
// the copy itself.
//
// A sprite starting outside the sheet, or clipped to nothing, is not drawn (false); one
// reaching past the sheet's right or bottom edge is cut at that edge. Both rectangles have
// inclusive corners and the same size, so the copy never resamples. The planning is pure
// and runs on any thread.
#pragma once

#include <Rect.h>

#include "SkinRect.h"

class BBitmap;
class BView;

struct ScaledBlit
{
	BRect source;
	BRect destination;
};

// sheetWidth and sheetHeight in pixels; the sprite and (dx, dy) in units of scale pixels.
bool PlanDrawScaled(int32 sheetWidth, int32 sheetHeight, const SkinRect& sprite, int32 dx, int32 dy,
                    int32 scale, ScaledBlit& blit);

// The same for a sheet bitmap; a null sheet is not drawn.
bool PlanDrawScaled(const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy, int32 scale,
                    ScaledBlit& blit);

// Whether the sheet (at display size) reaches at least width x height units; false for a
// null sheet. A view fills what a smaller sheet leaves out, which would otherwise show
// whatever its window's buffer held.
bool SheetCovers(const BBitmap* sheet, int32 scale, int32 width, int32 height);

// Draws the sprite by those rectangles into view: a plain copy in the view's drawing mode,
// which the skinned views leave at B_OP_COPY. Nothing for a null sheet or a sprite outside
// it. Called from the view's window thread while it draws.
void DrawScaled(BView* view, const BBitmap* sheet, const SkinRect& sprite, int32 dx, int32 dy,
                int32 scale);
