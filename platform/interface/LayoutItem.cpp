/*
 * A layout item takes itself out of its layout when destroyed.
 */
#include <LayoutItem.h>

#include <Layout.h>

BLayoutItem::BLayoutItem() : fLayout(nullptr)
{
}

BLayoutItem::~BLayoutItem()
{
	if (fLayout != nullptr)
		fLayout->RemoveItem(this);
}
