#include "interface/ViewLayoutItem.h"

#include <View.h>

namespace wf {

BSize ViewLayoutItem::PreferredSize()
{
	float width = 0, height = 0;
	fView->GetPreferredSize(&width, &height);
	return BSize(width, height);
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
