/*
 * Answers a layout's questions about a view by asking the view each time, so no size or state is
 * kept here.
 */
#include "interface/ViewLayoutItem.h"

#include <View.h>

#include <algorithm>

namespace wf {

BSize ViewLayoutItem::PreferredSize()
{
	float width = 0, height = 0;
	fView->GetPreferredSize(&width, &height);
	return BSize(width, height);
}

BSize ViewLayoutItem::MaxSize()
{
	BSize preferred = PreferredSize(), max = fView->MaxSize();
	// With a MaxSize width of 50 and a preferred width of 80 the result is 80.
	return BSize(std::max(max.width, preferred.width), std::max(max.height, preferred.height));
}

BAlignment ViewLayoutItem::Alignment()
{
	return fView->LayoutAlignment();
}

bool ViewLayoutItem::IsVisible()
{
	return !fView->IsHidden(fView->Parent());
}

BRect ViewLayoutItem::Frame()
{
	return fView->Frame();
}

void ViewLayoutItem::SetFrame(BRect frame)
{
	fView->MoveTo(frame.LeftTop());
	fView->ResizeTo(frame.Width(), frame.Height());
}

} // namespace wf
