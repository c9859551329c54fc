/*
 * Draws into a caller's 32-bit pixel buffer in software: boxes, antialiased shapes, lines, scaled
 * bitmaps and text. SetTarget accepts or rejects the buffer, sizes the scratch arrays and resets
 * the clip list, whose boxes stay inside the buffer so that the drawing loops can index rows
 * directly. Shape calls add the origin and take their colour from _ShapeColor. Whole-pixel shapes
 * then go to _FillBox, while curved or slanted ones hand _FillSpans a function that reports where
 * a horizontal line crosses them. Bitmaps and glyphs skip that route and blend their own pixels
 * against the same clip list.
 */
#include "host/Painter.h"

#include "host/FontEngine.h"

#include <Bitmap.h>
#include <Font.h>
#include <Region.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wf {

namespace {

// Subrows sampled per pixel row by the antialiased shapes.
constexpr int32 kSubrows = 4;
// Floor clamps to this before its cast, because converting a float outside the int32 range is
// undefined. It also leaves room for sums such as right - left + 1, at most about 2e7.
constexpr float kCoordinateLimit = 1e7f;

inline uint32 PackColor(rgb_color color)
{
	return 0xff000000u | (uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue;
}

// round(x / 255) for x in 0 … 255 * 255, without a division.
inline uint32 Div255(uint32 x)
{
	// For x = 65025 (255 * 255): 65153 plus 254 is 65407, and shifting by 8 gives 255. For x = 127
	// the result is 0, for 128 it is 1.
	x += 128;
	return (x + (x >> 8)) >> 8;
}

// dst becomes src over dst with the given coverage (0 … 255); the result is opaque.
inline uint32 Blend(uint32 dst, uint32 src, uint32 alpha)
{
	// The two weights add up to 255, so each channel sum stays within the range Div255 handles. An
	// alpha above 255 would wrap here.
	uint32 inverse = 255 - alpha;
	uint32 b = Div255((src & 0xff) * alpha + (dst & 0xff) * inverse);
	uint32 g = Div255(((src >> 8) & 0xff) * alpha + ((dst >> 8) & 0xff) * inverse);
	uint32 r = Div255(((src >> 16) & 0xff) * alpha + ((dst >> 16) & 0xff) * inverse);
	return 0xff000000u | (r << 16) | (g << 8) | b;
}

// The top byte is masked off, so only the three colour channels decide.
inline bool IsTransparentMagic(uint32 pixel)
{
	return (pixel & 0x00ffffff) ==
	       ((uint32(B_TRANSPARENT_COLOR.red) << 16) | (uint32(B_TRANSPARENT_COLOR.green) << 8) |
	        B_TRANSPARENT_COLOR.blue);
}

inline bool SameColor(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The cast comes before the multiplication, so the offset is computed in size_t, not int32. y must
// not be negative.
inline uint32* Row(uint8* bits, int32 bytesPerRow, int32 y)
{
	return reinterpret_cast<uint32*>(bits + (size_t)y * bytesPerRow);
}

inline const uint32* Row(const uint8* bits, int32 bytesPerRow, int32 y)
{
	return reinterpret_cast<const uint32*>(bits + (size_t)y * bytesPerRow);
}

inline bool Finite(BRect rect)
{
	return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
	       std::isfinite(rect.bottom);
}

// Rounds down for negative values too, so -0.5 lands in pixel -1, where a plain cast would give 0.
inline int32 Floor(float value)
{
	return (int32)std::floor(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

// Edges are in buffer coordinates with the origin already added. A shape over pixels 2 to 5 has
// left 2 and right 6.
struct RoundRectShape
{
	float left, top, right, bottom; // continuous edges: right and bottom exclusive
	float xRadius, yRadius;
};

struct EllipseShape
{
	float centerX, centerY, xRadius, yRadius;
};

// A shape filled, or with a smaller one of its kind cut out to stroke it.
template <typename Shape> struct Ring
{
	Shape outer, inner;
	// When false, inner is left unset and must not be read.
	bool hasInner;
};

// Corners follow the outline in either direction, and the last one joins the first. Only the first
// count entries are used.
struct PolygonShape
{
	BPoint points[4];
	int32 count;
};

bool RoundRectSpan(const RoundRectShape& shape, float y, Painter::Span* span)
{
	if (y < shape.top || y >= shape.bottom || shape.left >= shape.right)
		return false;
	// dy is how far the line lies inside the top or bottom corner band, and stays 0 between the
	// bands, where the span has full width.
	float dy = 0;
	if (y < shape.top + shape.yRadius)
		dy = shape.top + shape.yRadius - y;
	else if (y > shape.bottom - shape.yRadius)
		dy = y - (shape.bottom - shape.yRadius);
	float inset = 0;
	if (dy > 0 && shape.yRadius > 0) {
		float t = dy / shape.yRadius;
		inset = shape.xRadius * (1 - std::sqrt(std::max(0.0f, 1 - t * t)));
	}
	span->left = shape.left + inset;
	span->right = shape.right - inset;
	return span->left < span->right;
}

bool EllipseSpan(const EllipseShape& shape, float y, Painter::Span* span)
{
	if (shape.xRadius <= 0 || shape.yRadius <= 0)
		return false;
	float t = (y - shape.centerY) / shape.yRadius;
	if (t <= -1 || t >= 1)
		return false;
	float dx = shape.xRadius * std::sqrt(1 - t * t);
	span->left = shape.centerX - dx;
	span->right = shape.centerX + dx;
	return true;
}

// The outer span minus the inner one: none, one or two spans.
int32 RingSpans(bool hasOuter, Painter::Span outer, bool hasInner, Painter::Span inner,
                Painter::Span* spans)
{
	// Without an outer span the span arguments may be unset, so the flags are tested before the
	// values.
	if (!hasOuter)
		return 0;
	if (!hasInner || inner.left >= inner.right) {
		spans[0] = outer;
		return 1;
	}
	int32 count = 0;
	// An outer span 0 to 10 with an inner one 2 to 8 leaves 0 to 2 and 8 to 10. The min and max
	// keep the pieces within the outer span when the inner one lies partly or wholly beside it.
	if (inner.left > outer.left)
		spans[count++] = Painter::Span{outer.left, std::min(inner.left, outer.right)};
	if (inner.right < outer.right)
		spans[count++] = Painter::Span{std::max(inner.right, outer.left), outer.right};
	return count;
}

// Adapts a typed span function to the untyped signature _FillSpans calls. The function is a
// template argument because a plain function pointer has no room for it, and data must point to a
// Ring of the same Shape.
template <typename Shape, bool (*ShapeSpan)(const Shape&, float, Painter::Span*)>
int32 RingShapeSpans(const void* data, float y, Painter::Span* spans)
{
	const Ring<Shape>& shape = *static_cast<const Ring<Shape>*>(data);
	Painter::Span outer, inner;
	bool hasOuter = ShapeSpan(shape.outer, y, &outer);
	bool hasInner = shape.hasInner && ShapeSpan(shape.inner, y, &inner);
	return RingSpans(hasOuter, outer, hasInner, inner, spans);
}

// Since the shape travels as void*, the compiler cannot catch a mismatch: RoundRectSpans needs a
// Ring<RoundRectShape>, EllipseSpans a Ring<EllipseShape>.
constexpr auto RoundRectSpans = RingShapeSpans<RoundRectShape, RoundRectSpan>;
constexpr auto EllipseSpans = RingShapeSpans<EllipseShape, EllipseSpan>;

// The round rectangle that covers rect's pixels, its radii clamped to half its size.
RoundRectShape RoundRectCovering(BRect rect, BPoint origin, float xRadius, float yRadius)
{
	RoundRectShape shape;
	shape.left = rect.left + origin.x;
	shape.top = rect.top + origin.y;
	shape.right = rect.right + 1 + origin.x;
	shape.bottom = rect.bottom + 1 + origin.y;
	// std::clamp needs an upper bound not below the lower one. The callers' IsValid check provides
	// that by ruling out a negative width or height.
	shape.xRadius = std::clamp(xRadius, 0.0f, (shape.right - shape.left) / 2);
	shape.yRadius = std::clamp(yRadius, 0.0f, (shape.bottom - shape.top) / 2);
	return shape;
}

// The ellipse inscribed in the rectangle that covers rect's pixels.
EllipseShape EllipseCovering(BRect rect, BPoint origin, BRect* bounds)
{
	float left = rect.left + origin.x, right = rect.right + 1 + origin.x;
	float top = rect.top + origin.y, bottom = rect.bottom + 1 + origin.y;
	*bounds = BRect(left, top, right, bottom);
	// A rect from 0 to 9 covers ten pixels, so its edges are 0 and 10, the centre 5 and the radius
	// 5.
	return {(left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2};
}

// A convex polygon crossing the line y: between the leftmost and rightmost edge crossings.
int32 PolygonSpans(const void* data, float y, Painter::Span* spans)
{
	const PolygonShape& shape = *static_cast<const PolygonShape*>(data);
	float left = 0, right = 0;
	bool found = false;
	for (int32 i = 0; i < shape.count; i++) {
		BPoint a = shape.points[i];
		BPoint b = shape.points[(i + 1) % shape.count];
		// A horizontal edge has no single crossing and would divide by zero below; its neighbours
		// supply its two ends.
		if (a.y == b.y)
			continue;
		// An edge owns its end with the smaller y but not the one with the larger y. A line
		// through a corner between an upper and a lower edge therefore meets just one of the two.
		if ((y < a.y && y < b.y) || (y >= a.y && y >= b.y))
			continue;
		// Linear interpolation along the edge: from (0, 0) to (10, 4), the line y = 1 crosses at x
		// = 2.5.
		float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
		if (!found) {
			left = right = x;
			found = true;
		} else {
			left = std::min(left, x);
			right = std::max(right, x);
		}
	}
	// A line that misses the polygon, or only touches it at a point, yields no span.
	if (!found || left >= right)
		return 0;
	spans[0] = Painter::Span{left, right};
	return 1;
}

} // namespace

// Fields start in the state of a painter without a target, and SetTarget then decides whether the
// buffer is taken. Origin, colours, mode and pen size are set only here, so a later SetTarget
// leaves them alone.
Painter::Painter(uint8* bits, int32 bytesPerRow, int32 width, int32 height)
    : fBits(nullptr), fBytesPerRow(0), fWidth(0), fHeight(0),
      fOrigin(0, 0), fHigh{0, 0, 0, 255}, fLow{255, 255, 255, 255}, fMode(B_OP_COPY), fPenSize(1)
{
	SetTarget(bits, bytesPerRow, width, height);
}

// Delegating with a null buffer first means that a missing, failed or differently formatted bitmap
// leaves a painter that draws nothing. Only the pixel pointer is kept from the bitmap, so it must
// outlive the drawing.
Painter::Painter(BBitmap* target) : Painter(nullptr, 0, 0, 0)
{
	if (target != nullptr && target->InitCheck() == B_OK &&
	    (target->ColorSpace() == B_RGB32 || target->ColorSpace() == B_RGBA32)) {
		// Bounds name the first and last pixel, hence the + 1: 0 to 99 is a width of 100.
		BRect bounds = target->Bounds();
		SetTarget(static_cast<uint8*>(target->Bits()), target->BytesPerRow(),
		          (int32)(bounds.right - bounds.left) + 1, (int32)(bounds.bottom - bounds.top) + 1);
	}
}

Painter::~Painter()
{
}

void Painter::SetTarget(uint8* bits, int32 bytesPerRow, int32 width, int32 height)
{
	// Pixels are read and written as whole 32-bit words, so a misaligned buffer, or rows
	// too short for the width, give a painter that draws nothing.
	bool usable = bits != nullptr && width > 0 && height > 0 && bytesPerRow >= width * 4LL &&
	              bytesPerRow % 4 == 0 && reinterpret_cast<uintptr_t>(bits) % 4 == 0;
	fBits = usable ? bits : nullptr;
	fBytesPerRow = usable ? bytesPerRow : 0;
	fWidth = usable ? width : 0;
	fHeight = usable ? height : 0;
	// Scratch space, reused by each drawing call. Clipped pieces are never wider than fWidth, and
	// fColumns has two entries per pixel because bilinear scaling stores a left and a right source
	// column.
	fCoverage.assign(fWidth + 2, 0.0f);
	fColumns.assign(2 * (size_t)fWidth + 2, 0);
	fWeights.assign(fWidth + 2, 0);
	// The clip is reset to the whole buffer, so a caller's clipping has to be set after the
	// target.
	SetClipping(nullptr);
}

// Applies to later drawing calls only. Clip boxes are in buffer coordinates and do not move with
// it.
void Painter::SetOrigin(BPoint origin)
{
	fOrigin = origin;
}

// Null means the whole buffer, whereas a region without rectangles leaves the list empty and
// nothing is drawn. The boxes are copied, so the region need not live on.
void Painter::SetClipping(const BRegion* clip)
{
	fClip.clear();
	if (fBits == nullptr)
		return;
	Box buffer{0, 0, fWidth - 1, fHeight - 1};
	if (clip == nullptr) {
		fClip.push_back(buffer);
		return;
	}
	const BRegion::Box* boxes = clip->Boxes();
	for (int32 i = 0; i < clip->CountRects(); i++) {
		// Cutting to the buffer here is what keeps row and column indexes in range in the loops
		// that walk fClip.
		Box box{std::max(boxes[i].left, buffer.left), std::max(boxes[i].top, buffer.top),
		        std::min(boxes[i].right, buffer.right), std::min(boxes[i].bottom, buffer.bottom)};
		if (box.left <= box.right && box.top <= box.bottom)
			fClip.push_back(box);
	}
}

// Gives inclusive pixel edges in buffer coordinates, each rounded down after the origin is added:
// 0.5 to 9.5 becomes 0 to 9. False means there is nothing to draw, and the box must then not be
// used.
bool Painter::_ToBox(BRect rect, Box* box) const
{
	if (!rect.IsValid() || !Finite(rect))
		return false;
	box->left = Floor(rect.left + fOrigin.x);
	box->top = Floor(rect.top + fOrigin.y);
	box->right = Floor(rect.right + fOrigin.x);
	box->bottom = Floor(rect.bottom + fOrigin.y);
	return box->left <= box->right && box->top <= box->bottom;
}

// False tells the caller to draw nothing, which happens when the high colour is the transparent
// one in B_OP_OVER. B_OP_ERASE paints with the low colour and the other modes with the high one;
// inverting ignores the pixel.
bool Painter::_ShapeColor(uint32* pixel) const
{
	switch (fMode) {
	case B_OP_OVER:
		if (SameColor(fHigh, B_TRANSPARENT_COLOR))
			return false;
		break;
	case B_OP_ERASE:
		*pixel = PackColor(fLow);
		return true;
	default:
		break;
	}
	*pixel = PackColor(fHigh);
	return true;
}

void Painter::_FillBox(const Box& box, uint32 pixel)
{
	// A fully opaque colour takes the plain fill below, which gives the same result without
	// blending.
	bool alpha = fMode == B_OP_ALPHA && fHigh.alpha < 255;
	bool invert = fMode == B_OP_INVERT;
	// The box may reach beyond the buffer, as each clip box cuts it. Callers that split a shape
	// must pass boxes that do not overlap: an inverted pixel hit twice returns to its old colour,
	// and a blended one is tinted twice.
	for (const Box& clip : fClip) {
		int32 left = std::max(box.left, clip.left);
		int32 right = std::min(box.right, clip.right);
		int32 top = std::max(box.top, clip.top);
		int32 bottom = std::min(box.bottom, clip.bottom);
		if (left > right || top > bottom)
			continue;
		for (int32 y = top; y <= bottom; y++) {
			uint32* row = Row(fBits, fBytesPerRow, y);
			// Flips the three colour channels and forces the top byte opaque: 0xff102030 becomes
			// 0xffefdfcf.
			if (invert) {
				for (int32 x = left; x <= right; x++)
					row[x] = (row[x] ^ 0x00ffffff) | 0xff000000u;
			} else if (alpha) {
				for (int32 x = left; x <= right; x++)
					row[x] = Blend(row[x], pixel, fHigh.alpha);
			} else {
				std::fill(row + left, row + right + 1, pixel);
			}
		}
	}
}

void Painter::FillRect(BRect rect)
{
	Box box;
	uint32 pixel;
	if (fBits == nullptr || !_ToBox(rect, &box) || !_ShapeColor(&pixel))
		return;
	_FillBox(box, pixel);
}

void Painter::StrokeRect(BRect rect)
{
	Box box;
	uint32 pixel;
	if (fBits == nullptr || !_ToBox(rect, &box) || !_ShapeColor(&pixel))
		return;
	// The pen is rounded to whole pixels, at least one, and the frame grows inwards from the
	// rectangle's edge.
	int32 pen = std::max<int32>(1, (int32)std::lround(fPenSize));
	// When the pen leaves no hole, four strips would overlap, so the box is filled once instead.
	if (box.right - box.left + 1 <= 2 * pen || box.bottom - box.top + 1 <= 2 * pen) {
		_FillBox(box, pixel);
		return;
	}
	// The sides leave out the rows of the top and bottom strips, so no pixel is drawn twice. With
	// box 0 to 9 and pen 2, the strips take rows 0 to 1 and 8 to 9, and the sides rows 2 to 7.
	_FillBox(Box{box.left, box.top, box.right, box.top + pen - 1}, pixel);
	_FillBox(Box{box.left, box.bottom - pen + 1, box.right, box.bottom}, pixel);
	_FillBox(Box{box.left, box.top + pen, box.left + pen - 1, box.bottom - pen}, pixel);
	_FillBox(Box{box.right - pen + 1, box.top + pen, box.right, box.bottom - pen}, pixel);
}

void Painter::InvertRect(BRect rect)
{
	Box box;
	if (fBits == nullptr || !_ToBox(rect, &box))
		return;
	// _FillBox reads the mode from fMode, so it is switched for this one call and restored. The
	// pixel argument is unused when inverting.
	drawing_mode mode = fMode;
	fMode = B_OP_INVERT;
	_FillBox(box, 0);
	fMode = mode;
}

void Painter::FillRegion(const BRegion& region)
{
	uint32 pixel;
	if (fBits == nullptr || !_ShapeColor(&pixel))
		return;
	// The origin is rounded once for the whole region, so boxes that adjoin still adjoin after the
	// shift.
	int32 dx = Floor(fOrigin.x);
	int32 dy = Floor(fOrigin.y);
	const BRegion::Box* boxes = region.Boxes();
	for (int32 i = 0; i < region.CountRects(); i++) {
		_FillBox(
		    Box{boxes[i].left + dx, boxes[i].top + dy, boxes[i].right + dx, boxes[i].bottom + dy},
		    pixel);
	}
}

// Each pixel row is sampled along four lines, at y + 0.125, 0.375, 0.625 and 0.875. The function
// returns the count of spans on such a line, at most two and not overlapping, and their widths add
// up to a coverage per pixel. The shape is only used during the call.
void Painter::_FillSpans(BRect bounds, SpanFunction function, const void* shape)
{
	// bounds: the shape's continuous extent in buffer coordinates.
	uint32 pixel;
	if (fBits == nullptr || fClip.empty() || !_ShapeColor(&pixel))
		return;
	// Limiting the range to the buffer also bounds the indexes into fCoverage.
	int32 x0 = std::max<int32>(0, Floor(bounds.left));
	int32 x1 = std::min<int32>(fWidth - 1, Floor(bounds.right));
	int32 y0 = std::max<int32>(0, Floor(bounds.top));
	int32 y1 = std::min<int32>(fHeight - 1, Floor(bounds.bottom));
	if (x0 > x1 || y0 > y1)
		return;
	bool invert = fMode == B_OP_INVERT;
	uint32 shapeAlpha = fMode == B_OP_ALPHA ? fHigh.alpha : 255;
	float* coverage = fCoverage.data();
	for (int32 y = y0; y <= y1; y++) {
		// Rows outside the clip are dropped before the shape function, the costly part, is called.
		bool rowClipped = true;
		for (const Box& clip : fClip) {
			if (y >= clip.top && y <= clip.bottom && clip.left <= x1 && clip.right >= x0) {
				rowClipped = false;
				break;
			}
		}
		if (rowClipped)
			continue;
		// Pixels that every subrow covers whole are filled as a run; only the edges
		// collect coverage.
		Span spans[kSubrows][2];
		int32 counts[kSubrows];
		// The solid run starts as the full range and each subrow can only shrink it.
		int32 solidLeft = x0, solidRight = x1;
		for (int32 sub = 0; sub < kSubrows; sub++) {
			counts[sub] = function(shape, y + (sub + 0.5f) / kSubrows, spans[sub]);
			// A subrow with no span, or with two around a hole, rules out a solid run. Later
			// subrows cannot undo this, as solidLeft only grows.
			if (counts[sub] != 1) {
				solidLeft = x1 + 1;
				continue;
			}
			float left = std::max(spans[sub][0].left, (float)x0);
			float right = std::min(spans[sub][0].right, (float)x1 + 1);
			// Only wholly covered pixels count: a span from 2.3 to 7.6 gives pixels 3 to 6.
			solidLeft = std::max(solidLeft, (int32)std::ceil(left));
			solidRight = std::min(solidRight, (int32)std::floor(right) - 1);
		}
		// An empty run gets this fixed form because the two loops that add full coverage stop at
		// solidLeft and resume after solidRight. With left 10 and right 3, say, they would both
		// visit pixels 4 to 9 and count them twice.
		if (solidLeft > solidRight) {
			solidLeft = x1 + 1;
			solidRight = x1;
		}
		std::fill(coverage + x0, coverage + x1 + 1, 0.0f);
		int32 touchedLeft = x1 + 1, touchedRight = x0 - 1;
		for (int32 sub = 0; sub < kSubrows; sub++) {
			for (int32 i = 0; i < counts[sub]; i++) {
				float left = std::max(spans[sub][i].left, (float)x0);
				float right = std::min(spans[sub][i].right, (float)x1 + 1);
				if (left >= right)
					continue;
				int32 first = (int32)std::floor(left);
				// The right edge is exclusive, so a span ending at exactly 8.0 has 7 as its last
				// pixel.
				int32 last = std::min(x1, (int32)std::ceil(right) - 1);
				touchedLeft = std::min(touchedLeft, first);
				touchedRight = std::max(touchedRight, last);
				if (first == last) {
					coverage[first] += (right - left) / kSubrows;
					continue;
				}
				// The end pixels get their covered fraction: a span starting at 2.3 adds 0.7 / 4 =
				// 0.175 to pixel 2.
				coverage[first] += (first + 1 - left) / kSubrows;
				// Pixels inside the solid run are passed over here because drawing never reads
				// their coverage.
				for (int32 x = first + 1; x < std::min(last, solidLeft); x++)
					coverage[x] += 1.0f / kSubrows;
				for (int32 x = std::max(first + 1, solidRight + 1); x < last; x++)
					coverage[x] += 1.0f / kSubrows;
				coverage[last] += (right - last) / kSubrows;
			}
		}
		uint32* row = Row(fBits, fBytesPerRow, y);
		for (const Box& clip : fClip) {
			if (y < clip.top || y > clip.bottom)
				continue;
			int32 left = std::max(touchedLeft, clip.left);
			int32 right = std::min(touchedRight, clip.right);
			for (int32 x = left; x <= right; x++) {
				// The run is written in one go as far as the clip allows, then x jumps to its end
				// and the loop goes on with the right edge. A clip that begins inside the run
				// works too.
				if (x >= solidLeft && x <= solidRight) {
					int32 end = std::min(solidRight, right);
					if (!invert && shapeAlpha == 255)
						std::fill(row + x, row + end + 1, pixel);
					else {
						for (int32 i = x; i <= end; i++) {
							row[i] = invert ? (row[i] ^ 0x00ffffff) | 0xff000000u
							                : Blend(row[i], pixel, shapeAlpha);
						}
					}
					x = end;
					continue;
				}
				// Coverage scales the shape's alpha: half covered at alpha 100 gives 50. The min
				// absorbs rounding in the float sums.
				uint32 alpha = (uint32)std::lround(std::min(coverage[x], 1.0f) * shapeAlpha);
				if (alpha == 0)
					continue;
				if (invert) {
					// Inversion has no partial form, so a pixel flips once it is at least half
					// covered: 0.5 * 255 rounds to 128.
					if (alpha >= 128)
						row[x] = (row[x] ^ 0x00ffffff) | 0xff000000u;
				} else if (alpha == 255)
					row[x] = pixel;
				else
					row[x] = Blend(row[x], pixel, alpha);
			}
		}
	}
}

void Painter::FillRoundRect(BRect rect, float xRadius, float yRadius)
{
	if (!rect.IsValid() || !Finite(rect))
		return;
	Ring<RoundRectShape> shape;
	shape.outer = RoundRectCovering(rect, fOrigin, xRadius, yRadius);
	shape.hasInner = false;
	// These bounds are continuous edges, so Floor may include one column or row past the shape; it
	// collects no coverage and stays untouched.
	_FillSpans(BRect(shape.outer.left, shape.outer.top, shape.outer.right, shape.outer.bottom),
	           RoundRectSpans, &shape);
}

void Painter::StrokeRoundRect(BRect rect, float xRadius, float yRadius)
{
	if (!rect.IsValid() || !Finite(rect))
		return;
	// Unlike StrokeRect, the pen keeps its fraction here, since antialiasing can show it.
	float pen = std::max(1.0f, fPenSize);
	Ring<RoundRectShape> shape;
	shape.outer = RoundRectCovering(rect, fOrigin, xRadius, yRadius);
	shape.inner.left = shape.outer.left + pen;
	shape.inner.top = shape.outer.top + pen;
	shape.inner.right = shape.outer.right - pen;
	shape.inner.bottom = shape.outer.bottom - pen;
	// Shrinking the radii by the pen keeps the stroke's width around the corners. Once the pen
	// reaches the radius, the inner corner is square.
	shape.inner.xRadius = std::max(0.0f, shape.outer.xRadius - pen);
	shape.inner.yRadius = std::max(0.0f, shape.outer.yRadius - pen);
	// A pen of half the width or height or more leaves no hole, and the shape is filled.
	shape.hasInner = shape.inner.left < shape.inner.right && shape.inner.top < shape.inner.bottom;
	_FillSpans(BRect(shape.outer.left, shape.outer.top, shape.outer.right, shape.outer.bottom),
	           RoundRectSpans, &shape);
}

void Painter::FillEllipse(BRect rect)
{
	if (!rect.IsValid() || !Finite(rect))
		return;
	Ring<EllipseShape> shape;
	BRect bounds;
	shape.outer = EllipseCovering(rect, fOrigin, &bounds);
	shape.hasInner = false;
	_FillSpans(bounds, EllipseSpans, &shape);
}

void Painter::StrokeEllipse(BRect rect)
{
	if (!rect.IsValid() || !Finite(rect))
		return;
	float pen = std::max(1.0f, fPenSize);
	Ring<EllipseShape> shape;
	BRect bounds;
	shape.outer = EllipseCovering(rect, fOrigin, &bounds);
	// Same centre, smaller radii: a rect from 0 to 9 with pen 2 gives outer radii of 5 and inner
	// ones of 3.
	shape.inner = shape.outer;
	shape.inner.xRadius -= pen;
	shape.inner.yRadius -= pen;
	shape.hasInner = shape.inner.xRadius > 0 && shape.inner.yRadius > 0;
	_FillSpans(bounds, EllipseSpans, &shape);
}

void Painter::FillTriangle(BPoint a, BPoint b, BPoint c)
{
	// Corners sit at pixel centres, as the corners of a stroked line do.
	PolygonShape shape;
	// Three corners are convex in whatever order they come, which is what PolygonSpans relies on.
	shape.count = 3;
	BPoint offset = fOrigin + BPoint(0.5f, 0.5f);
	shape.points[0] = a + offset;
	shape.points[1] = b + offset;
	shape.points[2] = c + offset;
	float left = std::min({shape.points[0].x, shape.points[1].x, shape.points[2].x});
	float right = std::max({shape.points[0].x, shape.points[1].x, shape.points[2].x});
	float top = std::min({shape.points[0].y, shape.points[1].y, shape.points[2].y});
	float bottom = std::max({shape.points[0].y, shape.points[1].y, shape.points[2].y});
	if (!std::isfinite(left + right + top + bottom))
		return;
	_FillSpans(BRect(left, top, right, bottom), PolygonSpans, &shape);
}

void Painter::_PlotPoint(int32 x, int32 y, uint32 pixel)
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return;
	// _FillBox walks the clip list itself, so it is called once, for the first box that holds the
	// point, and not once per match.
	for (const Box& clip : fClip) {
		if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom) {
			_FillBox(Box{x, y, x, y}, pixel);
			return;
		}
	}
}

void Painter::StrokeLine(BPoint from, BPoint to)
{
	uint32 pixel;
	if (fBits == nullptr || !_ShapeColor(&pixel))
		return;
	if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
	    !std::isfinite(to.y))
		return;
	// Wider pens are drawn as an antialiased polygon; up to 1.5 the line is one pixel wide with
	// hard edges.
	if (fPenSize > 1.5f) {
		_StrokeThickLine(from, to);
		return;
	}
	int32 x0 = Floor(from.x + fOrigin.x), y0 = Floor(from.y + fOrigin.y);
	int32 x1 = Floor(to.x + fOrigin.x), y1 = Floor(to.y + fOrigin.y);
	// Horizontal and vertical lines, and a single point, are plain boxes with both ends included.
	if (x0 == x1 || y0 == y1) {
		_FillBox(Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)},
		         pixel);
		return;
	}
	// Only the part inside the buffer is walked, so a far-away end costs nothing.
	int64 dx = std::abs((int64)x1 - x0), dy = -std::abs((int64)y1 - y0);
	int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
	// Bresenham's algorithm with dy held negative. From (0, 0) to (4, 2), dx is 4, dy is -2 and
	// the error starts at 2; the walk plots (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
	int64 error = dx + dy;
	int64 steps = std::max(dx, -dy);
	for (int64 i = 0; i <= steps; i++) {
		_PlotPoint(x0, y0, pixel);
		if (x0 == x1 && y0 == y1)
			break;
		// Taken once before both tests, so the x step does not influence whether y steps too.
		int64 twice = 2 * error;
		if (twice >= dy) {
			error += dy;
			x0 += sx;
		}
		if (twice <= dx) {
			error += dx;
			y0 += sy;
		}
		// Leaving the buffer for good ends the walk.
		if ((sx > 0 ? x0 >= fWidth : x0 < 0) || (sy > 0 ? y0 >= fHeight : y0 < 0))
			break;
	}
}

void Painter::_StrokeThickLine(BPoint from, BPoint to)
{
	// The half pixel puts the ends at pixel centres, as in FillTriangle.
	BPoint a = from + fOrigin + BPoint(0.5f, 0.5f);
	BPoint b = to + fOrigin + BPoint(0.5f, 0.5f);
	float dx = b.x - a.x, dy = b.y - a.y;
	float length = std::sqrt(dx * dx + dy * dy);
	float half = fPenSize / 2;
	float nx = 0, ny = -half;
	if (length > 0) {
		nx = -dy / length * half;
		ny = dx / length * half;
	}
	PolygonShape shape;
	shape.count = 4;
	shape.points[0] = BPoint(a.x + nx, a.y + ny);
	shape.points[1] = BPoint(b.x + nx, b.y + ny);
	shape.points[2] = BPoint(b.x - nx, b.y - ny);
	shape.points[3] = BPoint(a.x - nx, a.y - ny);
	// A line without length has no direction, so it becomes a square of the pen's size around the
	// point.
	if (length == 0) {
		shape.points[0] = BPoint(a.x - half, a.y - half);
		shape.points[1] = BPoint(a.x + half, a.y - half);
		shape.points[2] = BPoint(a.x + half, a.y + half);
		shape.points[3] = BPoint(a.x - half, a.y + half);
	}
	float left = shape.points[0].x, right = left, top = shape.points[0].y, bottom = top;
	for (const BPoint& point : shape.points) {
		left = std::min(left, point.x);
		right = std::max(right, point.x);
		top = std::min(top, point.y);
		bottom = std::max(bottom, point.y);
	}
	_FillSpans(BRect(left, top, right, bottom), PolygonSpans, &shape);
}

namespace {

// Source alpha for B_OP_OVER: the alpha byte of B_RGBA32, the magic colour of B_RGB32.
inline uint32 SourceAlpha(uint32 pixel, bool hasAlpha)
{
	if (hasAlpha)
		return pixel >> 24;
	return IsTransparentMagic(pixel) ? 0 : 255;
}

inline uint32 Over(uint32 dst, uint32 src, bool hasAlpha)
{
	uint32 alpha = SourceAlpha(src, hasAlpha);
	// The two extremes need no arithmetic; a fully transparent source leaves the destination word
	// as it is.
	if (alpha == 255)
		return src | 0xff000000u;
	if (alpha == 0)
		return dst;
	return Blend(dst, src, alpha);
}

// Bilinear mix of four pixels; weights are in 1/256. With an alpha source the colours are
// weighted by their alpha, so transparent pixels do not bleed into the edges.
inline uint32 Mix(uint32 p00, uint32 p10, uint32 p01, uint32 p11, uint32 wx, uint32 wy, bool blend,
                  bool hasAlpha, uint32* alphaOut)
{
	// wx and wy run from 0 to 256 inclusive and the four weights add up to 65536. With wx = 64 and
	// wy = 0, the left pixel weighs 49152 and the right one 16384, three quarters to one quarter.
	uint32 w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
	uint32 w01 = (256 - wx) * wy, w11 = wx * wy;
	if (!blend) {
		uint32 result = 0;
		// Without blending the top byte is mixed like a colour channel and passed on. Adding 32768
		// before the shift rounds to nearest.
		for (int shift = 0; shift < 32; shift += 8) {
			uint32 sum = ((p00 >> shift) & 0xff) * w00 + ((p10 >> shift) & 0xff) * w10 +
			             ((p01 >> shift) & 0xff) * w01 + ((p11 >> shift) & 0xff) * w11;
			result |= ((sum + 32768) >> 16) << shift;
		}
		*alphaOut = 255;
		return result;
	}
	uint64 a00 = (uint64)w00 * SourceAlpha(p00, hasAlpha);
	uint64 a10 = (uint64)w10 * SourceAlpha(p10, hasAlpha);
	uint64 a01 = (uint64)w01 * SourceAlpha(p01, hasAlpha);
	uint64 a11 = (uint64)w11 * SourceAlpha(p11, hasAlpha);
	uint64 total = a00 + a10 + a01 + a11;
	*alphaOut = (uint32)((total + 32768) >> 16);
	// Four transparent pixels have no colour to average, and the division below would be by zero.
	if (total == 0)
		return 0;
	uint32 result = 0;
	// Dividing by the summed alpha weights gives the unweighted colour back. Opaque red mixed
	// evenly with a transparent pixel gives pure red at alpha 128, not a darker red. The top byte
	// stays zero for the caller to fill.
	for (int shift = 0; shift < 24; shift += 8) {
		uint64 sum = ((p00 >> shift) & 0xff) * a00 + ((p10 >> shift) & 0xff) * a10 +
		             ((p01 >> shift) & 0xff) * a01 + ((p11 >> shift) & 0xff) * a11;
		result |= (uint32)((sum + total / 2) / total) << shift;
	}
	return result;
}

} // namespace

// Equal sizes are copied pixel for pixel; otherwise each destination pixel looks up its source,
// the nearest pixel or a bilinear mix. Modes other than B_OP_OVER and B_OP_ALPHA copy the source
// words unblended.
void Painter::DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest, uint32 options)
{
	if (fBits == nullptr || bitmap == nullptr || bitmap->InitCheck() != B_OK ||
	    bitmap->Bits() == nullptr)
		return;
	color_space space = bitmap->ColorSpace();
	if (space != B_RGB32 && space != B_RGBA32)
		return;
	if (!source.IsValid() || !dest.IsValid() || !Finite(source) || !Finite(dest))
		return;

	BRect bounds = bitmap->Bounds();
	int32 bitmapWidth = (int32)(bounds.right - bounds.left) + 1;
	int32 bitmapHeight = (int32)(bounds.bottom - bounds.top) + 1;
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	int32 sourceBytesPerRow = bitmap->BytesPerRow();
	if (bitmapWidth <= 0 || bitmapHeight <= 0 || sourceBytesPerRow < bitmapWidth * 4LL ||
	    reinterpret_cast<uintptr_t>(bits) % 4 != 0 || sourceBytesPerRow % 4 != 0)
		return;

	// Source pixels relative to the bitmap's top left corner.
	int32 sourceLeft = Floor(source.left - bounds.left);
	int32 sourceTop = Floor(source.top - bounds.top);
	int32 sourceWidth = Floor(source.right - bounds.left) - sourceLeft + 1;
	int32 sourceHeight = Floor(source.bottom - bounds.top) - sourceTop + 1;
	Box target;
	if (!_ToBox(dest, &target) || sourceWidth <= 0 || sourceHeight <= 0)
		return;
	int32 destWidth = target.right - target.left + 1;
	int32 destHeight = target.bottom - target.top + 1;
	// Decided before any cutting, so an unscaled copy stays one when the source is trimmed.
	bool sameSize = destWidth == sourceWidth && destHeight == sourceHeight;

	// A source reaching beyond the bitmap is cut to it, and the destination with it at
	// the same scale.
	double xScale = (double)destWidth / sourceWidth;
	double yScale = (double)destHeight / sourceHeight;
	{
		// Amounts by which the source sticks out on each side. Source columns -2 to 7 drawn onto 0
		// to 19 have a scale of 2 and a cutLeft of 2, so the target starts at 4 and 8 source
		// pixels fill 16.
		int32 cutLeft = std::max(0, -sourceLeft);
		int32 cutTop = std::max(0, -sourceTop);
		int32 cutRight = std::max(0, sourceLeft + sourceWidth - bitmapWidth);
		int32 cutBottom = std::max(0, sourceTop + sourceHeight - bitmapHeight);
		if (cutLeft + cutRight >= sourceWidth || cutTop + cutBottom >= sourceHeight)
			return;
		if (cutLeft | cutTop | cutRight | cutBottom) {
			target.left += (int32)std::lround(cutLeft * xScale);
			target.top += (int32)std::lround(cutTop * yScale);
			target.right -= (int32)std::lround(cutRight * xScale);
			target.bottom -= (int32)std::lround(cutBottom * yScale);
			sourceLeft += cutLeft;
			sourceTop += cutTop;
			sourceWidth -= cutLeft + cutRight;
			sourceHeight -= cutTop + cutBottom;
			destWidth = target.right - target.left + 1;
			destHeight = target.bottom - target.top + 1;
			if (destWidth <= 0 || destHeight <= 0)
				return;
			// Rounding the cut to whole pixels can shift the ratio slightly, so the scale is taken
			// again from the final sizes.
			if (!sameSize) {
				xScale = (double)destWidth / sourceWidth;
				yScale = (double)destHeight / sourceHeight;
			}
		}
	}

	bool hasAlpha = space == B_RGBA32;
	bool blend = fMode == B_OP_OVER || fMode == B_OP_ALPHA;
	bool bilinear = (options & kFilterBilinear) != 0;

	for (const Box& clip : fClip) {
		int32 left = std::max(target.left, clip.left);
		int32 right = std::min(target.right, clip.right);
		int32 top = std::max(target.top, clip.top);
		int32 bottom = std::min(target.bottom, clip.bottom);
		if (left > right || top > bottom)
			continue;
		int32 count = right - left + 1;

		if (sameSize) {
			int32 sx = sourceLeft + (left - target.left);
			for (int32 y = top; y <= bottom; y++) {
				const uint32* from =
				    Row(bits, sourceBytesPerRow, sourceTop + (y - target.top)) + sx;
				uint32* to = Row(fBits, fBytesPerRow, y) + left;
				if (!blend)
					memcpy(to, from, count * 4);
				else {
					for (int32 i = 0; i < count; i++)
						to[i] = Over(to[i], from[i], hasAlpha);
				}
			}
			continue;
		}

		// Column lookups once per clipped piece; the rows are computed as they come.
		int32* columns = fColumns.data();
		uint16* weights = fWeights.data();
		for (int32 i = 0; i < count; i++) {
			int32 dx = left + i - target.left;
			if (!bilinear) {
				// Maps the pixel's centre in whole numbers, (dx + 1/2) * sourceWidth / destWidth.
				// Two source pixels over four give 0, 0, 1, 1.
				int64 sx = ((2 * (int64)dx + 1) * sourceWidth) / (2 * (int64)destWidth);
				columns[i] = sourceLeft + (int32)std::min<int64>(sx, sourceWidth - 1);
			} else {
				// Subtracting 0.5 makes u count from the first source pixel's centre. At scale 2,
				// dx = 1 gives u = 0.25: column 0 with weight 64 towards column 1.
				double u = (dx + 0.5) / xScale - 0.5;
				// Pixels beyond the outermost source centres repeat the edge pixel instead of
				// reading outside the source.
				u = std::clamp(u, 0.0, (double)sourceWidth - 1);
				int32 x0 = (int32)u;
				columns[2 * i] = sourceLeft + x0;
				columns[2 * i + 1] = sourceLeft + std::min(x0 + 1, sourceWidth - 1);
				weights[i] = (uint16)std::lround((u - x0) * 256);
			}
		}
		for (int32 y = top; y <= bottom; y++) {
			int32 dy = y - target.top;
			uint32* to = Row(fBits, fBytesPerRow, y) + left;
			if (!bilinear) {
				int64 sy = ((2 * (int64)dy + 1) * sourceHeight) / (2 * (int64)destHeight);
				const uint32* from = Row(bits, sourceBytesPerRow,
				                         sourceTop + (int32)std::min<int64>(sy, sourceHeight - 1));
				if (!blend) {
					for (int32 i = 0; i < count; i++)
						to[i] = from[columns[i]];
				} else {
					for (int32 i = 0; i < count; i++)
						to[i] = Over(to[i], from[columns[i]], hasAlpha);
				}
				continue;
			}
			double v = (dy + 0.5) / yScale - 0.5;
			v = std::clamp(v, 0.0, (double)sourceHeight - 1);
			int32 y0 = (int32)v;
			int32 y1 = std::min(y0 + 1, sourceHeight - 1);
			uint32 wy = (uint32)std::lround((v - y0) * 256);
			const uint32* upper = Row(bits, sourceBytesPerRow, sourceTop + y0);
			const uint32* lower = Row(bits, sourceBytesPerRow, sourceTop + y1);
			for (int32 i = 0; i < count; i++) {
				int32 c0 = columns[2 * i], c1 = columns[2 * i + 1];
				uint32 alpha;
				uint32 mixed = Mix(upper[c0], upper[c1], lower[c0], lower[c1], weights[i], wy,
				                   blend, hasAlpha, &alpha);
				// A plain copy keeps the mixed top byte. When blending, the averaged alpha decides
				// between replacing, mixing and leaving the destination alone.
				if (!blend)
					to[i] = mixed;
				else if (alpha >= 255)
					to[i] = mixed | 0xff000000u;
				else if (alpha > 0)
					to[i] = Blend(to[i], mixed, alpha);
			}
		}
	}
}

// Returns the width that FontEngine reports, drawn or not. A negative length means the text ends
// at its null byte; a null pointer gives 0.
float Painter::DrawString(const char* utf8, int32 length, BPoint baseline, const BFont& font)
{
	if (utf8 == nullptr)
		return 0;
	if (length < 0)
		length = (int32)strlen(utf8);
	// Nothing can be drawn in these cases, but callers still get the width for layout.
	if (fBits == nullptr || fClip.empty() || !std::isfinite(baseline.x) ||
	    !std::isfinite(baseline.y))
		return FontEngine::Default().StringWidth(font, utf8, length);

	// The lambda captures nothing, so its state travels through the void pointer. It lives on this
	// stack frame and is valid only until VisitGlyphs returns. The pixel is the high colour
	// whatever the drawing mode.
	struct Context
	{
		Painter* painter;
		float originX;
		int32 baselineY;
		uint32 pixel;
	} context{this, baseline.x + fOrigin.x, Floor(baseline.y + fOrigin.y), PackColor(fHigh)};

	auto draw = [](void* data, const GlyphImage& glyph, float penX) {
		Context& context = *static_cast<Context*>(data);
		Painter& painter = *context.painter;
		if (glyph.width == 0 || glyph.rows == 0)
			return;
		// The pen position is rounded to the nearest pixel per glyph, so fractional advances add
		// up without drifting. glyph.top counts upwards from the baseline: baseline 20 and top 9
		// put the first row at 11.
		int32 left = Floor(context.originX + penX + 0.5f) + glyph.left;
		int32 top = context.baselineY - glyph.top;
		int32 right = left + glyph.width - 1;
		int32 bottom = top + glyph.rows - 1;
		for (const Box& clip : painter.fClip) {
			int32 x0 = std::max(left, clip.left), x1 = std::min(right, clip.right);
			int32 y0 = std::max(top, clip.top), y1 = std::min(bottom, clip.bottom);
			for (int32 y = y0; y <= y1; y++) {
				// One coverage byte per pixel, indexed from the glyph's own corner, so a glyph cut
				// by the clip starts in the middle of its row.
				const uint8* coverage = glyph.pixels + (size_t)(y - top) * glyph.pitch;
				uint32* row = Row(painter.fBits, painter.fBytesPerRow, y);
				for (int32 x = x0; x <= x1; x++) {
					uint32 alpha = coverage[x - left];
					if (alpha == 255)
						row[x] = context.pixel;
					else if (alpha != 0)
						row[x] = Blend(row[x], context.pixel, alpha);
				}
			}
		}
	};
	return FontEngine::Default().VisitGlyphs(font, utf8, length, draw, &context);
}

} // namespace wf
