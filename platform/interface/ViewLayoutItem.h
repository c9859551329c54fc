// Private to the kits: the layout item that stands for a view. Its sizes are the view's
// preferred size (its maximum the view's MaxSize, never below the preferred one); setting its frame
// moves and resizes the view (in its parent, the layout's owner). It never deletes the view.
#ifndef WF_INTERFACE_VIEW_LAYOUT_ITEM_H
#define WF_INTERFACE_VIEW_LAYOUT_ITEM_H

#include <LayoutItem.h>

namespace wf {

class ViewLayoutItem : public BLayoutItem
{
public:
	explicit ViewLayoutItem(BView* view) : fView(view) {}

	BSize MinSize() override { return PreferredSize(); }
	BSize MaxSize() override;
	BSize PreferredSize() override;
	bool IsVisible() override;
	BRect Frame() override;
	void SetFrame(BRect frame) override;
	BAlignment Alignment() override;
	BView* View() override { return fView; }

private:
	BView* fView;
};

} // namespace wf

#endif
