// BRect: a rectangle whose four edges are inclusive, as on Haiku. A rectangle of w × h
// pixels at (x, y) is BRect(x, y, x + w - 1, y + h - 1); Width() is right - left, one less
// than the pixel count. The default rectangle (0, 0, -1, -1) is invalid (empty).
// A plain value; nothing here allocates or fails.
#ifndef WF_RECT_H
#define WF_RECT_H

#include <math.h>

#include <Point.h>
#include <Size.h>

// Keeps four public floats and does plain edge arithmetic on them. The Self methods change the
// rectangle in place and return it for chaining; the void forms and the Copy forms end in them, so
// insetting and offsetting are each worked out once. No setter or operation puts the edges back in
// order, so a result can have left above right, and callers test it with IsValid().
class BRect
{
public:
	float left;
	float top;
	float right;
	float bottom;

	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
	    : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
	{
	}
	// The size is added without subtracting one, matching Width(): size (4, 4) at (10, 10) ends at
	// (14, 14), five pixels each way.
	constexpr BRect(BPoint leftTop, BSize size)
	    : left(leftTop.x), top(leftTop.y), right(leftTop.x + size.width),
	      bottom(leftTop.y + size.height)
	{
	}

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }
	// Moves one corner while the opposite one stays, so the size changes; OffsetTo moves the whole
	// rectangle.
	void SetLeftTop(BPoint p)
	{
		left = p.x;
		top = p.y;
	}
	void SetRightBottom(BPoint p)
	{
		right = p.x;
		bottom = p.y;
	}
	void SetLeftBottom(BPoint p)
	{
		left = p.x;
		bottom = p.y;
	}
	void SetRightTop(BPoint p)
	{
		right = p.x;
		top = p.y;
	}

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	// Rounded up, as the original: a width of 9.2 counts as 10.
	int32 IntegerWidth() const { return (int32)ceilf(right - left); }
	int32 IntegerHeight() const { return (int32)ceilf(bottom - top); }
	BSize Size() const { return BSize(Width(), Height()); }

	// Equal edges are valid: with left == right, Width() is 0 but one pixel column is covered.
	bool IsValid() const { return left <= right && top <= bottom; }

	bool Contains(BPoint p) const
	{
		return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
	}
	// Compares edges only and does not ask whether r is valid.
	bool Contains(BRect r) const
	{
		return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	bool Intersects(BRect r) const
	{
		if (!IsValid() || !r.IsValid())
			return false;
		// Sharing an edge counts as meeting: right 9 meets left 9, but not left 10.
		return !(r.left > right || r.right < left || r.top > bottom || r.bottom < top);
	}

	// Both sides move, so Width() shrinks by 2 * dx; negative values grow the rectangle. Insetting
	// (0, 0, 9, 9) by 5 gives (5, 5, 4, 4), which is invalid.
	BRect& InsetBySelf(float dx, float dy)
	{
		left += dx;
		top += dy;
		right -= dx;
		bottom -= dy;
		return *this;
	}
	BRect& InsetBySelf(BPoint d) { return InsetBySelf(d.x, d.y); }
	void InsetBy(float dx, float dy) { InsetBySelf(dx, dy); }
	void InsetBy(BPoint d) { InsetBySelf(d.x, d.y); }
	BRect InsetByCopy(float dx, float dy) const
	{
		BRect r = *this;
		return r.InsetBySelf(dx, dy);
	}
	BRect InsetByCopy(BPoint d) const { return InsetByCopy(d.x, d.y); }

	BRect& OffsetBySelf(float dx, float dy)
	{
		left += dx;
		top += dy;
		right += dx;
		bottom += dy;
		return *this;
	}
	BRect& OffsetBySelf(BPoint d) { return OffsetBySelf(d.x, d.y); }
	void OffsetBy(float dx, float dy) { OffsetBySelf(dx, dy); }
	void OffsetBy(BPoint d) { OffsetBySelf(d.x, d.y); }
	BRect OffsetByCopy(float dx, float dy) const
	{
		BRect r = *this;
		return r.OffsetBySelf(dx, dy);
	}
	BRect OffsetByCopy(BPoint d) const { return OffsetByCopy(d.x, d.y); }

	// Turns the target into a distance before any edge moves: (2, 3, 5, 7) sent to (10, 10) shifts
	// by 8 and 7, giving (10, 10, 13, 14).
	BRect& OffsetToSelf(float x, float y) { return OffsetBySelf(x - left, y - top); }
	BRect& OffsetToSelf(BPoint p) { return OffsetToSelf(p.x, p.y); }
	void OffsetTo(float x, float y) { OffsetToSelf(x, y); }
	void OffsetTo(BPoint p) { OffsetToSelf(p.x, p.y); }
	BRect OffsetToCopy(float x, float y) const
	{
		BRect r = *this;
		return r.OffsetToSelf(x, y);
	}
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

	// Intersection; invalid when the rectangles do not meet.
	BRect operator&(BRect r) const
	{
		return BRect(fmaxf(left, r.left), fmaxf(top, r.top), fminf(right, r.right),
		             fminf(bottom, r.bottom));
	}
	// The smallest rectangle holding both.
	BRect operator|(BRect r) const
	{
		// An invalid operand is not skipped: the default rectangle joined with (5, 5, 9, 9) gives
		// (0, 0, 9, 9).
		return BRect(fminf(left, r.left), fminf(top, r.top), fmaxf(right, r.right),
		             fmaxf(bottom, r.bottom));
	}
	bool operator==(BRect r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(BRect r) const { return !(*this == r); }
};

#endif
