/*
 * Shows a vertical list of rows, at most one of them selected, scrolled by an offset the view
 * keeps in fScrollY. Row positions are not stored: drawing, hit testing and scrolling add up the
 * item heights from the top and apply the offset. Mouse and key input end in Select(), Deselect()
 * or Invoke(). Selection changes made through these go to _SelectionChanged(), which calls the
 * hook and then notifies the target. After the content or the view's size changes,
 * _FixupScrollBar() brings offset and bar back in line.
 */
#include <ListView.h>

#include <AppDefs.h>
#include <ListItem.h>
#include <Message.h>
#include <OS.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW)
{
	_Init(type);
}

BListView::BListView(const char* name, list_view_type type, uint32 flags)
    : BView(name, flags | B_WILL_DRAW)
{
	_Init(type);
}

BListView::~BListView()
{
	delete fSelectMessage;
}

void BListView::_Init(list_view_type type)
{
	fListType = type;
	// An index of -1 means no row, here and in fLastClicked.
	fSelected = -1;
	fSelectMessage = NULL;
	fScrollY = 0;
	fLastClicked = -1;
	SetViewUIColor(B_LIST_BACKGROUND_COLOR);
	SetLowUIColor(B_LIST_BACKGROUND_COLOR);
	SetHighUIColor(B_LIST_ITEM_TEXT_COLOR);
}

void BListView::AttachedToWindow()
{
	// A target set before attaching is kept; otherwise the window receives the messages.
	if (!Messenger().IsValid())
		SetTarget(Window());
	_FixupScrollBar();
	BView::AttachedToWindow();
}

BListItem* BListView::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[(size_t)index];
}

int32 BListView::IndexOf(const BListItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : (int32)(it - fItems.begin());
}

int32 BListView::IndexOf(BPoint point) const
{
	// The point is in view coordinates, so adding the offset gives a content position. With rows
	// 20 high and fScrollY 40, y 5 becomes 45 and falls in row 2, which covers 40 up to but not
	// including 60. A shared edge thus belongs to the lower row only.
	float y = point.y + fScrollY;
	float top = 0;
	for (size_t i = 0; i < fItems.size(); i++) {
		float bottom = top + fItems[i]->Height();
		if (y >= top && y < bottom)
			return (int32)i;
		top = bottom;
	}
	return -1;
}

BRect BListView::ItemFrame(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return BRect();
	float top = 0;
	for (int32 i = 0; i < index; i++)
		top += fItems[(size_t)i]->Height();
	BRect bounds = Bounds();
	top -= fScrollY;
	// BRect edges are inclusive, hence the 1: a row 20 high at the top covers 0 to 19. An index
	// out of range gives the invalid default rectangle, which callers test with IsValid().
	return BRect(bounds.left, top, bounds.right, top + fItems[(size_t)index]->Height() - 1);
}

void BListView::InvalidateItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (Window() != NULL && frame.IsValid())
		Invalidate(frame);
}

float BListView::_ContentHeight() const
{
	float height = 0;
	for (const BListItem* item : fItems)
		height += item->Height();
	return height;
}

float BListView::_MaxScroll() const
{
	// Bounds().Height() is one less than the pixel rows shown. Content 500 high in bounds from 0
	// to 99 scrolls by at most 400, and content that fits gives 0.
	return std::max(0.0f, _ContentHeight() - (Bounds().Height() + 1));
}

BScrollBar* BListView::_VerticalBar() const
{
	BScrollView* scrollView = dynamic_cast<BScrollView*>(Parent());
	if (scrollView == NULL)
		return NULL;
	BScrollBar* bar = scrollView->ScrollBar(B_VERTICAL);
	// A bar that scrolls some other view is left alone.
	return bar != NULL && bar->Target() == this ? bar : NULL;
}

void BListView::_FixupScrollBar()
{
	float maxScroll = _MaxScroll();
	// Removing rows or enlarging the view can leave the offset past the new end, so it is clamped
	// before the bar gets its range and value.
	if (fScrollY > maxScroll) {
		fScrollY = maxScroll;
		if (Window() != NULL)
			Invalidate();
	}
	BScrollBar* bar = _VerticalBar();
	if (bar == NULL)
		return;
	float visible = Bounds().Height() + 1;
	float content = _ContentHeight();
	bar->SetRange(0, maxScroll);
	bar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1.0f);
	float step = fItems.empty() ? 1 : std::ceil(fItems[0]->Height());
	// A page step leaves one row of overlap: with 100 visible and rows 20 high the steps are 20
	// and 80. The page step never drops below the small one, even in a very low view.
	bar->SetSteps(step, std::max(step, visible - step));
	bar->SetValue(fScrollY);
}

void BListView::ScrollTo(BPoint where)
{
	float y = std::clamp(std::round(where.y), 0.0f, _MaxScroll());
	// Setting the bar's value below may make the bar scroll this view again; the offset is stored
	// first, so that call finds it equal and ends here.
	if (y == fScrollY)
		return;
	fScrollY = y;
	if (Window() != NULL)
		Invalidate();
	BScrollBar* bar = _VerticalBar();
	if (bar != NULL && bar->Value() != fScrollY)
		bar->SetValue(fScrollY);
}

void BListView::ScrollBy(float dx, float dy)
{
	// The list scrolls only vertically, so dx is ignored.
	ScrollTo(BPoint(0, fScrollY + dy));
}

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
	if (item == NULL || index < 0 || index > CountItems())
		return false;
	BFont font;
	GetFont(&font);
	// The item needs its height before _FixupScrollBar() adds up the content.
	item->Update(this, &font);
	fItems.insert(fItems.begin() + index, item);
	// The selection stays with its item: with row 3 selected, inserting at 2 moves it to 4. No
	// notification is sent, since the same item remains selected.
	if (fSelected >= index)
		fSelected++;
	if (item->IsSelected()) {
		// An item added selected takes over the single selection.
		item->Deselect();
		// After the shift above fSelected cannot equal index, so this call does not return early
		// as already selected.
		Select(index);
	}
	_FixupScrollBar();
	if (Window() != NULL)
		Invalidate();
	return true;
}

BListItem* BListView::RemoveItem(int32 index)
{
	BListItem* item = ItemAt(index);
	if (item == NULL)
		return NULL;
	// Deselect while the item is still in the list, because _DeselectAll() reaches it by index.
	// The selection hook therefore runs before the item is gone.
	if (index == fSelected)
		Deselect(index);
	fItems.erase(fItems.begin() + index);
	// A row above the selected one went away, so the index moves down by one to stay with the same
	// item.
	if (fSelected > index)
		fSelected--;
	if (fLastClicked == index)
		fLastClicked = -1;
	_FixupScrollBar();
	if (Window() != NULL)
		Invalidate();
	// The item is not deleted; it is handed back to the caller.
	return item;
}

bool BListView::RemoveItem(BListItem* item)
{
	// An unknown item has index -1, for which the other overload returns NULL, so the result is
	// false.
	return RemoveItem(IndexOf(item)) != NULL;
}

void BListView::MakeEmpty()
{
	if (fItems.empty())
		return;
	// The items are dropped without being deleted, and the selection ends without a notification,
	// as _DeselectAll() itself sends none.
	_DeselectAll();
	fItems.clear();
	fLastClicked = -1;
	fScrollY = 0;
	_FixupScrollBar();
	if (Window() != NULL)
		Invalidate();
}

int32 BListView::CurrentSelection(int32 index) const
{
	// With a single selection only position 0 can name a row; asking for position 1 ends a
	// caller's loop with -1.
	return index == 0 ? fSelected : -1;
}

bool BListView::IsItemSelected(int32 index) const
{
	return index >= 0 && index == fSelected;
}

bool BListView::_Select(int32 index)
{
	// False means nothing changed, so selecting the same row twice notifies only once.
	if (index < 0 || index >= CountItems() || index == fSelected)
		return false;
	if (fSelected >= 0) {
		fItems[(size_t)fSelected]->Deselect();
		InvalidateItem(fSelected);
	}
	fSelected = index;
	fItems[(size_t)index]->Select();
	InvalidateItem(index);
	return true;
}

bool BListView::_DeselectAll()
{
	if (fSelected < 0)
		return false;
	if (fSelected < CountItems()) {
		fItems[(size_t)fSelected]->Deselect();
		InvalidateItem(fSelected);
	}
	fSelected = -1;
	return true;
}

void BListView::_SelectionChanged()
{
	// The hook runs before the message goes out, and fSelected is already up to date for both.
	SelectionChanged();
	InvokeNotify(fSelectMessage, B_CONTROL_MODIFIED);
}

void BListView::Select(int32 index, bool extend)
{
	if (_Select(index))
		_SelectionChanged();
}

void BListView::Deselect(int32 index)
{
	if (index >= 0 && index == fSelected && _DeselectAll())
		_SelectionChanged();
}

void BListView::DeselectAll()
{
	if (_DeselectAll())
		_SelectionChanged();
}

void BListView::SelectionChanged()
{
}

void BListView::ScrollToSelection()
{
	// Without a selection fSelected is -1, the frame is invalid and nothing scrolls.
	BRect frame = ItemFrame(fSelected);
	if (!frame.IsValid())
		return;
	float visible = Bounds().Height() + 1;
	// Scrolls just far enough. With 100 visible, a row from 95 to 114 moves by 114 - 100 + 1 = 15
	// and ends at 99, the last visible line.
	if (frame.top < 0)
		ScrollBy(0, frame.top);
	else if (frame.bottom >= visible)
		ScrollBy(0, frame.bottom - visible + 1);
}

void BListView::SetSelectionMessage(BMessage* message)
{
	// The list owns the message, so the old one is deleted, but not when the same pointer is set
	// again.
	if (message != fSelectMessage)
		delete fSelectMessage;
	fSelectMessage = message;
}

uint32 BListView::SelectionCommand() const
{
	return fSelectMessage != NULL ? fSelectMessage->what : 0;
}

status_t BListView::Invoke(BMessage* message)
{
	bool notify = false;
	InvokeKind(&notify);
	// During InvokeNotify() a missing selection message must not be replaced by the invocation
	// message, or merely selecting a row would act like a double click.
	if (message == NULL && !notify)
		message = Message();
	if (message == NULL)
		return B_BAD_VALUE;
	// The fields are added to a copy, so the stored message does not gather more of them with each
	// send.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	if (fSelected >= 0)
		copy.AddInt32("index", fSelected);
	return BInvoker::Invoke(&copy);
}

void BListView::Draw(BRect updateRect)
{
	float top = -fScrollY;
	BRect bounds = Bounds();
	// Rows above the update rectangle are skipped but still counted in top; the loop ends at the
	// first row that starts below it.
	for (size_t i = 0; i < fItems.size() && top <= updateRect.bottom; i++) {
		float height = fItems[i]->Height();
		BRect frame(bounds.left, top, bounds.right, top + height - 1);
		if (frame.bottom >= updateRect.top)
			fItems[i]->DrawItem(this, frame, true);
		top += height;
	}
}

void BListView::MouseDown(BPoint where)
{
	if ((Flags() & B_NAVIGABLE) != 0 && !IsFocus())
		MakeFocus(true);
	int32 clicks = 1;
	if (Window() != NULL && Window()->CurrentMessage() != NULL)
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
	int32 index = IndexOf(where);
	if (index < 0) {
		fLastClicked = -1;
		DeselectAll();
		return;
	}
	// The first press selected the row and recorded it. A double click whose presses hit two
	// different rows only selects the second.
	if (clicks >= 2 && index == fLastClicked && index == fSelected) {
		Invoke();
		return;
	}
	fLastClicked = index;
	Select(index);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1 || fItems.empty()) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 count = CountItems();
	int32 page = 1;
	// A page is the number of whole rows in view less one, at least 1: 100 / 20 - 1 = 4. The
	// height test avoids dividing by zero.
	if (!fItems.empty() && fItems[0]->Height() > 0)
		page = std::max<int32>(1, (int32)((Bounds().Height() + 1) / fItems[0]->Height()) - 1);
	int32 target = -1;
	switch (bytes[0]) {
	case B_UP_ARROW:
		// With nothing selected, either arrow key starts at the first row.
		target = fSelected < 0 ? 0 : std::max<int32>(0, fSelected - 1);
		break;
	case B_DOWN_ARROW:
		target = fSelected < 0 ? 0 : std::min<int32>(count - 1, fSelected + 1);
		break;
	case B_HOME:
		target = 0;
		break;
	case B_END:
		target = count - 1;
		break;
	case B_PAGE_UP:
		target = std::max<int32>(0, (fSelected < 0 ? 0 : fSelected) - page);
		break;
	case B_PAGE_DOWN:
		target = std::min<int32>(count - 1, (fSelected < 0 ? 0 : fSelected) + page);
		break;
	case B_ENTER:
	case B_SPACE:
		if (fSelected >= 0)
			Invoke();
		return;
	default:
		BView::KeyDown(bytes, numBytes);
		return;
	}
	// At either end the target may already be selected; then nothing is notified, but the row is
	// still scrolled into view.
	Select(target);
	ScrollToSelection();
}

void BListView::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	BView::MakeFocus(focus);
	// The focus shows on the scroll view's frame around the list.
	if (Parent() != NULL && dynamic_cast<BScrollView*>(Parent()) != NULL)
		Parent()->Invalidate();
	else if (Window() != NULL)
		Invalidate();
}

void BListView::FrameResized(float width, float height)
{
	// A higher view lowers the largest offset, and the bar's proportion and page step depend on
	// the height too.
	_FixupScrollBar();
	Invalidate();
}

void BListView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		BScrollBar* bar = _VerticalBar();
		if (bar != NULL) {
			bar->MessageReceived(message);
		} else {
			float dy = 0;
			message->FindFloat("be:wheel_delta_y", &dy);
			float step = fItems.empty() ? 1 : std::ceil(fItems[0]->Height());
			// Without a bar, one wheel unit moves three rows: 60 for rows 20 high. ScrollTo()
			// clamps the result.
			ScrollBy(0, dy * step * 3);
		}
		return;
	}
	BView::MessageReceived(message);
}

void BListView::GetPreferredSize(float* width, float* height)
{
	float widest = 0;
	for (const BListItem* item : fItems)
		widest = std::max(widest, item->Width());
	if (width != NULL)
		*width = std::ceil(widest) + 10;
	if (height != NULL)
		*height = std::ceil(_ContentHeight());
}
