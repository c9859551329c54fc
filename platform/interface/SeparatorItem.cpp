/*
 * A disabled, unlabelled menu item: the constructor bypasses its own SetEnabled, which ignores
 * later requests.
 */
#include <SeparatorItem.h>

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr)
{
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem()
{
}

void BSeparatorItem::SetEnabled(bool enabled)
{
	// A separator is never chosen.
}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	*width = 0;
	*height = 8;
}
