// BListView: a column of BListItems with a single selection. Clicking an item selects it,
// clicking below the items clears the selection, the up and down arrows (and Home, End,
// Page Up, Page Down) move it, and each change sends the selection message; a double click
// on the selected item, or Enter, sends the invocation message. Both messages carry "when",
// "source" and the selected "index". Items belong to the caller: MakeEmpty and RemoveItem
// hand them back undeleted, as Haiku's do. MakeEmpty sends no selection message.
// The list scrolls its own content (ScrollTo) and keeps the vertical BScrollBar of its
// BScrollView in step; ItemFrame answers in the view's coordinates as it is scrolled now.
// Used on its window's thread, as every view.
#ifndef _LIST_VIEW_H
#define _LIST_VIEW_H

#include <Invoker.h>
#include <View.h>

#include <vector>

class BListItem;
class BScrollBar;

enum list_view_type
{
	B_SINGLE_SELECTION_LIST,
	B_MULTIPLE_SELECTION_LIST
};

class BListView : public BView, public BInvoker
{
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
	          uint32 resizingMode = B_FOLLOW_LEFT_TOP,
	          uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
	BListView(const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
	          uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
	~BListView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float width, float height) override;
	void MessageReceived(BMessage* message) override;
	void ScrollTo(BPoint where) override;
	void ScrollBy(float dx, float dy);
	// The content's offset: how far it is scrolled.
	float ScrollOffset() const { return fScrollY; }

	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 index);
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItem(BListItem* item);
	virtual void MakeEmpty();
	int32 CountItems() const { return (int32)fItems.size(); }
	bool IsEmpty() const { return fItems.empty(); }
	BListItem* ItemAt(int32 index) const;
	BListItem* FirstItem() const { return ItemAt(0); }
	BListItem* LastItem() const { return ItemAt(CountItems() - 1); }
	int32 IndexOf(const BListItem* item) const;
	// The item under a point in the view's coordinates, or -1.
	int32 IndexOf(BPoint point) const;
	BRect ItemFrame(int32 index) const;
	void InvalidateItem(int32 index);

	// The index of the selected item (only index 0 of the selection exists), or -1.
	int32 CurrentSelection(int32 index = 0) const;
	void Select(int32 index, bool extend = false);
	void Deselect(int32 index);
	void DeselectAll();
	bool IsItemSelected(int32 index) const;
	void ScrollToSelection();

	virtual void SetSelectionMessage(BMessage* message);
	BMessage* SelectionMessage() const { return fSelectMessage; }
	uint32 SelectionCommand() const;
	virtual void SetInvocationMessage(BMessage* message) { SetMessage(message); }
	BMessage* InvocationMessage() const { return Message(); }
	uint32 InvocationCommand() const { return Command(); }
	list_view_type ListType() const { return fListType; }

	status_t Invoke(BMessage* message = NULL) override;
	// Called when the selection has changed, before the selection message goes.
	virtual void SelectionChanged();

	void GetPreferredSize(float* width, float* height) override;

private:
	void _Init(list_view_type type);
	bool _Select(int32 index);
	bool _DeselectAll();
	void _SelectionChanged();
	float _ContentHeight() const;
	float _MaxScroll() const;
	BScrollBar* _VerticalBar() const;
	void _FixupScrollBar();

	std::vector<BListItem*> fItems;
	list_view_type fListType;
	int32 fSelected;
	BMessage* fSelectMessage;
	float fScrollY;
	int32 fLastClicked; // for double clicks
};

#endif
