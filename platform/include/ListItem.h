// BListItem: one row of a BListView, which owns nothing of it: the caller deletes items
// (MakeEmpty and RemoveItem hand them back). The list sets the item's height and width in
// Update when the item is added or the font changes, and asks it to draw itself.
#ifndef _LIST_ITEM_H
#define _LIST_ITEM_H

#include <Rect.h>
#include <SupportDefs.h>

class BFont;
class BView;

class BListItem
{
public:
	BListItem(uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BListItem();

	float Height() const { return fHeight; }
	float Width() const { return fWidth; }
	void SetHeight(float height) { fHeight = height; }
	void SetWidth(float width) { fWidth = width; }

	bool IsSelected() const { return fSelected; }
	void Select() { fSelected = true; }
	void Deselect() { fSelected = false; }
	virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
	bool IsEnabled() const { return fEnabled; }
	uint32 OutlineLevel() const { return fOutlineLevel; }

	// Draws the item into owner within frame; complete asks for the background as well.
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
	virtual void Update(BView* owner, const BFont* font);

private:
	BListItem(const BListItem&) = delete;
	BListItem& operator=(const BListItem&) = delete;

	float fWidth;
	float fHeight;
	uint32 fOutlineLevel;
	bool fSelected;
	bool fEnabled;
	bool fExpanded;
};

#endif
