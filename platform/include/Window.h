// BWindow: a window on the screen, a looper with its own thread, the owner of a tree of views.
// The window owns its views and its B_RGB32 back buffer. Its state (Frame, IsHidden, Title)
// is answered at once from its own record; the display server applies each change in order.
// Views are touched only on the window's thread or while the window is locked.
// Invalidate collects a dirty region; after the messages queued so far the window draws every
// view that meets it (parents before children, each clipped to its visible part and the dirty
// region, first filled with its view colour unless that is B_TRANSPARENT_COLOR) and hands the
// changed rectangle to the display server.
// Input arrives from the server as B_MOUSE_DOWN/MOVED/UP, B_MOUSE_WHEEL_CHANGED, B_KEY_DOWN and
// B_KEY_UP and goes to the view under the pointer, the view holding the pointer through its
// mouse event mask, or the focus view; views whose event mask asks for B_POINTER_EVENTS hear
// every pointer event as well. Pointer messages carry "screen_where"; "where" (window
// coordinates) is worked out when the message is handled, against the frame as it is then.
// A stale B_MOUSE_MOVED is dropped for a view that asked for B_NO_POINTER_HISTORY.
// A close request from the window manager asks QuitRequested.
// Quit() deletes the window (from its own thread, as BLooper does).
#ifndef _WINDOW_H
#define _WINDOW_H

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>
#include <Region.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BButton;
class BMenuBar;
class BMessage;
class BView;

namespace wf {
class Painter;
class WindowPort;
} // namespace wf

enum window_type
{
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

enum window_look
{
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel
{
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_SUBSET_WINDOW_FEEL = 2,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_MODAL_ALL_WINDOW_FEEL = 3,
	B_FLOATING_SUBSET_WINDOW_FEEL = 5,
	B_FLOATING_APP_WINDOW_FEEL = 4,
	B_FLOATING_ALL_WINDOW_FEEL = 6,
};

enum
{
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_OUTLINE_RESIZE = 0x00001000,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
	B_SAME_POSITION_IN_ALL_WORKSPACES = 0x00200000,
	B_AUTO_UPDATE_SIZE_LIMITS = 0x00400000,
	B_CLOSE_ON_ESCAPE = 0x00800000,
	B_NO_SERVER_SIDE_WINDOW_MODIFIERS = 0x00000200,
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

class BWindow : public BLooper
{
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BWindow();

	// Hooks.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void Quit() override;
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void Minimize(bool minimize);
	virtual void Zoom();
	virtual void Show();
	virtual void Hide();

	// The first Show starts the window's thread. Show and Hide nest: the window is hidden
	// while Hide has been called at least as often as Show.
	bool IsHidden() const;
	bool IsMinimized() const { return fMinimized; }
	bool IsActive() const { return fActive; }
	void Activate(bool active = true);

	BRect Frame() const;
	BRect Bounds() const;
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint point);
	void MoveTo(float x, float y);
	void ResizeBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void CenterOnScreen();
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight);

	const char* Title() const { return fTitle.c_str(); }
	void SetTitle(const char* title);
	window_look Look() const { return fLook; }
	window_feel Feel() const { return fFeel; }
	uint32 Flags() const { return fFlags; }
	window_type Type() const;
	uint32 Workspaces() const { return fWorkspaces; }

	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint point) const;
	BView* CurrentFocus() const { return fFocus; }

	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const { return fDefaultButton; }
	void SetKeyMenuBar(BMenuBar* bar);
	BMenuBar* KeyMenuBar() const { return fKeyMenuBar; }
	// A command-key shortcut that posts message to target (the window when null).
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
	void RemoveShortcut(uint32 key, uint32 modifiers);

	void UpdateIfNeeded();
	void Flush() const;
	// Returns once what the window has drawn so far is on the screen (on a real display at
	// most 0.5 s later: the display thread may be waiting for this window).
	void Sync() const;
	void DisableUpdates();
	void EnableUpdates();

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

protected:
	void MessageDispatched() override;

private:
	friend class BView;
	friend class wf::WindowPort;
	friend class BAlert;
	friend class BPopUpMenu;

	struct Shortcut
	{
		uint32 key;
		uint32 modifiers;
		BMessage* message;
		BHandler* target;
	};

	BWindow(const BWindow&) = delete;
	BWindow& operator=(const BWindow&) = delete;

	void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	           uint32 workspace);
	void _ResizeBuffer();
	void _WhitenNewBuffer();
	void _Invalidate(BRect windowRect);
	void _RequestUpdate();
	void _Update();
	void _DrawView(BView* view, const BRegion& dirty, BRect parentVisible);
	void _Present(BRect rect);
	void _MarkDrawn(BRect rect);
	// Adds "where" in window coordinates from "screen_where".
	void _SanitizePointer(BMessage* message);
	// Whether a newer move waits for the view the move is for, which wants no history.
	bool _IsStaleMove(BMessage* message);
	void _HandleMouse(BMessage* message);
	void _DeliverPointer(BView* view, BMessage* message, BPoint where);
	// Ends the hold of the view that took the pointer through its mouse event mask once the
	// last button is up.
	void _EndPointerHold(BMessage* message);
	void _ListenToPointer(BView* view, bool listen);
	void _HandleKey(BMessage* message);
	void _HandleWindowEvent(BMessage* message);
	void _ViewRemoved(BView* view);
	void _SetFocus(BView* view);
	void _NotifyActivated(BView* view, bool active);
	BView* _ViewAt(BPoint where) const;
	// Runs a nested loop on the window's own thread until done() holds: the window keeps
	// drawing and answering test syncs; pointer and key input goes to an open menu when
	// passInput says so and is dropped otherwise; every other message waits, in order.
	void _WaitWhile(const std::function<bool()>& done, bool passInput);

	std::string fTitle;
	window_look fLook;
	window_feel fFeel;
	uint32 fFlags;
	uint32 fWorkspaces;
	BRect fFrame; // screen coordinates
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	std::atomic<int32> fShowLevel; // hidden while > 0; read by other threads
	mutable std::mutex fFrameLock; // fFrame and fTitle for readers without the lock

	bool fRunning;
	bool fMinimized;
	bool fActive;

	BView* fTopView; // holds the window's children, covers the bounds
	BView* fFocus;
	BView* fPointerTarget; // the view that holds the pointer through its mouse event mask
	BView* fLastMouseView; // for entered/exited transits
	std::vector<BView*> fPointerListeners; // views whose event mask has B_POINTER_EVENTS
	BButton* fDefaultButton;
	BMenuBar* fKeyMenuBar;
	std::vector<Shortcut> fShortcuts;

	wf::WindowPort* fPort; // our side of the display server
	std::unique_ptr<uint8[]> fBuffer;
	int32 fBufferWidth, fBufferHeight;
	// A new buffer is made white only when first drawn or read (_WhitenNewBuffer): filling it
	// where the window is made cost the display thread half a millisecond of page faults
	// before it could make the window on the screen.
	bool fBufferNew;
	wf::Painter* fPainter;
	BView* fPainterView; // the view the painter is set up for
	BView* fUpdateView;  // the view being drawn by the update pass
	BRegion fViewClip;   // its clipping, window coordinates
	bool fInUpdate;
	BRegion fDirty;
	BRegion fScratch;
	BRegion fClipScratch;
	BRect fPendingPresent; // drawing outside updates, shown after the message
	int32 fUpdatesDisabled;
	bool fUpdateRequested;
};

#endif
