// BRegion: a set of pixels made of non-overlapping rectangles.
//
// Rectangles follow the BRect convention: both corners are inside, and a fractional
// coordinate counts as the pixel that holds it. A region is a plain value: copy it,
// hand it to another thread, but do not change one region from two threads at once.
// Nothing here fails; invalid rectangles are empty and change nothing.
#ifndef _REGION_H
#define _REGION_H

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <vector>

class BRegion
{
public:
	BRegion();
	BRegion(const BRegion& other);
	BRegion(BRect rect);
	~BRegion();

	BRegion& operator=(const BRegion& other);
	bool operator==(const BRegion& other) const;

	void Set(BRect rect);

	BRect Frame() const;
	int32 CountRects() const;
	BRect RectAt(int32 index) const;

	bool Intersects(BRect rect) const;
	bool Contains(BPoint point) const;
	bool Contains(int32 x, int32 y) const;

	void OffsetBy(int32 dx, int32 dy);
	void OffsetBy(const BPoint& point);
	void MakeEmpty();

	void Include(BRect rect);
	void Include(const BRegion* region);
	void Exclude(BRect rect);
	void Exclude(const BRegion* region);
	void IntersectWith(const BRegion* region);
	void IntersectWith(BRect rect);

	// Integer pixel rectangles, corners inclusive: what the painter clips against.
	struct Box
	{
		int32 left, top, right, bottom;
	};
	const Box* Boxes() const { return fBoxes.data(); }

private:
	void _Exclude(const Box& box);
	void _Include(const Box& box);

	std::vector<Box> fBoxes;
	// Working space kept between calls, so repeated changes do not allocate.
	std::vector<Box> fScratch;
	std::vector<Box> fPieces;
};

#endif // _REGION_H
