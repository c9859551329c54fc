/*
 * Runs a window as a looper that paints its view tree into a memory buffer and hands changed
 * pixels to the display server through its port. Server events arrive as messages: DispatchMessage
 * routes them to the mouse, key or window-event handlers, and MessageDispatched then calls _Update
 * to redraw fDirty and present the result. _WaitWhile does the same work in a nested loop. The
 * setters that change geometry hold the looper lock, and add fFrameLock around the write to fFrame
 * for readers on other threads. Remembered view pointers are cleared in _ViewRemoved, which must
 * hear of a view before it goes.
 */
#include <Window.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

#include "app/LooperPort.h"
#include "host/Painter.h"
#include "interface/MenuTracking.h"
#include "interface/WindowPort.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>

namespace {

// Types without a case of their own, B_UNTYPED_WINDOW among them, get the titled look, so Type()
// later reports them as B_TITLED_WINDOW.
window_look LookFor(window_type type)
{
	switch (type) {
	case B_DOCUMENT_WINDOW:
		return B_DOCUMENT_WINDOW_LOOK;
	case B_MODAL_WINDOW:
		return B_MODAL_WINDOW_LOOK;
	case B_BORDERED_WINDOW:
		return B_BORDERED_WINDOW_LOOK;
	case B_FLOATING_WINDOW:
		return B_FLOATING_WINDOW_LOOK;
	default:
		return B_TITLED_WINDOW_LOOK;
	}
}

window_feel FeelFor(window_type type)
{
	switch (type) {
	case B_MODAL_WINDOW:
		return B_MODAL_APP_WINDOW_FEEL;
	case B_FLOATING_WINDOW:
		return B_FLOATING_APP_WINDOW_FEEL;
	default:
		return B_NORMAL_WINDOW_FEEL;
	}
}

// Each edge is rounded by itself, so the size can change too: left 0.5 and right 10.4, a width of
// 9.9, become 1 and 10, a width of 9.
BRect Rounded(BRect rect)
{
	return BRect(roundf(rect.left), roundf(rect.top), roundf(rect.right), roundf(rect.bottom));
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title)
{
	_Init(frame, title, LookFor(type), FeelFor(type), flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title)
{
	_Init(frame, title, look, feel, flags, workspace);
}

// Shared by both constructors. The order matters: the painter needs the buffer, the top view needs
// Bounds() and so fFrame, and the port's settings need the buffer size.
void BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel,
                    uint32 flags, uint32 workspace)
{
	fTitle = title != nullptr ? title : "";
	fLook = look;
	fFeel = feel;
	fFlags = flags;
	fWorkspaces = workspace;
	fFrame = Rounded(frame);
	// A negative size collapses to 0, which still covers one pixel, so the buffer always has at
	// least one column and one row.
	if (fFrame.Width() < 0)
		fFrame.right = fFrame.left;
	if (fFrame.Height() < 0)
		fFrame.bottom = fFrame.top;
	fMinWidth = 0;
	fMaxWidth = 32767;
	fMinHeight = 0;
	fMaxHeight = 32767;
	// Counts the reasons to be hidden: 0 or less is shown, and a new window starts hidden at 1. A
	// Hide before the first Show makes it 2, so a second Show is needed before the window appears.
	fShowLevel = 1;
	fRunning = false;
	fMinimized = false;
	fActive = false;
	fFocus = nullptr;
	fPointerTarget = nullptr;
	fLastMouseView = nullptr;
	fDefaultButton = nullptr;
	fKeyMenuBar = nullptr;
	fBufferWidth = 0;
	fBufferHeight = 0;
	fBufferNew = false;
	fPainter = nullptr;
	fPainterView = nullptr;
	fUpdateView = nullptr;
	fInUpdate = false;
	fUpdatesDisabled = 0;
	fUpdateRequested = false;

	// fPainter must be null here, so that _ResizeBuffer only allocates; the painter is then built
	// on that memory with four bytes to a pixel.
	_ResizeBuffer();
	fPainter = new wf::Painter(fBuffer.get(), fBufferWidth * 4, fBufferWidth, fBufferHeight);

	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
	fTopView->_Attach(this);

	wf::DisplayWindowSettings settings;
	settings.title = fTitle;
	settings.left = (int32)fFrame.left;
	settings.top = (int32)fFrame.top;
	settings.width = fBufferWidth;
	settings.height = fBufferHeight;
	settings.borderless = look == B_NO_BORDER_WINDOW_LOOK;
	settings.resizable = (flags & B_NOT_RESIZABLE) == 0;
	settings.floating = look == B_FLOATING_WINDOW_LOOK;
	fPort = new wf::WindowPort(this, settings);

	_Invalidate(Bounds());
}

BWindow::~BWindow()
{
	// Views go first: their destructors and detach hooks may still ask the window.
	delete fTopView;
	fTopView = nullptr;
	// The messages have belonged to the window since AddShortcut; the target handlers have not and
	// are left alone.
	for (Shortcut& shortcut : fShortcuts)
		delete shortcut.message;
	delete fPainter;
	delete fPort;
}

// #pragma mark - hooks

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Returning skips nothing but the base class: the branches either handle the message here or
	// pass it to BLooper. An update message only clears its flag, because MessageDispatched does
	// the drawing afterwards.
	switch (message->what) {
	case wf::kMsgWindowUpdate:
		fUpdateRequested = false;
		break;
	case wf::kMsgWindowSync: {
		// Draw before answering, so that the waiter finds the changes of the earlier messages in
		// the buffer.
		_Update();
		void* cookie = nullptr;
		if (message->FindPointer("cookie", &cookie) == B_OK)
			wf::WindowPort::SyncHandled(cookie);
		return;
	}
	case B_MOUSE_DOWN:
	case B_MOUSE_UP:
	case B_MOUSE_MOVED:
	case B_MOUSE_WHEEL_CHANGED:
		_SanitizePointer(message);
		// A message aimed at another handler keeps its normal delivery; only the window's own
		// moves can be dropped as stale.
		if (handler != this && handler != nullptr)
			BLooper::DispatchMessage(message, handler);
		else if (message->what != B_MOUSE_MOVED || !_IsStaleMove(message))
			_HandleMouse(message);
		break;
	case B_KEY_DOWN:
	case B_KEY_UP:
		if (handler == this || handler == nullptr)
			_HandleKey(message);
		else
			BLooper::DispatchMessage(message, handler);
		break;
	case B_WINDOW_ACTIVATED:
	case B_WINDOW_MOVED:
	case B_WINDOW_RESIZED:
		_HandleWindowEvent(message);
		break;
	default:
		BLooper::DispatchMessage(message, handler);
		break;
	}
}

void BWindow::MessageDispatched()
{
	// One message at a time, then the pixels are brought up to date.
	_Update();
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::Quit()
{
	// All use of members comes before BLooper::Quit, which ends the looper and deletes it.
	if (fShowLevel <= 0)
		fPort->Server()->HideWindow(fPort->Id());
	if ((fFlags & B_QUIT_ON_WINDOW_CLOSE) != 0 && be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
	BLooper::Quit();
}

void BWindow::FrameMoved(BPoint newPosition)
{
}
void BWindow::FrameResized(float newWidth, float newHeight)
{
}
void BWindow::WindowActivated(bool active)
{
}
void BWindow::Zoom()
{
}

void BWindow::Minimize(bool minimize)
{
	if (!Lock())
		return;
	fMinimized = minimize;
	fPort->Server()->MinimizeWindow(fPort->Id(), minimize);
	Unlock();
}

// #pragma mark - showing

void BWindow::Show()
{
	if (!fRunning) {
		// The first Show starts the thread, which takes over the lock the constructor
		// left with us.
		fRunning = true;
		fShowLevel--;
		if (fShowLevel == 0)
			fPort->Server()->ShowWindow(fPort->Id());
		Run();
		return;
	}
	if (!Lock())
		return;
	fShowLevel--;
	if (fShowLevel == 0)
		fPort->Server()->ShowWindow(fPort->Id());
	Unlock();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	// Only the step from 0 to 1 reaches the server. Calls nest: after two Hides, the first Show
	// leaves the level at 1 and the window stays hidden.
	if (fShowLevel == 0)
		fPort->Server()->HideWindow(fPort->Id());
	fShowLevel++;
	Unlock();
}

bool BWindow::IsHidden() const
{
	return fShowLevel > 0;
}

void BWindow::Activate(bool active)
{
	// Passing false does nothing. fActive is not touched here; it follows when B_WINDOW_ACTIVATED
	// reaches _HandleWindowEvent.
	if (active)
		fPort->Server()->ActivateWindow(fPort->Id());
}

// #pragma mark - geometry

BRect BWindow::Frame() const
{
	// Other windows' threads read this without our lock (docking does).
	std::lock_guard<std::mutex> frameLock(fFrameLock);
	return fFrame;
}

BRect BWindow::Bounds() const
{
	std::lock_guard<std::mutex> frameLock(fFrameLock);
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveBy(float dx, float dy)
{
	// The frame is read under the lock, so a move by the window's own thread in between is
	// not lost.
	if (!Lock())
		return;
	// MoveTo takes the lock again, which works because a looper's lock may be nested by the thread
	// that holds it.
	MoveTo(fFrame.left + dx, fFrame.top + dy);
	Unlock();
}

void BWindow::MoveTo(BPoint point)
{
	MoveTo(point.x, point.y);
}

void BWindow::MoveTo(float x, float y)
{
	if (!Lock())
		return;
	x = roundf(x);
	y = roundf(y);
	if (x != fFrame.left || y != fFrame.top) {
		{
			// fFrameLock covers just the write and is released before the server call, so readers
			// of the frame never wait for the server.
			std::lock_guard<std::mutex> frameLock(fFrameLock);
			fFrame.OffsetTo(x, y);
		}
		fPort->Server()->MoveWindow(fPort->Id(), (int32)x, (int32)y);
		BMessage moved(B_WINDOW_MOVED);
		moved.AddPoint("where", fFrame.LeftTop());
		// Marks the move as the program's own, so _HandleWindowEvent calls FrameMoved but leaves
		// fFrame alone. Otherwise, after MoveTo(10, 0) and MoveTo(20, 0), the first queued message
		// would put the frame back to 10.
		moved.AddBool("be:own", true);
		PostMessage(&moved);
	}
	Unlock();
}

void BWindow::ResizeBy(float dx, float dy)
{
	if (!Lock())
		return;
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
	Unlock();
}

void BWindow::ResizeTo(float width, float height)
{
	if (!Lock())
		return;
	// Clamping needs each minimum to be no larger than its maximum, which _Init and SetSizeLimits
	// see to. With the default limits 99.6 becomes 100, and -5 becomes 0.
	width = roundf(std::clamp(width, fMinWidth, fMaxWidth));
	height = roundf(std::clamp(height, fMinHeight, fMaxHeight));
	if (width != fFrame.Width() || height != fFrame.Height()) {
		{
			std::lock_guard<std::mutex> frameLock(fFrameLock);
			fFrame.right = fFrame.left + width;
			fFrame.bottom = fFrame.top + height;
		}
		// The buffer is replaced first: the server is told its new pixel size, and any drawing the
		// views do while being resized must land in the new memory. The new buffer holds none of
		// the old picture, so everything is invalidated.
		_ResizeBuffer();
		fTopView->ResizeTo(width, height);
		fPort->Server()->ResizeWindow(fPort->Id(), fBufferWidth, fBufferHeight);
		_Invalidate(Bounds());
		BMessage resized(B_WINDOW_RESIZED);
		resized.AddInt32("width", (int32)width);
		resized.AddInt32("height", (int32)height);
		resized.AddBool("be:own", true);
		PostMessage(&resized);
	}
	Unlock();
}

void BWindow::CenterOnScreen()
{
	// Half of the free space goes to the left and top, rounded down to whole pixels: a screen
	// width of 1919 and a window width of 400 give (1919 - 400) / 2 = 759.5, so 759.
	BRect screen = BScreen(this).Frame();
	MoveTo(screen.left + floorf((screen.Width() - fFrame.Width()) / 2),
	       screen.top + floorf((screen.Height() - fFrame.Height()) / 2));
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	if (!Lock())
		return;
	// Frames stay below 32768 pixels, as the window manager's sizes do.
	fMinWidth = roundf(std::clamp(minWidth, 0.0f, 32767.0f));
	// The maximum is clamped against the new minimum, so the minimum wins: limits of 300 and 200
	// become 300 and 300. This also keeps the range valid for the clamp in ResizeTo.
	fMaxWidth = roundf(std::clamp(maxWidth, fMinWidth, 32767.0f));
	fMinHeight = roundf(std::clamp(minHeight, 0.0f, 32767.0f));
	fMaxHeight = roundf(std::clamp(maxHeight, fMinHeight, 32767.0f));
	// A window outside its new limits is brought inside them, as on Haiku; the window manager
	// is told so that the user cannot resize the window beyond them either.
	ResizeTo(fFrame.Width(), fFrame.Height());
	// The server counts pixels, while a frame's width is one less: a minimum width of 99 is sent
	// as 100.
	fPort->Server()->SetSizeLimits(fPort->Id(), (int32)fMinWidth + 1, (int32)fMinHeight + 1,
	                               (int32)fMaxWidth + 1, (int32)fMaxHeight + 1);
	Unlock();
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight)
{
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
}

void BWindow::SetTitle(const char* title)
{
	// The title is stored under fFrameLock because WindowPort::FindByTitle reads it from other
	// threads. The server gets the local copy, so the call is made without that lock.
	std::string copy = title != nullptr ? title : "";
	{
		std::lock_guard<std::mutex> frameLock(fFrameLock);
		fTitle = copy;
	}
	fPort->Server()->SetTitle(fPort->Id(), copy.c_str());
}

// Worked out from the look alone; the feel plays no part. A look without a case, such as
// B_NO_BORDER_WINDOW_LOOK, gives B_UNTYPED_WINDOW.
window_type BWindow::Type() const
{
	switch (fLook) {
	case B_DOCUMENT_WINDOW_LOOK:
		return B_DOCUMENT_WINDOW;
	case B_MODAL_WINDOW_LOOK:
		return B_MODAL_WINDOW;
	case B_BORDERED_WINDOW_LOOK:
		return B_BORDERED_WINDOW;
	case B_FLOATING_WINDOW_LOOK:
		return B_FLOATING_WINDOW;
	case B_TITLED_WINDOW_LOOK:
		return B_TITLED_WINDOW;
	default:
		return B_UNTYPED_WINDOW;
	}
}

void BWindow::ConvertToScreen(BPoint* point) const
{
	*point += fFrame.LeftTop();
}

// Window coordinates start at the frame's left top corner: with the frame at (100, 50), the point
// (5, 5) becomes (105, 55).
BPoint BWindow::ConvertToScreen(BPoint point) const
{
	return point + fFrame.LeftTop();
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
	*point -= fFrame.LeftTop();
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
	return point - fFrame.LeftTop();
}

void BWindow::ConvertToScreen(BRect* rect) const
{
	rect->OffsetBy(fFrame.LeftTop());
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.LeftTop());
}

void BWindow::ConvertFromScreen(BRect* rect) const
{
	rect->OffsetBy(-fFrame.left, -fFrame.top);
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

// #pragma mark - views

void BWindow::AddChild(BView* child, BView* before)
{
	// Children of the window are really children of the internal top view, which fills the window
	// and which the point lookup below never returns.
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	return fTopView->FindView(name);
}

BView* BWindow::FindView(BPoint point) const
{
	return _ViewAt(point);
}

// Walks the tree from the top down, each view before its own children. The view passed in gets no
// call itself, so the top view is left out.
void BWindow::_NotifyActivated(BView* view, bool active)
{
	// Every view hears it, as on Haiku: a focus ring or selection may change colour.
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		child->WindowActivated(active);
		_NotifyActivated(child, active);
	}
}

BView* BWindow::_ViewAt(BPoint where) const
{
	BView* view = fTopView->_ViewAt(where);
	// Hitting the bare top view counts as hitting no view.
	return view == fTopView ? nullptr : view;
}

// Must run while the parent links inside the leaving branch are still in place, since the test
// climbs from each remembered view towards the root to see whether it passes the leaving one.
void BWindow::_ViewRemoved(BView* view)
{
	// The view and its children leave; nothing may keep pointing at them.
	auto inside = [view](BView* candidate) {
		for (BView* v = candidate; v != nullptr; v = v->Parent()) {
			if (v == view)
				return true;
		}
		return false;
	};
	if (fFocus != nullptr && inside(fFocus))
		fFocus = nullptr;
	if (fPointerTarget != nullptr && inside(fPointerTarget))
		fPointerTarget = nullptr;
	// Runs backwards because _ListenToPointer erases the entry; the entries still to be visited
	// keep their indexes. Going through that method also tells the server when the last listener
	// leaves.
	for (size_t i = fPointerListeners.size(); i-- > 0;) {
		if (inside(fPointerListeners[i]))
			_ListenToPointer(fPointerListeners[i], false);
	}
	if (fLastMouseView != nullptr && inside(fLastMouseView))
		fLastMouseView = nullptr;
	if (fPainterView != nullptr && inside(fPainterView))
		fPainterView = nullptr;
	if (fUpdateView != nullptr && inside(fUpdateView))
		fUpdateView = nullptr;
	if (fKeyMenuBar != nullptr && inside(fKeyMenuBar))
		fKeyMenuBar = nullptr;
	if (fDefaultButton != nullptr && inside(fDefaultButton))
		fDefaultButton = nullptr;
}

void BWindow::SetDefaultButton(BButton* button)
{
	if (fDefaultButton == button)
		return;
	BButton* old = fDefaultButton;
	// The field changes before either button is told, so a nested call for the new button stops at
	// the test above instead of going round again.
	fDefaultButton = button;
	if (old != nullptr)
		old->MakeDefault(false);
	if (button != nullptr)
		button->MakeDefault(true);
}

void BWindow::SetKeyMenuBar(BMenuBar* bar)
{
	fKeyMenuBar = bar;
}

// Takes ownership of the message when it is not null. Key and modifiers are brought to the form
// _HandleKey compares with: 'S' with no modifiers is stored as 's' with B_COMMAND_KEY.
void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return;
	key = (uint32)tolower((int)key);
	// Drops an earlier shortcut for the same keys, so each combination has at most one entry and
	// RemoveShortcut may stop at its first match.
	RemoveShortcut(key, modifiers);
	fShortcuts.push_back({key, modifiers | B_COMMAND_KEY, message, target});
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	key = (uint32)tolower((int)key);
	modifiers |= B_COMMAND_KEY;
	for (auto it = fShortcuts.begin(); it != fShortcuts.end(); ++it) {
		if (it->key == key && it->modifiers == modifiers) {
			delete it->message;
			fShortcuts.erase(it);
			return;
		}
	}
}

// #pragma mark - drawing

void BWindow::_ResizeBuffer()
{
	// A frame's width is the distance between its edge pixels, so a width of 99 needs 100 columns.
	int32 width = fFrame.IntegerWidth() + 1;
	int32 height = fFrame.IntegerHeight() + 1;
	if (width == fBufferWidth && height == fBufferHeight)
		return;
	fBufferWidth = width;
	fBufferHeight = height;
	// The new memory is not initialised; fBufferNew makes _WhitenNewBuffer fill it before first
	// use. The old memory is freed here, so an existing painter has to be pointed at the new one
	// at once.
	fBuffer.reset(new uint8[(size_t)width * height * 4]);
	fBufferNew = true;
	if (fPainter != nullptr)
		fPainter->SetTarget(fBuffer.get(), width * 4, width, height);
	fPainterView = nullptr;
}

// Takes window coordinates. The rectangle is cut to the window, so (-5, -5, 10, 10) adds (0, 0,
// 10, 10), and one wholly outside asks for no update.
void BWindow::_Invalidate(BRect rect)
{
	rect = Rounded(rect) & Bounds();
	if (!rect.IsValid())
		return;
	fDirty.Include(rect);
	_RequestUpdate();
}

// For pixels that are already in the buffer: they need to be presented but not drawn again, so
// fDirty stays as it is.
void BWindow::_MarkDrawn(BRect rect)
{
	if (!rect.IsValid())
		return;
	// An empty BRect is (0, 0, -1, -1), and a union with it would stretch the area to the top left
	// corner, hence the test. The result is one enclosing rectangle, so two far corners also
	// present what lies between them.
	fPendingPresent = fPendingPresent.IsValid() ? (fPendingPresent | rect) : rect;
	_RequestUpdate();
}

void BWindow::_RequestUpdate()
{
	// Changes made from another thread under the lock are drawn by the window's own thread.
	// On that thread, inside a message, the update after the message draws them.
	if (fUpdateRequested || (CurrentMessage() != nullptr && find_thread(NULL) == Thread()))
		return;
	// Keeps at most one update message queued; the flag is cleared when that message is handled,
	// here or in _WaitWhile.
	fUpdateRequested = true;
	PostMessage(wf::kMsgWindowUpdate);
}

void BWindow::UpdateIfNeeded()
{
	if (!Lock())
		return;
	_Update();
	Unlock();
}

void BWindow::Flush() const
{
}

void BWindow::Sync() const
{
	// The display thread may itself be waiting for this window's lock.
	fPort->Server()->Sync(fPort->Id(), 500000);
}

void BWindow::DisableUpdates()
{
	fUpdatesDisabled++;
}

void BWindow::EnableUpdates()
{
	// Calls nest, and one too many is ignored because the count stops at 0. fDirty and
	// fPendingPresent go on growing while updates are off, so the last call asks for an update to
	// catch up.
	if (fUpdatesDisabled > 0 && --fUpdatesDisabled == 0)
		_RequestUpdate();
}

// Filling waits until the pixels are needed, so several resizes before one update cost a single
// fill. Both _Update and WindowPort::CopyPixels call this before touching the buffer.
void BWindow::_WhitenNewBuffer()
{
	if (!fBufferNew)
		return;
	fBufferNew = false;
	memset(fBuffer.get(), 0xff, (size_t)fBufferWidth * fBufferHeight * 4);
}

void BWindow::_Update()
{
	if (fUpdatesDisabled > 0)
		return;
	_WhitenNewBuffer();
	if (fDirty.CountRects() > 0) {
		BRect bounds = Bounds();
		// The window may have shrunk since these areas were added, so they are cut to its present
		// size.
		fDirty.IntersectWith(bounds);
		BRect changed = fDirty.Frame();
		fInUpdate = true;
		_DrawView(fTopView, fDirty, bounds);
		fInUpdate = false;
		fUpdateView = nullptr;
		fPainterView = nullptr;
		fDirty.MakeEmpty();
		if (changed.IsValid())
			fPendingPresent = fPendingPresent.IsValid() ? (fPendingPresent | changed) : changed;
	}
	// Joins freshly drawn areas with those from _MarkDrawn, so that one update makes at most one
	// call to the server.
	if (fPendingPresent.IsValid()) {
		_Present(fPendingPresent & Bounds());
		fPendingPresent = BRect();
	}
}

// Paints a view, then its children in list order, so children cover their parent and later
// siblings cover earlier ones. A hidden view or one outside the dirty area ends its whole branch.
void BWindow::_DrawView(BView* view, const BRegion& dirty, BRect parentVisible)
{
	if (view->fHiddenCount > 0)
		return;
	BPoint offset = view->_WindowOffset();
	BRect frame = view->Bounds().OffsetByCopy(offset);
	// Children are cut to what is visible of their parent: a child at (40, 40, 80, 80) in a parent
	// visible to (50, 50) draws only in (40, 40, 50, 50).
	BRect visible = frame & parentVisible;
	if (!visible.IsValid() || !dirty.Intersects(visible))
		return;

	fViewClip = dirty;
	fViewClip.IntersectWith(visible);
	fUpdateView = view;
	fPainterView = nullptr;
	// A transparent view skips the fill and keeps what its parent painted. The fill uses origin
	// (0, 0) because visible is in window coordinates.
	if (view->fViewColor != B_TRANSPARENT_COLOR) {
		fPainter->SetOrigin(BPoint(0, 0));
		fPainter->SetClipping(&fViewClip);
		fPainter->SetHighColor(view->fViewColor);
		fPainter->SetDrawingMode(B_OP_COPY);
		fPainter->FillRect(visible);
	}
	if ((view->fFlags & B_WILL_DRAW) != 0) {
		// The hook gets the box around the clip in the view's own coordinates, while fViewClip
		// keeps the exact region.
		BRect update = fViewClip.Frame().OffsetByCopy(-offset.x, -offset.y);
		view->Draw(update);
	}
	for (size_t i = 0; i < view->fChildren.size(); i++)
		_DrawView(view->fChildren[i], dirty, visible);
	if ((view->fFlags & (B_WILL_DRAW | B_DRAW_ON_CHILDREN)) == (B_WILL_DRAW | B_DRAW_ON_CHILDREN)) {
		// Drawing the children has overwritten the clip and the current view, so both are set
		// again before this view draws over them.
		fViewClip = dirty;
		fViewClip.IntersectWith(visible);
		fUpdateView = view;
		fPainterView = nullptr;
		view->DrawAfterChildren(fViewClip.Frame().OffsetByCopy(-offset.x, -offset.y));
	}
}

void BWindow::_Present(BRect rect)
{
	if (!rect.IsValid())
		return;
	fPort->Server()->Present(fPort->Id(), fBuffer.get(), fBufferWidth * 4, fBufferWidth,
	                         fBufferHeight, (int32)rect.left, (int32)rect.top, (int32)rect.right,
	                         (int32)rect.bottom);
}

// #pragma mark - input

void BWindow::_SanitizePointer(BMessage* message)
{
	// The position is worked out when the message is handled, not when it was sent, so it fits a
	// window that has moved in between: screen (120, 80) with the frame at (100, 50) gives (20,
	// 30). Messages without a screen position, such as keys, stay unchanged.
	BPoint screen;
	if (message->FindPoint("screen_where", &screen) != B_OK)
		return;
	BPoint where = ConvertFromScreen(screen);
	if (message->ReplacePoint("where", where) != B_OK)
		message->AddPoint("where", where);
}

// Lets a slow view skip outdated moves, but only if it asked for that with B_NO_POINTER_HISTORY.
// Moves meant for listeners are kept.
bool BWindow::_IsStaleMove(BMessage* message)
{
	if (message->GetBool(wf::kFieldListenerOnly, false))
		return false;
	BView* view = fPointerTarget;
	// The options of a pointer hold count only for the view that has the hold; a view merely under
	// the pointer is judged by its standing options.
	uint32 options = view != nullptr ? view->fMouseEventOptions : 0;
	if (view == nullptr)
		view = _ViewAt(message->GetPoint("where", BPoint()));
	if (view == nullptr || ((options | view->fEventOptions) & B_NO_POINTER_HISTORY) == 0)
		return false;
	// A newer move before the buttons change makes this one stale.
	bool newer = false;
	_Port()->VisitQueue([&newer](const BMessage& queued) {
		// The search ends at the first move or button message and passes over others. A queue of
		// key, move makes this move stale; a queue of button up, move does not, so the position
		// before the release is still delivered.
		newer = queued.what == B_MOUSE_MOVED;
		return !newer && queued.what != B_MOUSE_DOWN && queued.what != B_MOUSE_UP;
	});
	return newer;
}

void BWindow::_HandleMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	BView* target = nullptr;
	// A listener-only message skips the menus and the view under the pointer and goes straight to
	// the listeners below.
	if (!message->GetBool(wf::kFieldListenerOnly, false)) {
		if (wf::menu_tracking::Intercept(this, message)) {
			// The open menu took it; a hold through the event mask still ends with the buttons.
			_EndPointerHold(message);
			return;
		}
		target = fPointerTarget != nullptr ? fPointerTarget : _ViewAt(where);
		// Crossing into another view sends an exit and an enter in place of the ordinary move.
		// While a view holds the pointer there are no crossings, and it hears moves outside its
		// bounds as well.
		if (message->what == B_MOUSE_MOVED && fPointerTarget == nullptr &&
		    target != fLastMouseView) {
			BView* old = fLastMouseView;
			fLastMouseView = target;
			if (old != nullptr)
				old->MouseMoved(where - old->_WindowOffset(), B_EXITED_VIEW, nullptr);
			// The exit hook may have removed the new view; _ViewRemoved would then have cleared
			// fLastMouseView, so this test keeps the call off a view that has left.
			if (target != nullptr && fLastMouseView == target)
				target->MouseMoved(where - target->_WindowOffset(), B_ENTERED_VIEW, nullptr);
		} else if (target != nullptr) {
			_DeliverPointer(target, message, where);
		}
	}
	if (!fPointerListeners.empty()) {
		// The hooks may change the listeners.
		std::vector<BView*> listeners = fPointerListeners;
		for (BView* view : listeners) {
			// Walks the copy but checks the live list, so a view removed by an earlier hook is
			// passed over. The target has had the message already.
			if (view != target && std::find(fPointerListeners.begin(), fPointerListeners.end(),
			                                view) != fPointerListeners.end())
				_DeliverPointer(view, message, where);
		}
	}
	// Comes after delivery, so the view holding the pointer still gets the MouseUp that ends its
	// hold.
	_EndPointerHold(message);
}

void BWindow::_DeliverPointer(BView* view, BMessage* message, BPoint where)
{
	BPoint local = where - view->_WindowOffset();
	// The same message may go to several views, so the local position is replaced for each. A
	// wheel event is handed over whole and carries its position in this field.
	if (message->ReplacePoint("be:view_where", local) != B_OK)
		message->AddPoint("be:view_where", local);
	switch (message->what) {
	case B_MOUSE_DOWN:
		view->MouseDown(local);
		break;
	case B_MOUSE_MOVED:
		view->MouseMoved(local, view->Bounds().Contains(local) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW,
		                 nullptr);
		break;
	case B_MOUSE_UP:
		view->MouseUp(local);
		break;
	case B_MOUSE_WHEEL_CHANGED:
		view->MessageReceived(message);
		break;
	}
}

void BWindow::_EndPointerHold(BMessage* message)
{
	if (message->what != B_MOUSE_UP || fPointerTarget == nullptr)
		return;
	// With two buttons down, releasing the first leaves the other in "buttons" and the hold goes
	// on.
	if (message->GetInt32("buttons", 0) != 0)
		return;
	fPointerTarget->fMouseEventMask = 0;
	fPointerTarget->fMouseEventOptions = 0;
	fPointerTarget = nullptr;
}

// Does nothing if the view is already in the wanted state, so the list has no duplicates. The
// server is called when the first listener joins or the last one leaves; a second one joining
// makes the size 2 and sends nothing.
void BWindow::_ListenToPointer(BView* view, bool listen)
{
	auto it = std::find(fPointerListeners.begin(), fPointerListeners.end(), view);
	if (listen == (it != fPointerListeners.end()))
		return;
	if (listen)
		fPointerListeners.push_back(view);
	else
		fPointerListeners.erase(it);
	// The server only needs to know whether any view listens.
	if (fPointerListeners.size() == (listen ? 1u : 0u))
		fPort->Server()->ListenToPointer(fPort->Id(), listen);
}

// Offers the key to one taker after another and stops at the first that accepts: open menu,
// shortcuts, key menu bar, quit, Escape, default button, then the focus view. A key release goes
// from the menu directly to the focus view.
void BWindow::_HandleKey(BMessage* message)
{
	const char* bytes = nullptr;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
		bytes = "";
	int32 length = (int32)strlen(bytes);
	int32 modifiers = 0;
	message->FindInt32("modifiers", &modifiers);

	if (wf::menu_tracking::Intercept(this, message))
		return;

	if (message->what == B_KEY_UP) {
		if (fFocus != nullptr)
			fFocus->KeyUp(bytes, length);
		return;
	}

	if ((modifiers & B_COMMAND_KEY) != 0 && length == 1) {
		// The cast keeps bytes above 127 from turning negative, which tolower does not accept.
		uint32 key = (uint32)tolower((uint8)bytes[0]);
		// Keeps only the modifiers a shortcut can ask for here, so that others, such as a lock
		// key, do not spoil the match.
		uint32 wanted =
		    (uint32)modifiers & (B_COMMAND_KEY | B_SHIFT_KEY | B_CONTROL_KEY | B_OPTION_KEY);
		for (const Shortcut& shortcut : fShortcuts) {
			if (shortcut.key == key && shortcut.modifiers == wanted) {
				// A copy is posted because the stored message is needed for the next press.
				// Without a target the window itself receives it.
				BMessage copy(*shortcut.message);
				PostMessage(&copy, shortcut.target != nullptr ? shortcut.target : this);
				return;
			}
		}
		// Then the items of the key menu bar, as chosen from the menu.
		if (fKeyMenuBar != nullptr) {
			if (BMenuItem* item = fKeyMenuBar->_FindShortcut(key, wanted)) {
				item->Menu()->_InvokeItem(item);
				return;
			}
		}
		// Command+Q quits the application from any of its windows, as on Haiku.
		if (key == 'q' && wanted == B_COMMAND_KEY && be_app != nullptr) {
			be_app->PostMessage(B_QUIT_REQUESTED);
			return;
		}
	}
	if (length == 1 && bytes[0] == B_ESCAPE && (fFlags & B_CLOSE_ON_ESCAPE) != 0) {
		PostMessage(B_QUIT_REQUESTED);
		return;
	}
	// The default button takes Enter ahead of the focus view, unless it is disabled or hidden.
	if (length == 1 && bytes[0] == B_ENTER && fDefaultButton != nullptr &&
	    fDefaultButton->IsEnabled() && !fDefaultButton->IsHidden()) {
		fDefaultButton->KeyDown(bytes, length);
		return;
	}
	if (fFocus != nullptr)
		fFocus->KeyDown(bytes, length);
	else if (length == 1 && bytes[0] == B_TAB)
		fTopView->KeyDown(bytes, length); // nothing has the focus yet: Tab gives it
}

void BWindow::_HandleWindowEvent(BMessage* message)
{
	bool own = false;
	message->FindBool("be:own", &own);
	switch (message->what) {
	case B_WINDOW_ACTIVATED: {
		bool active = false;
		message->FindBool("active", &active);
		// A repeated state is ignored, so the hooks run only on a real change.
		if (active == fActive)
			return;
		fActive = active;
		WindowActivated(active);
		_NotifyActivated(fTopView, active);
		break;
	}
	case B_WINDOW_MOVED: {
		BPoint where;
		if (message->FindPoint("where", &where) != B_OK)
			return;
		// A move by the user is first learned of here, so the frame is updated; for the program's
		// own move MoveTo did that already.
		if (!own) {
			std::lock_guard<std::mutex> frameLock(fFrameLock);
			fFrame.OffsetTo(where);
		}
		FrameMoved(fFrame.LeftTop());
		break;
	}
	case B_WINDOW_RESIZED: {
		int32 width = 0, height = 0;
		if (message->FindInt32("width", &width) != B_OK ||
		    message->FindInt32("height", &height) != B_OK)
			return;
		// Does for a user's resize what ResizeTo does for the program's, without reporting the
		// size back to the server that sent it.
		if (!own && (width != fFrame.IntegerWidth() || height != fFrame.IntegerHeight())) {
			{
				std::lock_guard<std::mutex> frameLock(fFrameLock);
				fFrame.right = fFrame.left + width;
				fFrame.bottom = fFrame.top + height;
			}
			_ResizeBuffer();
			fTopView->ResizeTo(width, height);
			_Invalidate(Bounds());
		}
		// Passes the present frame, which may already be newer than the size in the message.
		FrameResized(fFrame.Width(), fFrame.Height());
		break;
	}
	}
}

// #pragma mark - nested loop

void BWindow::_WaitWhile(const std::function<bool()>& done, bool passInput)
{
	std::deque<BMessage*> waiting;
	_Update();
	while (!done()) {
		BMessage* message = _NextMessage(20000);
		// A null message just leads back to the test of done, which can change without any message
		// arriving.
		if (message == nullptr)
			continue;
		switch (message->what) {
		case wf::kMsgWindowUpdate:
			fUpdateRequested = false;
			// MessageDispatched does not run inside this loop, so each branch that may leave
			// something to draw calls _Update itself.
			_Update();
			delete message;
			break;
		case wf::kMsgWindowSync: {
			_Update();
			void* cookie = nullptr;
			if (message->FindPointer("cookie", &cookie) == B_OK)
				wf::WindowPort::SyncHandled(cookie);
			delete message;
			break;
		}
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
		case B_MOUSE_WHEEL_CHANGED:
		case B_KEY_DOWN:
		case B_KEY_UP: {
			_SanitizePointer(message);
			if (passInput)
				wf::menu_tracking::Intercept(this, message);
			_EndPointerHold(message);
			delete message;
			_Update();
			break;
		}
		default:
			waiting.push_back(message);
			break;
		}
	}
	// The messages set aside go back to the front of the queue for normal dispatch once the outer
	// message is finished.
	_Port()->PushFront(waiting);
}
