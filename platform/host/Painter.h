// Painter: draws into a B_RGB32 buffer (bytes B, G, R, A; rows stepped by bytesPerRow)
// that it does not own, clipped to the buffer and to an optional region.
//
// Coordinates are those of the view being drawn: the origin is added to them to reach the
// buffer. Rectangles include both corners and pixel (x, y) covers x … x + 1, as in the
// Interface Kit. The clipping region is in buffer coordinates and is copied when set.
//
// What each call draws:
// - FillRect, StrokeRect, StrokeLine (pen size 1, Bresenham, both ends drawn), FillRegion
//   and InvertRect are exact, without antialiasing. Thicker lines are filled quadrilaterals.
// - FillRoundRect, StrokeRoundRect, FillEllipse, StrokeEllipse, FillTriangle are
//   antialiased at their curved and slanted edges; straight edges on whole pixels are
//   exact.
// - DrawBitmap copies rows when the source and destination sizes match; otherwise it
//   scales by nearest neighbour, or bilinearly with kFilterBilinear. B_OP_OVER blends a
//   B_RGBA32 source by its alpha and skips B_RGB32 pixels of B_TRANSPARENT_COLOR.
// - DrawString renders antialiased text in the high colour, blended over what is there.
// - Shapes in B_OP_OVER draw the high colour unless it is B_TRANSPARENT_COLOR.
//
// One painter belongs to one thread at a time. Drawing allocates nothing once the
// painter's scratch space has grown to the largest span seen. Bad input (null pointers,
// invalid rectangles, unsupported colour spaces) draws nothing.
#ifndef PAINTER_H
#define PAINTER_H

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <vector>

class BBitmap;
class BFont;
class BRegion;

namespace wf {

class Painter
{
public:
	// Same bit as the Interface Kit's B_FILTER_BITMAP_BILINEAR, so a view's options
	// pass through unchanged.
	static constexpr uint32 kFilterBilinear = 0x00000100;

	Painter(uint8* bits, int32 bytesPerRow, int32 width, int32 height);
	Painter(BBitmap* target);
	~Painter();

	// Points the painter at another buffer (after a resize); clipping is reset.
	void SetTarget(uint8* bits, int32 bytesPerRow, int32 width, int32 height);

	void SetOrigin(BPoint origin);
	BPoint Origin() const { return fOrigin; }
	void SetClipping(const BRegion* clip);

	void SetHighColor(rgb_color color) { fHigh = color; }
	void SetLowColor(rgb_color color) { fLow = color; }
	rgb_color HighColor() const { return fHigh; }
	rgb_color LowColor() const { return fLow; }
	void SetDrawingMode(drawing_mode mode) { fMode = mode; }
	drawing_mode DrawingMode() const { return fMode; }
	void SetPenSize(float size) { fPenSize = size < 0 ? 0 : size; }
	float PenSize() const { return fPenSize; }

	void FillRect(BRect rect);
	void StrokeRect(BRect rect);
	void InvertRect(BRect rect);
	// The region is in view coordinates, like the shapes.
	void FillRegion(const BRegion& region);
	void FillRoundRect(BRect rect, float xRadius, float yRadius);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius);
	void FillEllipse(BRect rect);
	void StrokeEllipse(BRect rect);
	void FillTriangle(BPoint a, BPoint b, BPoint c);
	void StrokeLine(BPoint from, BPoint to);

	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest, uint32 options = 0);

	// Draws up to length bytes (or to the terminating zero if length < 0) with the left
	// end of the baseline at baseline; returns the advance, as BFont::StringWidth does.
	float DrawString(const char* utf8, int32 length, BPoint baseline, const BFont& font);

	// A shape's covered run of one line, in continuous buffer coordinates (right
	// exclusive); a span function gives up to two of them for the line y.
	struct Span
	{
		float left, right;
	};
	typedef int32 (*SpanFunction)(const void* shape, float y, Span* spans);

private:
	struct Box
	{
		int32 left, top, right, bottom;
	};

	bool _ToBox(BRect rect, Box* box) const;
	void _FillBox(const Box& box, uint32 pixel);
	void _BlendBox(const Box& box, const uint8* coverage, int32 stride);
	void _FillSpans(BRect bounds, SpanFunction function, const void* shape);
	void _CoverageRow(int32 y, int32 x0, int32 x1);
	void _PlotPoint(int32 x, int32 y, uint32 pixel);
	void _StrokeThickLine(BPoint from, BPoint to);
	bool _ShapeColor(uint32* pixel) const;

	uint8* fBits;
	int32 fBytesPerRow;
	int32 fWidth;
	int32 fHeight;

	BPoint fOrigin;
	rgb_color fHigh;
	rgb_color fLow;
	drawing_mode fMode;
	float fPenSize;

	std::vector<Box> fClip; // buffer coordinates, never empty for a visible target
	std::vector<float> fCoverage;
	std::vector<int32> fColumns;
	std::vector<uint16> fWeights;
};

} // namespace wf

#endif // PAINTER_H
