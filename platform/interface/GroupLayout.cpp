/*
 * Arranges items in one row or column. _Compose() adds up the items' sizes to give the group's own
 * minimum, preferred and maximum size, and DoLayout() divides a given area among them. Both work
 * in pixel counts along and across the orientation, and turn them back into BSize and BRect
 * values, which are one less, at the end. fWeights runs parallel to the items in BLayout, which
 * calls ItemAdded() and ItemRemoved() to keep the two in step.
 */
#include <GroupLayout.h>

#include <Font.h>

#include <algorithm>
#include <cmath>

namespace {

// Values from 0 up are pixels; negative ones are named spacings worked out from the plain font. At
// size 12 the item spacing is 10.2 rounded up to 11, the half and small ones are 6 and the big one
// is 22. Other negative values give the item spacing.
float ResolveSpacing(float spacing)
{
	if (spacing >= 0)
		return spacing;
	float item = ceilf(be_plain_font->Size() * 0.85f);
	if (spacing == B_USE_HALF_ITEM_SPACING || spacing == B_USE_SMALL_SPACING)
		return ceilf(item / 2);
	if (spacing == B_USE_BIG_SPACING)
		return item * 2;
	return item;
}

// A length in pixels for a BSize value: w means w + 1 pixels, negative values none.
float Pixels(float size)
{
	return size < 0 ? 0 : std::min(size, B_SIZE_UNLIMITED) + 1;
}

} // namespace

BGroupLayout::BGroupLayout(orientation orientation, float spacing)
    : fOrientation(orientation), fSpacing(ResolveSpacing(spacing)), fLeft(0), fTop(0), fRight(0),
      fBottom(0)
{
}

BGroupLayout::~BGroupLayout()
{
}

void BGroupLayout::SetOrientation(orientation orientation)
{
	fOrientation = orientation;
	Relayout();
}

void BGroupLayout::SetSpacing(float spacing)
{
	fSpacing = ResolveSpacing(spacing);
	Relayout();
}

void BGroupLayout::SetInsets(float left, float top, float right, float bottom)
{
	// Insets accept the same named spacings as the gap between items.
	fLeft = ResolveSpacing(left);
	fTop = ResolveSpacing(top);
	fRight = ResolveSpacing(right);
	fBottom = ResolveSpacing(bottom);
	Relayout();
}

void BGroupLayout::SetInsets(float horizontal, float vertical)
{
	SetInsets(horizontal, vertical, horizontal, vertical);
}

void BGroupLayout::SetInsets(float insets)
{
	SetInsets(insets, insets, insets, insets);
}

void BGroupLayout::GetInsets(float* left, float* top, float* right, float* bottom) const
{
	if (left != nullptr)
		*left = fLeft;
	if (top != nullptr)
		*top = fTop;
	if (right != nullptr)
		*right = fRight;
	if (bottom != nullptr)
		*bottom = fBottom;
}

BLayoutItem* BGroupLayout::AddView(BView* child, float weight)
{
	return AddView(CountItems(), child, weight);
}

// BLayout adds the item with a weight of 1 through ItemAdded(); the wanted weight is set in a
// second step, which lays out again.
BLayoutItem* BGroupLayout::AddView(int32 index, BView* child, float weight)
{
	BLayoutItem* item = BLayout::AddView(index, child);
	if (item != nullptr)
		SetItemWeight(IndexOfItem(item), weight);
	return item;
}

bool BGroupLayout::AddItem(BLayoutItem* item, float weight)
{
	return AddItem(CountItems(), item, weight);
}

bool BGroupLayout::AddItem(int32 index, BLayoutItem* item, float weight)
{
	if (!BLayout::AddItem(index, item))
		return false;
	SetItemWeight(index, weight);
	return true;
}

float BGroupLayout::ItemWeight(int32 index) const
{
	return index >= 0 && index < (int32)fWeights.size() ? fWeights[index] : 0;
}

void BGroupLayout::SetItemWeight(int32 index, float weight)
{
	if (index < 0 || index >= (int32)fWeights.size())
		return;
	// A negative weight counts as 0, which leaves the item out when spare room is shared.
	fWeights[index] = std::max(0.0f, weight);
	Relayout();
}

// Called when the item is already in the list but before the layout runs again, so DoLayout()
// finds a weight for each item.
void BGroupLayout::ItemAdded(int32 index)
{
	fWeights.insert(fWeights.begin() + index, 1.0f);
}

// Called while the item is still in the list, so the index fits both lists.
void BGroupLayout::ItemRemoved(int32 index)
{
	fWeights.erase(fWeights.begin() + index);
}

float BGroupLayout::_Along(BSize size) const
{
	return Pixels(fOrientation == B_VERTICAL ? size.height : size.width);
}

float BGroupLayout::_Across(BSize size) const
{
	return Pixels(fOrientation == B_VERTICAL ? size.width : size.height);
}

// A view may not grow along the group beyond its preferred size; spaces and nested layouts may, up
// to their maximum. In DoLayout() a view therefore has no room to grow, whatever its weight.
BSize BGroupLayout::_Limit(BLayoutItem* item)
{
	return item->View() != nullptr ? item->PreferredSize() : item->MaxSize();
}

// For a vertical group with a spacing of 11 and items of 80 by 20 and 100 by 30 pixels, the length
// is 20 + 30 + 11 = 61 and the width 100. Without insets that gives BSize(99, 60). Hidden items
// count neither in size nor in spacing.
BSize BGroupLayout::_Compose(bool max, BSize (BLayoutItem::*which)())
{
	// Along, lengths add up; across, the group is as wide as its widest item, and may grow
	// only as far as its narrowest one may.
	float along = 0, across = max ? B_SIZE_UNLIMITED + 1 : 0;
	int32 visible = 0;
	for (int32 i = 0; i < CountItems(); i++) {
		BLayoutItem* item = ItemAt(i);
		if (!item->IsVisible())
			continue;
		BSize size = max ? _Limit(item) : (item->*which)();
		along += _Along(size);
		across = max ? std::min(across, _Across(size)) : std::max(across, _Across(size));
		visible++;
	}
	// With nothing visible, the starting value would otherwise be returned as an unlimited width.
	if (max && visible == 0)
		across = 0;
	if (visible > 1)
		along += fSpacing * (visible - 1);
	// Several unlimited items would add up to more than the limit.
	if (max)
		along = std::min(along, B_SIZE_UNLIMITED);
	float width = fOrientation == B_VERTICAL ? across : along;
	float height = fOrientation == B_VERTICAL ? along : across;
	width += fLeft + fRight;
	height += fTop + fBottom;
	return BSize(width - 1, height - 1);
}

BSize BGroupLayout::MinSize()
{
	return _Compose(false, &BLayoutItem::MinSize);
}

BSize BGroupLayout::MaxSize()
{
	return _Compose(true, &BLayoutItem::MaxSize);
}

BSize BGroupLayout::PreferredSize()
{
	return _Compose(false, &BLayoutItem::PreferredSize);
}

void BGroupLayout::DoLayout(BRect area)
{
	bool vertical = fOrientation == B_VERTICAL;
	BRect inner(area.left + fLeft, area.top + fTop, area.right - fRight, area.bottom - fBottom);
	// A BRect includes both its edges, so its pixel count is one more than its Height() or
	// Width().
	float alongRoom = vertical ? inner.Height() + 1 : inner.Width() + 1;
	float acrossRoom = std::max(0.0f, vertical ? inner.Width() + 1 : inner.Height() + 1);

	struct Slot
	{
		BLayoutItem* item;
		float length, grow, weight;
	};
	std::vector<Slot> slots;
	slots.reserve(CountItems());
	float used = 0, weights = 0;
	for (int32 i = 0; i < CountItems(); i++) {
		BLayoutItem* item = ItemAt(i);
		if (!item->IsVisible())
			continue;
		float min = _Along(item->MinSize()), max = _Along(_Limit(item));
		// std::clamp() needs its bounds in order, so a maximum below the minimum is raised to it
		// and the minimum wins.
		float length = std::clamp(_Along(item->PreferredSize()), min, std::max(min, max));
		float grow = std::max(0.0f, max - length);
		// An item that cannot grow gets no weight, or its part of the spare room would be set
		// aside and not used.
		float weight = grow > 0 ? ItemWeight(i) : 0;
		slots.push_back({item, length, grow, weight});
		used += length;
		weights += weight;
	}
	if (slots.empty())
		return;
	used += fSpacing * (float)(slots.size() - 1);

	// What is left goes to the items that may grow, by weight; the last takes the rest.
	float extra = floorf(alongRoom - used);
	// With 10 pixels left and three items of weight 1 that have room, each gets 3 and the last one
	// 1 more, so rounding down loses nothing. If room is short, no item shrinks below the length
	// found above, and the items run past the far edge.
	if (extra > 0 && weights > 0) {
		float given = 0;
		Slot* last = nullptr;
		for (Slot& slot : slots) {
			if (slot.weight <= 0)
				continue;
			float share = std::min(slot.grow, floorf(extra * slot.weight / weights));
			slot.length += share;
			given += share;
			last = &slot;
		}
		if (last != nullptr)
			last->length += std::min(last->grow, extra - given);
	}

	float position = vertical ? inner.top : inner.left;
	for (const Slot& slot : slots) {
		// Across: a view takes as much of the room as its MaxSize allows, placed by its
		// alignment; spaces and nested groups take all of it.
		float across = acrossRoom;
		if (slot.item->View() != nullptr)
			across = std::min(acrossRoom, _Across(slot.item->MaxSize()));
		BAlignment alignment = slot.item->Alignment();
		// With 100 pixels of room and a view 41 wide, right alignment starts at 59 and centering
		// at 29, rounded down to keep to whole pixels. Other alignments start at 0.
		float start = 0;
		if (vertical ? alignment.horizontal == B_ALIGN_RIGHT : alignment.vertical == B_ALIGN_BOTTOM)
			start = acrossRoom - across;
		else if (vertical ? alignment.horizontal == B_ALIGN_HORIZONTAL_CENTER
		                  : alignment.vertical == B_ALIGN_VERTICAL_CENTER)
			start = floorf((acrossRoom - across) / 2);
		// The far edge is inside the frame, hence the -1: an item of 20 pixels at 0 ends at 19,
		// and with a spacing of 11 the next starts at 31.
		BRect frame;
		if (vertical)
			frame = BRect(inner.left + start, position, inner.left + start + across - 1,
			              position + slot.length - 1);
		else
			frame = BRect(position, inner.top + start, position + slot.length - 1,
			              inner.top + start + across - 1);
		slot.item->SetFrame(frame);
		position += slot.length + fSpacing;
	}
}
