// SkinCanvas: the platform's painter over one sheet of the program's own skin, with the
// few pieces the sheets are built from: gradients, bevels, sunk displays, raised button
// faces and text. Coordinates are the sheet's pixels; rectangles include both corners.
// The sheet is the caller's; the canvas draws into it until destroyed. One thread.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

#include <memory>

class BBitmap;
namespace wf {
class Painter;
}

class SkinCanvas
{
public:
	explicit SkinCanvas(BBitmap* sheet);
	~SkinCanvas();

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }

	void Fill(BRect rect, rgb_color color);
	void Pixel(int32 x, int32 y, rgb_color color);
	void Line(BPoint from, BPoint to, rgb_color color);
	void Triangle(BPoint a, BPoint b, BPoint c, rgb_color color);
	// Row by row from top to bottom, or column by column from left to right.
	void VerticalGradient(BRect rect, rgb_color top, rgb_color bottom);
	void HorizontalGradient(BRect rect, rgb_color left, rgb_color right);
	// A one-pixel frame: topLeft on the top and left edges, bottomRight on the others.
	void Bevel(BRect rect, rgb_color topLeft, rgb_color bottomRight);

	// The chassis gradient with its light and dark edges.
	void Chassis(BRect rect);
	// A display sunk into the chassis: a dark rim and a light lip outside, inside filled.
	void Well(BRect rect, rgb_color inside);
	// A button face, raised, or pushed in when pressed.
	void ButtonFace(BRect rect, bool pressed);
	// A horizontal groove cut into the chassis.
	void Groove(BRect rect);
	// A small slotted screw head centred on (x, y).
	void Screw(float x, float y);

	// Text in color with the left end of its baseline at baseline.
	void Text(const char* text, BPoint baseline, const BFont& font, rgb_color color);
	// Text cut into the chassis: a dark face with a light lip one pixel below.
	void EngravedText(const char* text, BPoint baseline, const BFont& font);
	static float TextWidth(const char* text, const BFont& font);

private:
	std::unique_ptr<wf::Painter> fPainter;
	int32 fWidth;
	int32 fHeight;
};
