/*
 * Implements the node of a window's view tree: a view keeps its frame in its parent's coordinates,
 * owns its children, and finds window coordinates by adding up frames to the root. Attaching and
 * detaching walk the whole subtree, joining it to the window's message handlers or taking it out.
 * Changes of place, size or visibility invalidate the window area that _VisibleRect works out.
 * Drawing calls are bracketed by _BeginDrawing, which loads the view's state into the painter
 * shared by the window's views, and _EndDrawing, which marks the touched area when no update is
 * running.
 */
#include <View.h>

#include <Bitmap.h>
#include <Layout.h>
#include <Message.h>
#include <Window.h>

#include "host/DisplayServer.h"
#include "host/Painter.h"
#include "interface/LockCheck.h"
#include "interface/WindowPort.h"

#include <AppDefs.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// How far an edge that follows rule moves when the parent grows by delta.
float EdgeShift(uint32 rule, uint32 farSide, float delta)
{
	if (rule == farSide)
		return delta;
	// A centred edge takes half the growth: a parent 10 wider shifts it by 5. When both opposite
	// edges are centred, the view moves and keeps its size.
	if (rule == _VIEW_CENTER_)
		return delta / 2;
	// An edge bound to the near side, or with no rule, keeps its place in the parent.
	return 0;
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) : BHandler(name)
{
	_Init(frame, resizingMode, flags);
}

BView::BView(const char* name, uint32 flags) : BHandler(name)
{
	// Right is less than left here, so the view covers nothing and catches no points until it is
	// given a real size.
	_Init(BRect(0, 0, -1, -1), B_FOLLOW_NONE, flags);
}

BView::BView(const char* name, uint32 flags, BLayout* layout) : BHandler(name)
{
	_Init(BRect(0, 0, -1, -1), B_FOLLOW_NONE, flags);
	// Must follow _Init, because SetLayout compares with and deletes the old fLayout, which _Init
	// first sets to null.
	SetLayout(layout);
}

void BView::_Init(BRect frame, uint32 resizingMode, uint32 flags)
{
	fWindow = nullptr;
	fParent = nullptr;
	fLayout = nullptr;
	// Frames sit on whole pixels.
	fFrame =
	    BRect(roundf(frame.left), roundf(frame.top), roundf(frame.right), roundf(frame.bottom));
	fResizingMode = resizingMode;
	fFlags = flags;
	// A count, not a flag: two calls to Hide need two calls to Show before the view appears again.
	fHiddenCount = 0;
	fViewColor = kWhite;
	fHighColor = kBlack;
	fLowColor = kWhite;
	fViewWhich = fHighWhich = fLowWhich = B_NO_COLOR;
	fViewTint = fHighTint = fLowTint = B_NO_TINT;
	fDrawingMode = B_OP_COPY;
	fPenSize = 1;
	fPenLocation = BPoint(0, 0);
	// Dereferences be_plain_font, so that global must be set before a view is built.
	fFont = *be_plain_font;
	fHasClip = false;
	fEventMask = 0;
	fEventOptions = 0;
	fMouseEventMask = 0;
	fMouseEventOptions = 0;
}

BView::~BView()
{
	// The layout goes first: it only points at the children, which the tree deletes.
	delete fLayout;
	// Cleared so that the RemoveChild calls below do not reach into the deleted layout.
	fLayout = nullptr;
	// Leaving the tree detaches the whole subtree while the children still exist, so their detach
	// hooks run on complete objects. For this view itself BView's own hooks run, since the derived
	// part is already destroyed. A view with a window but no parent has to detach itself.
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	else if (fWindow != nullptr)
		_Detach();
	// Unlinks a child before deleting it, so the child's destructor finds no parent and does not
	// call back into this list.
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		RemoveChild(child);
		delete child;
	}
}

// #pragma mark - hooks

void BView::AttachedToWindow()
{
}
void BView::AllAttached()
{
}
void BView::DetachedFromWindow()
{
}
void BView::AllDetached()
{
}
void BView::Draw(BRect updateRect)
{
}
void BView::DrawAfterChildren(BRect updateRect)
{
}
void BView::MouseDown(BPoint where)
{
}
void BView::MouseUp(BPoint where)
{
}
void BView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
}
void BView::KeyUp(const char* bytes, int32 numBytes)
{
}
void BView::FrameMoved(BPoint newPosition)
{
}
void BView::FrameResized(float newWidth, float newHeight)
{
}
void BView::WindowActivated(bool active)
{
}

// A subclass that overrides this loses Tab navigation unless it passes the keys it does not use on
// to BView.
void BView::KeyDown(const char* bytes, int32 numBytes)
{
	// Tab moves the focus through the navigable views, as Haiku's views do by default.
	if (fWindow == nullptr || numBytes != 1 || bytes[0] != B_TAB)
		return;
	std::vector<BView*> views;
	fWindow->fTopView->_CollectNavigable(views);
	if (views.empty())
		return;
	uint32 modifiers = wf::DisplayServer::Get()->Modifiers();
	auto it = std::find(views.begin(), views.end(), this);
	size_t index = it == views.end() ? 0 : (size_t)(it - views.begin());
	size_t count = views.size();
	// Wraps at both ends: with three views, Shift+Tab on index 0 gives (0 + 3 - 1) % 3 = 2. Adding
	// count first keeps the unsigned index from going below zero. A view that is not in the list
	// starts at the first entry, or at the last one with Shift.
	size_t next = (modifiers & B_SHIFT_KEY) != 0 ? (index + count - 1) % count
	              : it == views.end()            ? 0
	                                             : (index + 1) % count;
	views[next]->MakeFocus(true);
}

// Puts a view before its children and children in list order, which makes this the Tab order. A
// hidden view ends the walk for its whole subtree, as nothing inside it can be seen.
void BView::_CollectNavigable(std::vector<BView*>& views)
{
	if (fHiddenCount > 0)
		return;
	if ((fFlags & B_NAVIGABLE) != 0)
		views.push_back(this);
	for (BView* child : fChildren)
		child->_CollectNavigable(views);
}

void BView::MakeFocus(bool focus)
{
	WF_CHECK_LOCK(fWindow);
	if (fWindow == nullptr)
		return;
	if (focus) {
		BView* old = fWindow->fFocus;
		if (old == this)
			return;
		// Goes through MakeFocus instead of overwriting the pointer, so the old view is told of
		// its loss before the new one takes over.
		if (old != nullptr)
			old->MakeFocus(false);
		fWindow->fFocus = this;
	} else if (fWindow->fFocus == this)
		fWindow->fFocus = nullptr;
}

void BView::MessageReceived(BMessage* message)
{
	// Wheel turns nobody wanted go up to the parent, which may scroll.
	if (message->what == B_MOUSE_WHEEL_CHANGED && fParent != nullptr) {
		// Recurses up the parent chain until a view handles the turn or the root hands it to
		// BHandler.
		fParent->MessageReceived(message);
		return;
	}
	BHandler::MessageReceived(message);
}

void BView::Show()
{
	WF_CHECK_LOCK(fWindow);
	if (fHiddenCount <= 0)
		return;
	// Lowered before Invalidate, because _VisibleRect reports nothing while the count is above
	// zero.
	fHiddenCount--;
	if (fHiddenCount == 0 && fWindow != nullptr)
		Invalidate();
	// A hidden count that reaches zero may change how the parent's layout divides its space.
	if (fHiddenCount == 0)
		_ParentRelayout();
}

void BView::Hide()
{
	WF_CHECK_LOCK(fWindow);
	if (fHiddenCount == 0 && fWindow != nullptr) {
		// Taken before the count rises; afterwards _VisibleRect would be invalid and the uncovered
		// area would not be repainted.
		BRect visible = _VisibleRect();
		if (visible.IsValid())
			fWindow->_Invalidate(visible);
		// A hidden view cannot type: the focus leaves it and its children.
		for (BView* v = fWindow->fFocus; v != nullptr; v = v->fParent) {
			if (v == this) {
				fWindow->fFocus->MakeFocus(false);
				break;
			}
		}
	}
	fHiddenCount++;
	if (fHiddenCount == 1)
		_ParentRelayout();
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

void BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}

// Reports the current size by default, which makes ResizeToPreferred change nothing unless a
// subclass overrides this. Either pointer may be null.
void BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void BView::ScrollTo(BPoint where)
{
}

void BView::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

BSize BView::MaxSize()
{
	return BSize(B_SIZE_UNLIMITED, B_SIZE_UNLIMITED);
}

BAlignment BView::LayoutAlignment()
{
	return BAlignment();
}

// #pragma mark - the tree

void BView::AddChild(BView* child, BView* before)
{
	WF_CHECK_LOCK(fWindow);
	// A child that already has a parent is ignored rather than moved; it must be removed from
	// there first.
	if (child == nullptr || child->fParent != nullptr || child == this)
		return;
	// A null or unknown sibling is not found, so the position is the end of the list and the child
	// is appended.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, child);
	child->fParent = this;
	if (fWindow != nullptr) {
		// Attaching comes after the link to the parent is set, since _Attach picks the next
		// handler from fParent and Invalidate needs both parent and window.
		child->_Attach(fWindow);
		child->Invalidate();
	}
	// The layout is told last, and a child it already holds is not entered twice.
	if (fLayout != nullptr && !fLayout->_HasView(child))
		fLayout->AddView(child);
}

// Unlinks the child without deleting it, so the caller owns it afterwards. Returns false for null
// or for a view that is not a direct child.
bool BView::RemoveChild(BView* child)
{
	WF_CHECK_LOCK(fWindow);
	auto it = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || it == fChildren.end())
		return false;
	if (fWindow != nullptr) {
		// Measured while the child still has its window and parent; _VisibleRect needs both to
		// find the area to repaint.
		BRect visible = child->_VisibleRect();
		if (visible.IsValid())
			fWindow->_Invalidate(visible);
		child->_Detach();
	}
	// Searched afresh because hooks run by _Detach may have changed the list and made the earlier
	// iterator stale.
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = nullptr;
	if (fLayout != nullptr)
		fLayout->RemoveView(child);
	return true;
}

bool BView::RemoveSelf()
{
	if (fParent != nullptr)
		return fParent->RemoveChild(this);
	return false;
}

int32 BView::CountChildren() const
{
	return (int32)fChildren.size();
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= (int32)fChildren.size())
		return nullptr;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it + 1 < siblings.end() ? *(it + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it != siblings.begin() && it != siblings.end() ? *(it - 1) : nullptr;
}

// Searches depth first: a child and its whole subtree come before the next sibling. With duplicate
// names the first in that order wins, and this view's own name is not tested.
BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (BView* child : fChildren) {
		if (child->Name() != nullptr && strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

// Runs AttachedToWindow from parent to child and AllAttached from child to parent, so a view's
// AllAttached can rely on its subtree being attached.
void BView::_Attach(BWindow* window)
{
	fWindow = window;
	// The handler has to belong to the looper before its next handler can be set.
	window->AddHandler(this);
	// Direct children of the top view pass unhandled messages straight to the window, leaving the
	// top view out of the chain.
	if (fParent != nullptr && fParent != window->fTopView)
		SetNextHandler(fParent);
	else
		SetNextHandler(window);
	// Refreshes named colours before the hook runs, so AttachedToWindow sees current values and
	// can still replace them.
	_ApplyUIColors();
	// A mask set before the view had a window was merely stored by SetEventMask; the registration
	// happens here.
	if ((fEventMask & B_POINTER_EVENTS) != 0)
		window->_ListenToPointer(this, true);
	AttachedToWindow();
	for (BView* child : fChildren)
		child->_Attach(window);
	AllAttached();
	// Children may size themselves to their fonts once attached.
	_Relayout();
}

// Takes ownership of the layout and deletes the previous one. Null leaves the view without a
// layout and its children where they are.
void BView::SetLayout(BLayout* layout)
{
	if (layout == fLayout)
		return;
	delete fLayout;
	fLayout = layout;
	if (fLayout == nullptr)
		return;
	// The owner is set before children are handed over, so the layout knows its view when they
	// arrive.
	fLayout->_SetOwner(this);
	for (BView* child : fChildren) {
		if (!fLayout->_HasView(child))
			fLayout->AddView(child);
	}
	_Relayout();
}

// This view's place is decided by its parent's layout, so that is the one run again. Without a
// parent or a parent layout nothing happens.
void BView::InvalidateLayout()
{
	_ParentRelayout();
}

void BView::_Relayout()
{
	if (fLayout != nullptr)
		fLayout->Relayout();
}

void BView::_ParentRelayout()
{
	if (fParent != nullptr)
		fParent->_Relayout();
}

// Mirrors _Attach: DetachedFromWindow runs on the way down and AllDetached on the way up. fWindow
// is cleared last, so the hooks can still use the window. A second call returns at once.
void BView::_Detach()
{
	if (fWindow == nullptr)
		return;
	DetachedFromWindow();
	for (BView* child : fChildren)
		child->_Detach();
	AllDetached();
	fWindow->_ViewRemoved(this);
	fWindow->RemoveHandler(this);
	fWindow = nullptr;
}

// #pragma mark - geometry

BRect BView::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

BRect BView::Frame() const
{
	return fFrame;
}

void BView::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void BView::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}

// Rounds to whole pixels before comparing, so a move too small to change the rounded place has no
// effect. Children need no change, as their frames are relative to this one.
void BView::MoveTo(float x, float y)
{
	WF_CHECK_LOCK(fWindow);
	x = roundf(x);
	y = roundf(y);
	if (x == fFrame.left && y == fFrame.top)
		return;
	// The old area must be recorded before fFrame changes. It is invalidated together with the new
	// one, so whatever the view uncovers is repainted.
	BRect before = fWindow != nullptr ? _VisibleRect() : BRect();
	fFrame.OffsetTo(x, y);
	if (fWindow == nullptr)
		return;
	if (before.IsValid())
		fWindow->_Invalidate(before);
	Invalidate();
	if ((fFlags & B_FRAME_EVENTS) != 0)
		FrameMoved(fFrame.LeftTop());
}

void BView::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

// Width and height are right minus left and bottom minus top, so a frame from 0 to 99 has width
// 99.
void BView::ResizeTo(float width, float height)
{
	WF_CHECK_LOCK(fWindow);
	width = roundf(width);
	height = roundf(height);
	float dw = width - fFrame.Width();
	float dh = height - fFrame.Height();
	if (dw == 0 && dh == 0)
		return;
	BRect before = fWindow != nullptr ? _VisibleRect() : BRect();
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	// Children first follow their resizing modes by the size change; the layout, if there is one,
	// then runs and can override those places.
	for (BView* child : fChildren)
		child->_ParentResized(dw, dh);
	_Relayout();
	if (fWindow == nullptr)
		return;
	if (before.IsValid())
		fWindow->_Invalidate(before);
	Invalidate();
	if ((fFlags & B_FRAME_EVENTS) != 0)
		FrameResized(width, height);
}

// Unpacks one four-bit rule per edge. With dw 10, a left edge bound left and a right edge bound
// right widen the view by 10, while both bound right move it by 10.
void BView::_ParentResized(float dw, float dh)
{
	uint32 top = (fResizingMode >> 12) & 0xf;
	uint32 left = (fResizingMode >> 8) & 0xf;
	uint32 bottom = (fResizingMode >> 4) & 0xf;
	uint32 right = fResizingMode & 0xf;
	// Worked out in full on a copy, because MoveTo changes fFrame before the size is compared.
	BRect frame = fFrame;
	frame.left += EdgeShift(left, _VIEW_RIGHT_, dw);
	frame.right += EdgeShift(right, _VIEW_RIGHT_, dw);
	frame.top += EdgeShift(top, _VIEW_BOTTOM_, dh);
	frame.bottom += EdgeShift(bottom, _VIEW_BOTTOM_, dh);
	if (frame.LeftTop() != fFrame.LeftTop())
		MoveTo(frame.left, frame.top);
	if (frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height())
		ResizeTo(frame.Width(), frame.Height());
}

// Example: a view at (10, 20) in a parent at (5, 5), itself in a root at (0, 0), gives (15, 25).
BPoint BView::_WindowOffset() const
{
	BPoint offset(0, 0);
	for (const BView* view = this; view != nullptr; view = view->fParent)
		offset += view->fFrame.LeftTop();
	return offset;
}

bool BView::_IsShownInWindow() const
{
	for (const BView* view = this; view != nullptr; view = view->fParent) {
		if (view->fHiddenCount > 0)
			return false;
	}
	return true;
}

// Result is in window coordinates. An invalid rect means nothing shows, either because this view
// or an ancestor is hidden, or because the frames do not overlap. Overlapping siblings are not
// subtracted.
BRect BView::_VisibleRect() const
{
	// Each frame in window coordinates cuts what its ancestors leave visible.
	if (fWindow == nullptr || fHiddenCount > 0)
		return BRect();
	BRect frame = Bounds().OffsetByCopy(_WindowOffset());
	if (fParent == nullptr)
		return frame & fWindow->Bounds();
	BRect parent = fParent->_VisibleRect();
	return parent.IsValid() ? frame & parent : BRect();
}

BView* BView::_ViewAt(BPoint point)
{
	// point is in this view's parent's coordinates.
	if (fHiddenCount > 0 || !fFrame.Contains(point))
		return nullptr;
	BPoint local = point - fFrame.LeftTop();
	// Runs from the last child to the first, so where siblings overlap the later one gets the
	// point. A child sticking out of its parent is not hit there, since the parent's frame is
	// tested first.
	for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
		if (BView* found = (*it)->_ViewAt(local))
			return found;
	}
	return this;
}

void BView::ConvertToScreen(BPoint* point) const
{
	*point += _WindowOffset();
	if (fWindow != nullptr)
		fWindow->ConvertToScreen(point);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	ConvertToScreen(&point);
	return point;
}

// Converts the corner and shifts the rect to it, which keeps its size.
void BView::ConvertToScreen(BRect* rect) const
{
	BPoint origin = ConvertToScreen(rect->LeftTop());
	rect->OffsetTo(origin);
}

BRect BView::ConvertToScreen(BRect rect) const
{
	ConvertToScreen(&rect);
	return rect;
}

void BView::ConvertFromScreen(BPoint* point) const
{
	// Undoes ConvertToScreen in reverse order: screen to window, then window to view. Without a
	// window just the offset within the tree is taken off.
	if (fWindow != nullptr)
		fWindow->ConvertFromScreen(point);
	*point -= _WindowOffset();
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	ConvertFromScreen(&point);
	return point;
}

void BView::ConvertFromScreen(BRect* rect) const
{
	BPoint origin = ConvertFromScreen(rect->LeftTop());
	rect->OffsetTo(origin);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	ConvertFromScreen(&rect);
	return rect;
}

void BView::ConvertToParent(BPoint* point) const
{
	*point += fFrame.LeftTop();
}

BPoint BView::ConvertToParent(BPoint point) const
{
	return point + fFrame.LeftTop();
}

BRect BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.LeftTop());
}

void BView::ConvertFromParent(BPoint* point) const
{
	*point -= fFrame.LeftTop();
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	return point - fFrame.LeftTop();
}

BRect BView::ConvertFromParent(BRect rect) const
{
	return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

// Stops before looking, whose own hidden state does not count. Null, or a view that is not an
// ancestor, makes the walk go to the root.
bool BView::IsHidden(const BView* looking) const
{
	for (const BView* view = this; view != nullptr && view != looking; view = view->fParent) {
		if (view->fHiddenCount > 0)
			return true;
	}
	return false;
}

bool BView::IsHidden() const
{
	if (IsHidden(nullptr))
		return true;
	return fWindow != nullptr && fWindow->IsHidden();
}

bool BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->fFocus == this;
}

// #pragma mark - input

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue)
{
	float x = 0, y = 0;
	uint32 held = 0;
	wf::DisplayServer::Get()->GetPointer(&x, &y, &held);
	if (location != nullptr)
		*location = ConvertFromScreen(BPoint(x, y));
	if (buttons != nullptr)
		*buttons = held;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	WF_CHECK_LOCK(fWindow);
	// Needs a window, unlike SetEventMask, because it acts on the window's current pointer target
	// rather than on a lasting registration.
	if (fWindow == nullptr)
		return B_ERROR;
	fMouseEventMask = mask;
	fMouseEventOptions = options;
	if ((mask & B_POINTER_EVENTS) != 0) {
		fWindow->fPointerTarget = this;
		if ((options & B_LOCK_WINDOW_FOCUS) != 0)
			fWindow->fPort->Server()->LockFocus(fWindow->fPort->Id());
	}
	return B_OK;
}

status_t BView::SetEventMask(uint32 mask, uint32 options)
{
	WF_CHECK_LOCK(fWindow);
	fEventMask = mask;
	fEventOptions = options;
	if (fWindow != nullptr)
		fWindow->_ListenToPointer(this, (mask & B_POINTER_EVENTS) != 0);
	return B_OK;
}

// #pragma mark - updating

void BView::Invalidate()
{
	WF_CHECK_LOCK(fWindow);
	if (fWindow == nullptr)
		return;
	BRect visible = _VisibleRect();
	if (visible.IsValid())
		fWindow->_Invalidate(visible);
}

void BView::Invalidate(BRect rect)
{
	WF_CHECK_LOCK(fWindow);
	if (fWindow == nullptr || !rect.IsValid())
		return;
	BRect visible = _VisibleRect();
	// Moves the rect from view to window coordinates, then cuts it so that nothing outside the
	// visible part is repainted.
	BRect area = rect.OffsetByCopy(_WindowOffset()) & visible;
	if (area.IsValid())
		fWindow->_Invalidate(area);
}

void BView::Invalidate(const BRegion* region)
{
	if (region == nullptr)
		return;
	for (int32 i = 0; i < region->CountRects(); i++)
		Invalidate(region->RectAt(i));
}

void BView::Flush() const
{
	if (fWindow != nullptr)
		fWindow->Flush();
}

void BView::Sync() const
{
	Flush();
}

// #pragma mark - state

void BView::SetViewColor(rgb_color color)
{
	WF_CHECK_LOCK(fWindow);
	fViewColor = color;
	// Drops the link to a named colour; otherwise _ApplyUIColors would overwrite this fixed colour
	// at the next attach. The high and low colours work the same way.
	fViewWhich = B_NO_COLOR;
}

void BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(rgb_color{red, green, blue, alpha});
}

void BView::SetHighColor(rgb_color color)
{
	WF_CHECK_LOCK(fWindow);
	fHighColor = color;
	fHighWhich = B_NO_COLOR;
}

void BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetHighColor(rgb_color{red, green, blue, alpha});
}

void BView::SetLowColor(rgb_color color)
{
	WF_CHECK_LOCK(fWindow);
	fLowColor = color;
	fLowWhich = B_NO_COLOR;
}

void BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetLowColor(rgb_color{red, green, blue, alpha});
}

void BView::SetViewUIColor(color_which which, float tint)
{
	WF_CHECK_LOCK(fWindow);
	// Keeps the name and tint besides the resolved colour, so _ApplyUIColors can work it out again
	// when the view is attached.
	fViewWhich = which;
	fViewTint = tint;
	fViewColor = tint_color(ui_color(which), tint);
}

void BView::SetHighUIColor(color_which which, float tint)
{
	WF_CHECK_LOCK(fWindow);
	fHighWhich = which;
	fHighTint = tint;
	fHighColor = tint_color(ui_color(which), tint);
}

void BView::SetLowUIColor(color_which which, float tint)
{
	WF_CHECK_LOCK(fWindow);
	fLowWhich = which;
	fLowTint = tint;
	fLowColor = tint_color(ui_color(which), tint);
}

// The tint has meaning just when the result is not B_NO_COLOR; a fixed colour leaves the last tint
// in place.
color_which BView::ViewUIColor(float* tint) const
{
	if (tint != nullptr)
		*tint = fViewTint;
	return fViewWhich;
}

color_which BView::HighUIColor(float* tint) const
{
	if (tint != nullptr)
		*tint = fHighTint;
	return fHighWhich;
}

color_which BView::LowUIColor(float* tint) const
{
	if (tint != nullptr)
		*tint = fLowTint;
	return fLowWhich;
}

void BView::_ApplyUIColors()
{
	if (fViewWhich != B_NO_COLOR)
		fViewColor = tint_color(ui_color(fViewWhich), fViewTint);
	if (fHighWhich != B_NO_COLOR)
		fHighColor = tint_color(ui_color(fHighWhich), fHighTint);
	if (fLowWhich != B_NO_COLOR)
		fLowColor = tint_color(ui_color(fLowWhich), fLowTint);
}

void BView::SetDrawingMode(drawing_mode mode)
{
	WF_CHECK_LOCK(fWindow);
	fDrawingMode = mode;
}

void BView::SetPenSize(float size)
{
	WF_CHECK_LOCK(fWindow);
	fPenSize = size;
}

void BView::MovePenTo(BPoint point)
{
	fPenLocation = point;
}

void BView::MovePenTo(float x, float y)
{
	fPenLocation = BPoint(x, y);
}

void BView::MovePenBy(float x, float y)
{
	fPenLocation += BPoint(x, y);
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	WF_CHECK_LOCK(fWindow);
	if (font == nullptr)
		return;
	if (mask == B_FONT_ALL) {
		fFont = *font;
		return;
	}
	// A partial mask merges the chosen parts into the current font, leaving its other settings
	// alone.
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		fFont.SetFamilyAndStyle(family, style);
	}
	if ((mask & B_FONT_SIZE) != 0)
		fFont.SetSize(font->Size());
	if ((mask & B_FONT_FACE) != 0)
		fFont.SetFace(font->Face());
}

void BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fFont;
}

void BView::SetFontSize(float size)
{
	WF_CHECK_LOCK(fWindow);
	fFont.SetSize(size);
}

void BView::GetFontHeight(font_height* height) const
{
	fFont.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
	return string != nullptr ? fFont.StringWidth(string) : 0;
}

float BView::StringWidth(const char* string, int32 length) const
{
	return string != nullptr ? fFont.StringWidth(string, length) : 0;
}

// Copies the region, which is in view coordinates; null lifts the constraint.
void BView::ConstrainClippingRegion(BRegion* region)
{
	WF_CHECK_LOCK(fWindow);
	if (region != nullptr) {
		fClip = *region;
		fHasClip = true;
	} else
		fHasClip = false;
	// The painter still holds the old clipping for this view. Forgetting the view makes the next
	// _BeginDrawing build it again.
	if (fWindow != nullptr && fWindow->fPainterView == this)
		fWindow->fPainterView = nullptr;
}

void BView::GetClippingRegion(BRegion* region) const
{
	if (region == nullptr)
		return;
	BRect visible = _VisibleRect();
	if (!visible.IsValid()) {
		region->MakeEmpty();
		return;
	}
	BPoint offset = _WindowOffset();
	// The visible area is in window coordinates and fClip in view coordinates, so it is shifted
	// back before the two are intersected.
	region->Set(visible.OffsetByCopy(-offset.x, -offset.y));
	if (fHasClip)
		region->IntersectWith(&fClip);
}

// #pragma mark - drawing

bool BView::_BeginDrawing(const char* call)
{
	WF_CHECK_LOCK_OF(fWindow, call);
	if (fWindow == nullptr || fWindow->fPainter == nullptr)
		return false;
	wf::Painter* painter = fWindow->fPainter;
	// Origin and clipping are set up just when another view used the painter last, which spares
	// repeated calls from one view the region work.
	if (fWindow->fPainterView != this) {
		// A reference to the window's scratch region, so cutting it below leaves fViewClip
		// unchanged.
		BRegion& clip = fWindow->fScratch;
		BPoint offset = _WindowOffset();
		if (fWindow->fInUpdate && fWindow->fUpdateView == this)
			clip = fWindow->fViewClip;
		else {
			BRect visible = _VisibleRect();
			if (!visible.IsValid())
				return false;
			clip.Set(visible);
		}
		if (fHasClip) {
			BRegion& constrained = fWindow->fClipScratch;
			// Shifted on a copy, as fClip must stay in view coordinates for later calls.
			constrained = fClip;
			constrained.OffsetBy((int32)offset.x, (int32)offset.y);
			clip.IntersectWith(&constrained);
		}
		painter->SetOrigin(offset);
		painter->SetClipping(&clip);
		fWindow->fPainterView = this;
	}
	// Set on each call, because the colour, mode and pen setters change fields here without
	// resetting fPainterView.
	painter->SetHighColor(fHighColor);
	painter->SetLowColor(fLowColor);
	painter->SetDrawingMode(fDrawingMode);
	painter->SetPenSize(fPenSize);
	return true;
}

void BView::_EndDrawing(BRect viewRect)
{
	// Drawing outside an update reaches the screen after the current message.
	if (!fWindow->fInUpdate) {
		BRect area = viewRect.OffsetByCopy(_WindowOffset());
		// A negative inset grows the area so strokes that spill over the edge are included: with
		// pen size 1, 10 to 20 becomes 8 to 22.
		area.InsetBy(-(fPenSize + 1), -(fPenSize + 1));
		fWindow->_MarkDrawn(area & _VisibleRect());
	}
}

void BView::_EndDrawing()
{
	if (!fWindow->fInUpdate)
		fWindow->_MarkDrawn(_VisibleRect());
}

void BView::FillRect(BRect rect)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->FillRect(rect);
	_EndDrawing(rect);
}

void BView::StrokeRect(BRect rect)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->StrokeRect(rect);
	_EndDrawing(rect);
}

void BView::InvertRect(BRect rect)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->InvertRect(rect);
	_EndDrawing(rect);
}

void BView::FillRegion(BRegion* region)
{
	if (region == nullptr || !_BeginDrawing())
		return;
	fWindow->fPainter->FillRegion(*region);
	// Marks the region's bounding box, which may take in gaps that were not painted.
	_EndDrawing(region->Frame());
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->FillRoundRect(rect, xRadius, yRadius);
	_EndDrawing(rect);
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->StrokeRoundRect(rect, xRadius, yRadius);
	_EndDrawing(rect);
}

void BView::FillEllipse(BRect rect)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->FillEllipse(rect);
	_EndDrawing(rect);
}

void BView::StrokeEllipse(BRect rect)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->StrokeEllipse(rect);
	_EndDrawing(rect);
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius)
{
	FillEllipse(
	    BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius));
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius)
{
	StrokeEllipse(
	    BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius));
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c)
{
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->FillTriangle(a, b, c);
	BRect bounds(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
	             std::max({a.y, b.y, c.y}));
	_EndDrawing(bounds);
}

void BView::StrokeLine(BPoint to)
{
	StrokeLine(fPenLocation, to);
}

void BView::StrokeLine(BPoint from, BPoint to)
{
	// The pen moves even when nothing can be drawn. from is a copy, so the one-point form can pass
	// fPenLocation without it being overwritten.
	fPenLocation = to;
	if (!_BeginDrawing())
		return;
	fWindow->fPainter->StrokeLine(from, to);
	_EndDrawing(BRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
	                  std::max(from.y, to.y)));
}

void BView::DrawString(const char* string)
{
	DrawString(string, -1, fPenLocation);
}

void BView::DrawString(const char* string, BPoint location)
{
	DrawString(string, -1, location);
}

void BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, fPenLocation);
}

// Leaves the pen on the baseline just after the text, so successive calls without a location
// continue the line. If drawing is not possible the pen stops at location, without the advance.
void BView::DrawString(const char* string, int32 length, BPoint location)
{
	if (string == nullptr)
		return;
	if (!_BeginDrawing()) {
		fPenLocation = location;
		return;
	}
	float advance = fWindow->fPainter->DrawString(string, length, location, fFont);
	fPenLocation = BPoint(location.x + advance, location.y);
	// Skips measuring the font during an update, when _EndDrawing would ignore the area anyway.
	if (!fWindow->fInUpdate) {
		font_height height;
		fFont.GetHeight(&height);
		// location is on the baseline, so ascent reaches up and descent down. At (10, 50) with
		// advance 30, ascent 9 and descent 3 this gives left 8, top 39, right 42, bottom 55.
		_EndDrawing(BRect(location.x - 2, location.y - height.ascent - 2, location.x + advance + 2,
		                  location.y + height.descent + 2));
	}
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPenLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	BRect bounds = bitmap->Bounds();
	// The destination keeps the bitmap's own size, so it is drawn unscaled with its top left
	// corner at where.
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where), 0);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap == nullptr)
		return;
	DrawBitmap(bitmap, bitmap->Bounds(), destination, 0);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination, uint32 options)
{
	if (bitmap == nullptr || !_BeginDrawing())
		return;
	fWindow->fPainter->DrawBitmap(bitmap, source, destination, options);
	_EndDrawing(destination);
}

// Takes the same path as DrawBitmap, with the same clipping and marking; the other asynchronous
// forms do likewise.
void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination, uint32 options)
{
	DrawBitmap(bitmap, source, destination, options);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect destination)
{
	DrawBitmap(bitmap, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
	DrawBitmap(bitmap, where);
}
