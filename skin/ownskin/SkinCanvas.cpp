/*
 * Turns every drawing call into rectangles, lines, triangles or strings on one painter, setting
 * the high colour each time so that none carries over from an earlier call. The composite pieces
 * are built from the fills, gradients and bevels here and paint over themselves, so the order of
 * their steps decides which colour a shared pixel keeps.
 */
#include "SkinCanvas.h"

#include <Bitmap.h>

#include "OwnSkinPalette.h"
#include "host/Painter.h"

using namespace ownskin;

// The sheet is dereferenced here, so it must not be null. Bounds include both corners, hence the +
// 1: 0 to 274 is 275 pixels.
SkinCanvas::SkinCanvas(BBitmap* sheet)
    : fPainter(std::make_unique<wf::Painter>(sheet)), fWidth(sheet->Bounds().IntegerWidth() + 1),
      fHeight(sheet->Bounds().IntegerHeight() + 1)
{
}

SkinCanvas::~SkinCanvas() = default;

void SkinCanvas::Fill(BRect rect, rgb_color color)
{
	fPainter->SetHighColor(color);
	fPainter->FillRect(rect);
}

void SkinCanvas::Pixel(int32 x, int32 y, rgb_color color)
{
	Fill(BRect(x, y, x, y), color);
}

void SkinCanvas::Line(BPoint from, BPoint to, rgb_color color)
{
	fPainter->SetHighColor(color);
	fPainter->StrokeLine(from, to);
}

void SkinCanvas::Triangle(BPoint a, BPoint b, BPoint c, rgb_color color)
{
	fPainter->SetHighColor(color);
	fPainter->FillTriangle(a, b, c);
}

// Height() is one less than the number of rows, so the last row gets exactly the bottom colour: 16
// rows give t = 0/15 to 15/15. A single row would divide by zero and takes the top colour instead.
void SkinCanvas::VerticalGradient(BRect rect, rgb_color top, rgb_color bottom)
{
	const float rows = rect.Height();
	for (float y = rect.top; y <= rect.bottom; y++)
		Fill(BRect(rect.left, y, rect.right, y),
		     Mix(top, bottom, rows > 0 ? (y - rect.top) / rows : 0));
}

void SkinCanvas::HorizontalGradient(BRect rect, rgb_color left, rgb_color right)
{
	const float columns = rect.Width();
	for (float x = rect.left; x <= rect.right; x++)
		Fill(BRect(x, rect.top, x, rect.bottom),
		     Mix(left, right, columns > 0 ? (x - rect.left) / columns : 0));
}

// The bottom and right strips start one pixel in, which leaves the top right and bottom left
// corners in the topLeft colour.
void SkinCanvas::Bevel(BRect rect, rgb_color topLeft, rgb_color bottomRight)
{
	Fill(BRect(rect.left, rect.top, rect.right, rect.top), topLeft);
	Fill(BRect(rect.left, rect.top, rect.left, rect.bottom), topLeft);
	Fill(BRect(rect.left + 1, rect.bottom, rect.right, rect.bottom), bottomRight);
	Fill(BRect(rect.right, rect.top + 1, rect.right, rect.bottom), bottomRight);
}

void SkinCanvas::Chassis(BRect rect)
{
	VerticalGradient(rect, kChassisTop, kChassisBottom);
	Bevel(rect, kEdgeLight, kEdgeDark);
}

// Two nested frames use up two pixels on each side, so a rectangle 20 pixels wide keeps 16 for the
// inside.
void SkinCanvas::Well(BRect rect, rgb_color inside)
{
	Bevel(rect, kEdgeDark, kEngraveLight);
	rect.InsetBy(1, 1);
	Bevel(rect, kOutline, Mix(kOutline, kEdgeDark, 0.5f));
	rect.InsetBy(1, 1);
	Fill(rect, inside);
}

// The bevel comes after the gradient because it covers the gradient's outermost pixels, one pixel
// inside the outline.
void SkinCanvas::ButtonFace(BRect rect, bool pressed)
{
	Fill(rect, kOutline);
	rect.InsetBy(1, 1);
	if (pressed) {
		VerticalGradient(rect, kFacePressedTop, kFacePressedBottom);
		Bevel(rect, kEdgeDark, Mix(kFacePressedBottom, kEdgeLight, 0.3f));
	} else {
		VerticalGradient(rect, kFaceTop, kFaceBottom);
		Bevel(rect, Mix(kFaceTop, kEdgeLight, 0.7f), Mix(kFaceBottom, kEdgeDark, 0.6f));
	}
}

// The light lip lies on the row below rect, so callers must leave that row free.
void SkinCanvas::Groove(BRect rect)
{
	Fill(rect, kEngraveDark);
	Fill(BRect(rect.left, rect.bottom + 1, rect.right, rect.bottom + 1), kEngraveLight);
}

// Two crossing rectangles, 5 x 3 and 3 x 5, make a 5 x 5 head with its corners cut off.
void SkinCanvas::Screw(float x, float y)
{
	Fill(BRect(x - 2, y - 1, x + 2, y + 1), kEdgeDark);
	Fill(BRect(x - 1, y - 2, x + 1, y + 2), kEdgeDark);
	Fill(BRect(x - 1, y - 1, x + 1, y + 1), kEdgeLight);
	Line(BPoint(x - 1, y + 1), BPoint(x + 1, y - 1), kEngraveDark);
}

void SkinCanvas::Text(const char* text, BPoint baseline, const BFont& font, rgb_color color)
{
	fPainter->SetHighColor(color);
	fPainter->DrawString(text, -1, baseline, font);
}

// The light copy goes first so that the dark face covers it where they overlap.
void SkinCanvas::EngravedText(const char* text, BPoint baseline, const BFont& font)
{
	Text(text, baseline + BPoint(0, 1), font, kEngraveLight);
	Text(text, baseline, font, kEngraveDark);
}

float SkinCanvas::TextWidth(const char* text, const BFont& font)
{
	return font.StringWidth(text);
}
