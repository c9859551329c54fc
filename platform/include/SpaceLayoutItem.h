// BSpaceLayoutItem: empty space in a layout. Glue takes what room is left over, shared by
// weight; a strut is exactly as long as asked (in pixels) in one direction.
#ifndef WF_SPACE_LAYOUT_ITEM_H
#define WF_SPACE_LAYOUT_ITEM_H

#include <LayoutItem.h>

class BSpaceLayoutItem : public BLayoutItem
{
public:
	BSpaceLayoutItem(BSize minSize, BSize maxSize, BSize preferredSize);
	~BSpaceLayoutItem() override;

	static BSpaceLayoutItem* CreateGlue();
	static BSpaceLayoutItem* CreateHorizontalStrut(float width);
	static BSpaceLayoutItem* CreateVerticalStrut(float height);

	BSize MinSize() override { return fMin; }
	BSize MaxSize() override { return fMax; }
	BSize PreferredSize() override { return fPreferred; }
	BRect Frame() override { return fFrame; }
	void SetFrame(BRect frame) override { fFrame = frame; }

private:
	BSize fMin, fMax, fPreferred;
	BRect fFrame;
};

#endif
