// The title bands of the playlist and equaliser sheets: the steel-blue band lit from above
// with the window's edge, grooves along it, its lettering and the close button, drawn the
// same way on both so the docked windows read as one set with the main player.
#pragma once

#include "OwnSkinPalette.h"
#include "SkinCanvas.h"

namespace ownskin {

// The band's gradient over rect, with a light top edge and a shadow on its last row.
inline void TitleBand(SkinCanvas& canvas, BRect rect)
{
	canvas.VerticalGradient(rect, kTitleTop, kTitleBottom);
	canvas.Fill(BRect(rect.left, rect.top, rect.right, rect.top), kEdgeLight);
	canvas.Fill(BRect(rect.left, rect.bottom, rect.right, rect.bottom),
	            Mix(kTitleBottom, kOutline, 0.5f));
}

// Two grooves at rows 4 and 7 of a band starting at top, from left to right.
inline void TitleGrooves(SkinCanvas& canvas, float left, float right, float top)
{
	if (right < left)
		return;
	for (float y : {top + 4, top + 7}) {
		canvas.Fill(BRect(left, y, right, y), Mix(kTitleBottom, kOutline, 0.5f));
		canvas.Fill(BRect(left, y + 1, right, y + 1), Mix(kTitleTop, kEdgeLight, 0.4f));
	}
}

// Lettering centred on the band between left and right, with its shadow.
inline void TitleText(SkinCanvas& canvas, const char* text, float left, float right, float baseline)
{
	BFont font(be_bold_font);
	font.SetSize(8);
	const float x = left + (right - left + 1 - SkinCanvas::TextWidth(text, font)) / 2;
	canvas.Text(text, BPoint(x + 1, baseline + 1), font, Mix(kTitleBottom, kOutline, 0.6f));
	canvas.Text(text, BPoint(x, baseline), font, kTitleText);
}

// A 9 × 9 close button with its left-top corner at (left, top): a cross on a raised face.
inline void CloseButton(SkinCanvas& canvas, float left, float top)
{
	BRect face(left, top, left + 8, top + 8);
	canvas.Fill(face, kOutline);
	face.InsetBy(1, 1);
	canvas.VerticalGradient(face, Mix(kTitleTop, kEdgeLight, 0.5f), kTitleBottom);
	canvas.Bevel(face, Mix(kTitleTop, kEdgeLight, 0.8f), Mix(kTitleBottom, kOutline, 0.5f));
	for (float d : {0.0f, 1.0f}) {
		canvas.Line(BPoint(left + 2 + d, top + 2), BPoint(left + 6, top + 6 - d), kGlyph);
		canvas.Line(BPoint(left + 6 - d, top + 2), BPoint(left + 2, top + 6 - d), kGlyph);
	}
}

} // namespace ownskin
