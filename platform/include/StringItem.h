// BStringItem: a list row showing one line of text, on the selection colour when selected.
#ifndef _STRING_ITEM_H
#define _STRING_ITEM_H

#include <ListItem.h>

#include <string>

class BStringItem : public BListItem
{
public:
	BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
	~BStringItem() override;

	void DrawItem(BView* owner, BRect frame, bool complete = false) override;
	void Update(BView* owner, const BFont* font) override;

	virtual void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }

private:
	std::string fText;
	float fBaselineOffset;
};

#endif
