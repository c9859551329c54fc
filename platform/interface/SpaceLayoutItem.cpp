#include <SpaceLayoutItem.h>

BSpaceLayoutItem::BSpaceLayoutItem(BSize minSize, BSize maxSize, BSize preferredSize)
    : fMin(minSize), fMax(maxSize), fPreferred(preferredSize)
{
}

BSpaceLayoutItem::~BSpaceLayoutItem()
{
}

BSpaceLayoutItem* BSpaceLayoutItem::CreateGlue()
{
	return new BSpaceLayoutItem(BSize(-1, -1), BSize(B_SIZE_UNLIMITED, B_SIZE_UNLIMITED),
	                            BSize(-1, -1));
}

// A strut of n pixels is a size of n - 1, as a BRect of n pixels is n - 1 wide.
BSpaceLayoutItem* BSpaceLayoutItem::CreateHorizontalStrut(float width)
{
	BSize size(width - 1, -1);
	return new BSpaceLayoutItem(size, BSize(width - 1, B_SIZE_UNLIMITED), size);
}

BSpaceLayoutItem* BSpaceLayoutItem::CreateVerticalStrut(float height)
{
	BSize size(-1, height - 1);
	return new BSpaceLayoutItem(size, BSize(B_SIZE_UNLIMITED, height - 1), size);
}
