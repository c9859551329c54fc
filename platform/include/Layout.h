// BLayout: places its items inside the view that owns it (BView::SetLayout), or, inside
// another layout, inside the frame that layout gives it. Adding a view to a layout makes it
// a child of the owning view; adding a child to a view with a layout adds it to the layout.
// The owner lays its items out again when it is attached to a window, resized, or when items
// come and go; views get their frames then. The layout deletes its items but not their
// views, which belong to the view tree. Same threads as the owning view.
#ifndef WF_LAYOUT_H
#define WF_LAYOUT_H

#include <LayoutItem.h>

#include <vector>

class BLayout : public BLayoutItem
{
public:
	BLayout();
	~BLayout() override;

	// The view whose children the items' views are: the owner of the top layout.
	BView* Owner() const { return fOwner; }

	virtual BLayoutItem* AddView(BView* child);
	virtual BLayoutItem* AddView(int32 index, BView* child);
	virtual bool AddItem(BLayoutItem* item);
	virtual bool AddItem(int32 index, BLayoutItem* item);
	// Removes the view's item (the view stays where it is in the view tree).
	virtual bool RemoveView(BView* child);
	// Removes without deleting; the caller owns the item.
	virtual bool RemoveItem(BLayoutItem* item);
	virtual BLayoutItem* RemoveItem(int32 index);

	BLayoutItem* ItemAt(int32 index) const;
	int32 CountItems() const { return (int32)fItems.size(); }
	int32 IndexOfItem(const BLayoutItem* item) const;
	int32 IndexOfView(BView* child) const;

	// Lays the items out now, in the owner's bounds (top layout) or the frame.
	void Relayout();
	void InvalidateLayout() { Relayout(); }

	BRect Frame() override;
	void SetFrame(BRect frame) override;

protected:
	// Places the items inside area (owner coordinates).
	virtual void DoLayout(BRect area) = 0;
	// Told before an item leaves, so subclasses drop what they keep for it.
	virtual void ItemRemoved(int32 index) {}
	virtual void ItemAdded(int32 index) {}

private:
	friend class BView;

	void _SetOwner(BView* owner);
	// The layout at the top of the chain, which the owner lays out.
	BLayout* _Root();
	bool _HasView(const BView* view) const;

	BView* fOwner;
	std::vector<BLayoutItem*> fItems;
	BRect fFrame;
	bool fInLayout;
};

#endif
