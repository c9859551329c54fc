// SkinRect: a sprite rectangle in a sheet, in skin units (unscaled sheet pixels), and the
// sprite constants shared by the skinned windows. Plain values.
#pragma once

#include <SupportDefs.h>

struct SkinRect
{
	int32 x;
	int32 y;
	int32 width;
	int32 height;
};

// "titlebar.bmp": close button of the main player's title bar.
static constexpr SkinRect kTB_CloseN = {18, 0, 9, 9};
// "playpaus.bmp": stop indicator.
static constexpr SkinRect kPP_Stop = {18, 0, 9, 9};
// "pledit.bmp": the playlist frame.
static constexpr SkinRect kPL_CornerUL_A = {0, 0, 25, 20};
static constexpr SkinRect kPL_CornerUR_A = {153, 0, 25, 20};
static constexpr SkinRect kPL_LFill = {0, 42, 12, 29};
static constexpr SkinRect kPL_ScrollN = {52, 53, 8, 18};
static constexpr SkinRect kPL_CloseN = {167, 3, 9, 9};

namespace WA {
// "eqmain.bmp": the equaliser's title bar and close button.
static constexpr SkinRect kEQ_TitlebarA = {0, 134, 275, 14};
static constexpr SkinRect kEQ_CloseN = {0, 116, 9, 9};
} // namespace WA
