// BSeparatorItem: a line between groups of a menu's items; never chosen, never sends.
#ifndef WF_SEPARATOR_ITEM_H
#define WF_SEPARATOR_ITEM_H

#include <MenuItem.h>

class BSeparatorItem : public BMenuItem
{
public:
	BSeparatorItem();
	~BSeparatorItem() override;

	void SetEnabled(bool enabled) override;

protected:
	void GetContentSize(float* width, float* height) override;
};

#endif
