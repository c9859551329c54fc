/*
 * Keeps a set of pixels as integer boxes whose four edges are all inclusive. Rectangles enter
 * through ToBox, and the boxes in fBoxes never overlap: adding stores only the uncovered parts,
 * and removing splits boxes around the hole. Boxes are not merged again, so the same area can be
 * split in different ways, which operator== allows for. The changing operations build their result
 * in fScratch, and _Include also uses fPieces, so both hold leftovers between calls.
 */
#include <Region.h>

#include <algorithm>
#include <cmath>

namespace {

typedef BRegion::Box Box;

// The pixels a rectangle holds; false when it holds none.
bool ToBox(BRect rect, Box* box)
{
	// NaN and infinity are refused here because they have no meaningful conversion to int32.
	if (!rect.IsValid() || !std::isfinite(rect.left) || !std::isfinite(rect.top) ||
	    !std::isfinite(rect.right) || !std::isfinite(rect.bottom))
		return false;
	// Keeps the casts inside int32 and leaves room for the + 1 and - 1 in Subtract.
	const float kLimit = 1e9f;
	// Flooring both edges makes 0.5 to 9.9 cover pixels 0 to 9.
	box->left = (int32)std::floor(std::clamp(rect.left, -kLimit, kLimit));
	box->top = (int32)std::floor(std::clamp(rect.top, -kLimit, kLimit));
	box->right = (int32)std::floor(std::clamp(rect.right, -kLimit, kLimit));
	box->bottom = (int32)std::floor(std::clamp(rect.bottom, -kLimit, kLimit));
	return box->left <= box->right && box->top <= box->bottom;
}

bool Overlap(const Box& a, const Box& b)
{
	return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Appends a minus b (at most four pieces: above, below, left, right of b).
template <typename Out> void Subtract(const Box& a, const Box& b, Out& out)
{
	if (!Overlap(a, b)) {
		out.push_back(a);
		return;
	}
	// The upper and lower pieces take a's full width, and the side pieces only the rows shared
	// with b, so no pixel is stored twice. Taking 3..5 by 4..6 out of 0..9 by 0..9 gives rows
	// 0..3, rows 7..9, and in rows 4..6 the columns 0..2 and 6..9: 91 pixels, which is 100 less 9.
	if (a.top < b.top)
		out.push_back(Box{a.left, a.top, a.right, b.top - 1});
	if (a.bottom > b.bottom)
		out.push_back(Box{a.left, b.bottom + 1, a.right, a.bottom});
	int32 top = std::max(a.top, b.top);
	int32 bottom = std::min(a.bottom, b.bottom);
	if (a.left < b.left)
		out.push_back(Box{a.left, top, b.left - 1, bottom});
	if (a.right > b.right)
		out.push_back(Box{b.right + 1, top, a.right, bottom});
}

} // namespace

BRegion::BRegion()
{
}

BRegion::BRegion(const BRegion& other) : fBoxes(other.fBoxes)
{
}

BRegion::BRegion(BRect rect)
{
	Set(rect);
}

BRegion::~BRegion()
{
}

BRegion& BRegion::operator=(const BRegion& other)
{
	if (this != &other)
		fBoxes = other.fBoxes;
	return *this;
}

bool BRegion::operator==(const BRegion& other) const
{
	// Same pixels, whatever the split into rectangles.
	BRegion a(*this);
	// The regions are equal when neither has a pixel left after the other is taken away. Both
	// subtractions are needed, since the first is also empty when this region is merely a part of
	// other.
	a.Exclude(&other);
	if (a.CountRects() != 0)
		return false;
	BRegion b(other);
	b.Exclude(this);
	return b.CountRects() == 0;
}

// An invalid rectangle leaves the region empty, whereas Include and Exclude ignore one.
void BRegion::Set(BRect rect)
{
	fBoxes.clear();
	Box box;
	if (ToBox(rect, &box))
		fBoxes.push_back(box);
}

BRect BRegion::Frame() const
{
	if (fBoxes.empty())
		return BRect();
	Box frame = fBoxes[0];
	for (const Box& box : fBoxes) {
		frame.left = std::min(frame.left, box.left);
		frame.top = std::min(frame.top, box.top);
		frame.right = std::max(frame.right, box.right);
		frame.bottom = std::max(frame.bottom, box.bottom);
	}
	return BRect(frame.left, frame.top, frame.right, frame.bottom);
}

int32 BRegion::CountRects() const
{
	return (int32)fBoxes.size();
}

// The order of the boxes depends on earlier operations, and an index is good only until the region
// changes.
BRect BRegion::RectAt(int32 index) const
{
	if (index < 0 || index >= (int32)fBoxes.size())
		return BRect();
	const Box& box = fBoxes[index];
	return BRect(box.left, box.top, box.right, box.bottom);
}

bool BRegion::Intersects(BRect rect) const
{
	Box other;
	if (!ToBox(rect, &other))
		return false;
	for (const Box& box : fBoxes) {
		if (Overlap(box, other))
			return true;
	}
	return false;
}

bool BRegion::Contains(BPoint point) const
{
	if (!std::isfinite(point.x) || !std::isfinite(point.y))
		return false;
	// Floors as ToBox does, so 9.9 belongs to pixel 9. The comparison stays in double because a
	// large coordinate may not fit int32.
	double x = std::floor(point.x);
	double y = std::floor(point.y);
	for (const Box& box : fBoxes) {
		if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
			return true;
	}
	return false;
}

bool BRegion::Contains(int32 x, int32 y) const
{
	for (const Box& box : fBoxes) {
		if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
			return true;
	}
	return false;
}

void BRegion::OffsetBy(int32 dx, int32 dy)
{
	for (Box& box : fBoxes) {
		box.left += dx;
		box.right += dx;
		box.top += dy;
		box.bottom += dy;
	}
}

void BRegion::OffsetBy(const BPoint& point)
{
	// Flooring moves by whole pixels towards the negative side: -0.5 becomes -1.
	OffsetBy((int32)std::floor(point.x), (int32)std::floor(point.y));
}

void BRegion::MakeEmpty()
{
	fBoxes.clear();
}

void BRegion::Include(BRect rect)
{
	Box box;
	if (ToBox(rect, &box))
		_Include(box);
}

void BRegion::Include(const BRegion* region)
{
	// Adding a region to itself changes nothing, and going on would walk fBoxes while _Include
	// inserts into it.
	if (region == nullptr || region == this)
		return;
	for (const Box& box : region->fBoxes)
		_Include(box);
}

void BRegion::Exclude(BRect rect)
{
	Box box;
	if (ToBox(rect, &box))
		_Exclude(box);
}

void BRegion::Exclude(const BRegion* region)
{
	if (region == nullptr)
		return;
	// Handled apart because _Exclude replaces fBoxes, the very list the loop below would be
	// walking.
	if (region == this) {
		MakeEmpty();
		return;
	}
	for (const Box& box : region->fBoxes)
		_Exclude(box);
}

void BRegion::IntersectWith(const BRegion* region)
{
	// A null region leaves this one unchanged; it does not count as empty.
	if (region == nullptr || region == this)
		return;
	fScratch.clear();
	for (const Box& a : fBoxes) {
		// Neither list overlaps itself, so the pairwise intersections do not overlap each other
		// either.
		for (const Box& b : region->fBoxes) {
			if (Overlap(a, b)) {
				fScratch.push_back(Box{std::max(a.left, b.left), std::max(a.top, b.top),
				                       std::min(a.right, b.right), std::min(a.bottom, b.bottom)});
			}
		}
	}
	fBoxes.swap(fScratch);
}

void BRegion::IntersectWith(BRect rect)
{
	BRegion other(rect);
	IntersectWith(&other);
}

void BRegion::_Include(const Box& box)
{
	// Add only the parts of box that no rectangle holds yet, so rectangles never overlap.
	fScratch.clear();
	fScratch.push_back(box);
	std::vector<Box>& pieces = fPieces;
	for (const Box& existing : fBoxes) {
		pieces.clear();
		// Each pass cuts one existing box out of what is left of the new one. With columns 0..4
		// present, adding 3..9 over the same rows stores only 5..9. An empty remainder means the
		// box was fully covered.
		for (const Box& piece : fScratch)
			Subtract(piece, existing, pieces);
		fScratch.swap(pieces);
		if (fScratch.empty())
			return;
	}
	fBoxes.insert(fBoxes.end(), fScratch.begin(), fScratch.end());
}

void BRegion::_Exclude(const Box& box)
{
	fScratch.clear();
	for (const Box& existing : fBoxes)
		Subtract(existing, box, fScratch);
	fBoxes.swap(fScratch);
}
