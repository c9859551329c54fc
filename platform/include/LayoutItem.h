// BLayoutItem: something a layout places: a view, a space, or a layout inside a layout.
// Sizes are BSizes (a width of w is w + 1 pixels; -1 is no pixels at all). An item belongs to
// the layout it was added to, which deletes it. Same threads as the views it places.
#ifndef WF_LAYOUT_ITEM_H
#define WF_LAYOUT_ITEM_H

#include <Alignment.h>
#include <Rect.h>
#include <Size.h>

class BLayout;
class BView;

class BLayoutItem
{
public:
	BLayoutItem();
	virtual ~BLayoutItem();

	virtual BSize MinSize() = 0;
	virtual BSize MaxSize() = 0;
	virtual BSize PreferredSize() = 0;
	virtual bool IsVisible() { return true; }
	// Where the item goes in a cell larger than its maximum size.
	virtual BAlignment Alignment() { return BAlignment(); }

	// In the coordinates of the view that owns the top layout.
	virtual BRect Frame() = 0;
	virtual void SetFrame(BRect frame) = 0;

	virtual BView* View() { return nullptr; }
	BLayout* Layout() const { return fLayout; }

private:
	friend class BLayout;

	BLayoutItem(const BLayoutItem&) = delete;
	BLayoutItem& operator=(const BLayoutItem&) = delete;

	BLayout* fLayout;
};

#endif
