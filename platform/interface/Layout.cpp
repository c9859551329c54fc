/*
 * Keeps a tree of layout items, in which a nested layout is an item too, and ties it to the view
 * that owns it. A layout owns its items, and nested ones share its owner. Adding or removing an
 * item ends in Relayout() on the root, which takes the owner's bounds to SetFrame() and on to the
 * subclass's DoLayout(); that places the items, and nested layouts go on from there.
 */
#include <Layout.h>

#include <View.h>

#include "interface/ViewLayoutItem.h"

#include <algorithm>

BLayout::BLayout() : fOwner(nullptr), fInLayout(false)
{
}

BLayout::~BLayout()
{
	if (fOwner != nullptr && fOwner->fLayout == this)
		fOwner->fLayout = nullptr;
	// Each item is detached before it is deleted. ItemRemoved() is not called, as the subclass
	// part of this object is already gone.
	while (!fItems.empty()) {
		BLayoutItem* item = fItems.back();
		fItems.pop_back();
		item->fLayout = nullptr;
		delete item;
	}
}

BLayoutItem* BLayout::AddView(BView* child)
{
	return AddView(CountItems(), child);
}

BLayoutItem* BLayout::AddView(int32 index, BView* child)
{
	// The search starts at the root, so a view can be in the whole tree only once.
	if (child == nullptr || _Root()->_HasView(child))
		return nullptr;
	auto* item = new wf::ViewLayoutItem(child);
	if (!AddItem(index, item)) {
		delete item;
		return nullptr;
	}
	return item;
}

bool BLayout::AddItem(BLayoutItem* item)
{
	return AddItem(CountItems(), item);
}

// Any index from 0 to CountItems() will do. An item that already belongs to a layout is refused;
// on false it stays the caller's, on true this layout owns it.
bool BLayout::AddItem(int32 index, BLayoutItem* item)
{
	if (item == nullptr || item->fLayout != nullptr || item == this || index < 0 ||
	    index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fLayout = this;
	// Must come before the Relayout() below, so that a subclass has its data for the item when it
	// is placed.
	ItemAdded(index);
	if (auto* nested = dynamic_cast<BLayout*>(item))
		nested->_SetOwner(fOwner);
	else if (BView* view = item->View();
	         view != nullptr && fOwner != nullptr && view->Parent() != fOwner)
		fOwner->AddChild(view);
	_Root()->Relayout();
	return true;
}

bool BLayout::RemoveView(BView* child)
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->View() == child) {
			// RemoveItem() hands the item over to its caller, so here it has to be deleted.
			delete RemoveItem(i);
			return true;
		}
		if (auto* nested = dynamic_cast<BLayout*>(fItems[i])) {
			if (nested->RemoveView(child))
				return true;
		}
	}
	return false;
}

bool BLayout::RemoveItem(BLayoutItem* item)
{
	return RemoveItem(IndexOfItem(item)) != nullptr;
}

BLayoutItem* BLayout::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BLayoutItem* item = fItems[index];
	// Runs before the erase, while the index still names the item being removed.
	ItemRemoved(index);
	fItems.erase(fItems.begin() + index);
	item->fLayout = nullptr;
	_Root()->Relayout();
	return item;
}

BLayoutItem* BLayout::ItemAt(int32 index) const
{
	return index >= 0 && index < CountItems() ? fItems[index] : nullptr;
}

int32 BLayout::IndexOfItem(const BLayoutItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : (int32)(it - fItems.begin());
}

// Looks at direct items only, while _HasView() also searches nested layouts.
int32 BLayout::IndexOfView(BView* child) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->View() == child)
			return i;
	}
	return -1;
}

bool BLayout::_HasView(const BView* view) const
{
	for (BLayoutItem* item : fItems) {
		if (item->View() == view)
			return true;
		if (auto* nested = dynamic_cast<BLayout*>(item);
		    nested != nullptr && nested->_HasView(view))
			return true;
	}
	return false;
}

BLayout* BLayout::_Root()
{
	BLayout* layout = this;
	while (layout->Layout() != nullptr)
		layout = layout->Layout();
	return layout;
}

// Passes the owner down the tree and adds the views that are not yet its children. With a null
// owner, views stay where they are.
void BLayout::_SetOwner(BView* owner)
{
	fOwner = owner;
	for (BLayoutItem* item : fItems) {
		if (auto* nested = dynamic_cast<BLayout*>(item))
			nested->_SetOwner(owner);
		else if (BView* view = item->View();
		         view != nullptr && owner != nullptr && view->Parent() != owner)
			owner->AddChild(view);
	}
}

BRect BLayout::Frame()
{
	return fFrame;
}

void BLayout::SetFrame(BRect frame)
{
	fFrame = frame;
	// Placing items may lead back here. The new frame is then only recorded, which keeps the
	// layout from running inside itself.
	if (fInLayout)
		return;
	fInLayout = true;
	DoLayout(frame);
	fInLayout = false;
}

void BLayout::Relayout()
{
	// A nested layout is placed by its parent; only the top one starts from the owner.
	if (Layout() != nullptr) {
		_Root()->Relayout();
		return;
	}
	if (fOwner == nullptr || fInLayout)
		return;
	BRect bounds = fOwner->Bounds();
	// An owner without a valid area yet is left alone, and nothing is placed.
	if (!bounds.IsValid())
		return;
	SetFrame(bounds);
}
