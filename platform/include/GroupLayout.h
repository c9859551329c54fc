// BGroupLayout: items one after the other, top to bottom (B_VERTICAL) or left to right
// (B_HORIZONTAL), inside the owner's bounds less the insets, with spacing pixels between
// neighbouring visible items (hidden views take no room).
// Along the group, each item starts at its preferred length; the room left over goes to the
// items that may grow (glue), shared by weight, the last of them taking the pixels the
// division leaves. Views keep their preferred length (from GetPreferredSize), so extra room
// without glue stays empty at the end. Across the group a view spans the whole width
// (vertical) or height (horizontal) as far as its MaxSize allows, and a narrower one is
// placed by its alignment (a button stays at its preferred width, centred); spaces and
// nested groups always span it.
#ifndef WF_GROUP_LAYOUT_H
#define WF_GROUP_LAYOUT_H

#include <InterfaceDefs.h>
#include <Layout.h>

// Spacing constants resolved from the plain font's size.
#define B_USE_DEFAULT_SPACING (-1002.0f)
#define B_USE_ITEM_SPACING (-1003.0f)
#define B_USE_HALF_ITEM_SPACING (-1004.0f)
#define B_USE_WINDOW_SPACING (-1005.0f)
#define B_USE_SMALL_SPACING (-1006.0f)
#define B_USE_BIG_SPACING (-1007.0f)

class BGroupLayout : public BLayout
{
public:
	BGroupLayout(orientation orientation, float spacing = B_USE_DEFAULT_SPACING);
	~BGroupLayout() override;

	orientation Orientation() const { return fOrientation; }
	void SetOrientation(orientation orientation);
	float Spacing() const { return fSpacing; }
	void SetSpacing(float spacing);
	void SetInsets(float left, float top, float right, float bottom);
	void SetInsets(float horizontal, float vertical);
	void SetInsets(float insets);
	void GetInsets(float* left, float* top, float* right, float* bottom) const;

	using BLayout::AddItem;
	using BLayout::AddView;
	BLayoutItem* AddView(BView* child, float weight);
	BLayoutItem* AddView(int32 index, BView* child, float weight);
	bool AddItem(BLayoutItem* item, float weight);
	bool AddItem(int32 index, BLayoutItem* item, float weight);
	float ItemWeight(int32 index) const;
	void SetItemWeight(int32 index, float weight);

	BSize MinSize() override;
	BSize MaxSize() override;
	BSize PreferredSize() override;

protected:
	void DoLayout(BRect area) override;
	void ItemAdded(int32 index) override;
	void ItemRemoved(int32 index) override;

private:
	// Pixels along (or across) the group for a size; -1 and unset sizes are no pixels.
	float _Along(BSize size) const;
	float _Across(BSize size) const;
	// How far an item may grow along the group (and a nested group across): a view keeps
	// its preferred size.
	static BSize _Limit(BLayoutItem* item);
	BSize _Compose(bool along, BSize (BLayoutItem::*which)());

	orientation fOrientation;
	float fSpacing;
	float fLeft, fTop, fRight, fBottom;
	std::vector<float> fWeights;
};

#endif
