// BView: a rectangle of a window that draws and takes input, in a tree of views.
// A view belongs to its window (or, before it is added, to whoever created it); the parent
// deletes its children. Everything here is for the window's thread, or another thread that
// holds the window's lock. Drawing calls outside Draw() go to the window's back buffer
// straight away and reach the screen after the current message; most drawing happens in the
// window's update pass, which calls Draw() for each view that meets the dirty region, parents
// before children, each clipped to its visible part. Coordinates follow the Interface Kit:
// rectangles include both corners, pixel (x, y) covers x … x + 1.
#ifndef _VIEW_H
#define _VIEW_H

#include <Alignment.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <Region.h>
#include <Size.h>

#include <vector>

class BBitmap;
class BLayout;
class BMessage;
class BWindow;

// Resizing modes: which parent edge each of the view's edges follows.
#define _VIEW_TOP_ 1UL
#define _VIEW_LEFT_ 2UL
#define _VIEW_BOTTOM_ 3UL
#define _VIEW_RIGHT_ 4UL
#define _VIEW_CENTER_ 5UL
#define _rule_(top, left, bottom, right) (((top) << 12) | ((left) << 8) | ((bottom) << 4) | (right))

enum
{
	B_FOLLOW_NONE = 0,
	B_FOLLOW_ALL_SIDES = _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_, _VIEW_RIGHT_),
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
	B_FOLLOW_LEFT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_),
	B_FOLLOW_RIGHT = _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_LEFT_RIGHT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_H_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),
	B_FOLLOW_TOP = _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0),
	B_FOLLOW_BOTTOM = _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_TOP_BOTTOM = _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_V_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0),
	B_FOLLOW_LEFT_TOP = B_FOLLOW_LEFT | B_FOLLOW_TOP,
};

// View flags.
enum
{
	B_FULL_UPDATE_ON_RESIZE = 0x80000000UL,
	_B_RESERVED1_ = 0x40000000UL,
	B_WILL_DRAW = 0x20000000UL,
	B_PULSE_NEEDED = 0x10000000UL,
	B_NAVIGABLE_JUMP = 0x08000000UL,
	B_FRAME_EVENTS = 0x04000000UL,
	B_NAVIGABLE = 0x02000000UL,
	B_SUBPIXEL_PRECISE = 0x01000000UL,
	B_DRAW_ON_CHILDREN = 0x00800000UL,
	B_INPUT_METHOD_AWARE = 0x00400000UL,
	B_SUPPORTS_LAYOUT = 0x00100000UL,
	B_INVALIDATE_AFTER_LAYOUT = 0x00080000UL,
};

// DrawBitmap options.
enum
{
	B_FILTER_BITMAP_BILINEAR = 0x00000100,
	B_WAIT_FOR_RETRACE = 0x00000800,
};

class BView : public BHandler
{
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// A view without a frame, for layouts; it starts at 0, 0 and is sized later.
	BView(const char* name, uint32 flags);
	// A view for layouts whose children are placed by layout.
	BView(const char* name, uint32 flags, BLayout* layout);
	virtual ~BView();

	// Hooks.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(BRect updateRect);
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);
	virtual void MessageReceived(BMessage* message);
	virtual void Show();
	virtual void Hide();
	virtual void SetFlags(uint32 flags);
	virtual void SetResizingMode(uint32 mode);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	// How far a layout may stretch the view across its group (unlimited by default; a
	// button or a check box stays at its preferred size), and where it goes when it is
	// narrower than its cell (centred by default).
	virtual BSize MaxSize();
	virtual BAlignment LayoutAlignment();
	// The kit's views keep their bounds at the origin: a view that scrolls its content (a
	// list, a text view) overrides ScrollTo, keeps the offset itself and is driven by its
	// BScrollBar through it. The default does nothing.
	virtual void ScrollTo(BPoint where);

	// The layout that places the children (owned; the previous one is deleted). Children
	// the view already has join it; children added later join it too.
	virtual void SetLayout(BLayout* layout);
	BLayout* GetLayout() const { return fLayout; }
	// The view's preferred or maximum size changed: the layout that places it lays out
	// again.
	void InvalidateLayout();

	// The tree.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const { return fParent; }
	BWindow* Window() const { return fWindow; }
	BView* FindView(const char* name) const;

	// Geometry.
	BRect Bounds() const;
	BRect Frame() const;
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void ResizeBy(float dw, float dh);
	void ResizeTo(float width, float height);
	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertFromParent(BPoint* point) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertFromParent(BRect rect) const;

	uint32 Flags() const { return fFlags; }
	uint32 ResizingMode() const { return fResizingMode; }
	bool IsHidden() const;
	bool IsHidden(const BView* looking) const;
	bool IsFocus() const;

	// Input.
	// The pointer's position in this view's coordinates and the buttons held, as the
	// display server last saw them.
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
	// Until all buttons are up, pointer events come to this view wherever the pointer is
	// (B_POINTER_EVENTS). Options: B_LOCK_WINDOW_FOCUS keeps the keyboard focus with the
	// window until then; B_NO_POINTER_HISTORY drops moves that a newer one has overtaken.
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
	// For as long as the mask holds B_POINTER_EVENTS, every pointer event comes to this
	// view too, wherever the pointer is (the display server sees it); the options as above.
	status_t SetEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const { return fEventMask; }

	// Updating.
	void Invalidate();
	void Invalidate(BRect rect);
	void Invalidate(const BRegion* region);
	void Flush() const;
	void Sync() const;

	// State.
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color HighColor() const { return fHighColor; }
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const { return fLowColor; }
	void SetViewUIColor(color_which which, float tint = B_NO_TINT);
	void SetHighUIColor(color_which which, float tint = B_NO_TINT);
	void SetLowUIColor(color_which which, float tint = B_NO_TINT);
	color_which ViewUIColor(float* tint = nullptr) const;
	color_which HighUIColor(float* tint = nullptr) const;
	color_which LowUIColor(float* tint = nullptr) const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const { return fDrawingMode; }
	void SetPenSize(float size);
	float PenSize() const { return fPenSize; }
	void MovePenTo(BPoint point);
	void MovePenTo(float x, float y);
	void MovePenBy(float x, float y);
	BPoint PenLocation() const { return fPenLocation; }
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	// Clipping in this view's coordinates, on top of the view's visible part; null removes it.
	void ConstrainClippingRegion(BRegion* region);
	void GetClippingRegion(BRegion* region) const;

	// Drawing.
	void FillRect(BRect rect);
	void StrokeRect(BRect rect);
	void InvertRect(BRect rect);
	void FillRegion(BRegion* region);
	void FillRoundRect(BRect rect, float xRadius, float yRadius);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius);
	void FillEllipse(BRect rect);
	void StrokeEllipse(BRect rect);
	void FillEllipse(BPoint center, float xRadius, float yRadius);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius);
	void FillTriangle(BPoint a, BPoint b, BPoint c);
	void StrokeLine(BPoint to);
	void StrokeLine(BPoint from, BPoint to);
	void DrawString(const char* string);
	void DrawString(const char* string, BPoint location);
	void DrawString(const char* string, int32 length);
	void DrawString(const char* string, int32 length, BPoint location);
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination, uint32 options = 0);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination,
	                     uint32 options = 0);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect destination);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);

private:
	friend class BWindow;
	friend class BLayout;

	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	void _Init(BRect frame, uint32 resizingMode, uint32 flags);
	void _Attach(BWindow* window);
	void _Detach();
	void _ParentResized(float dw, float dh);
	// The view's origin in window coordinates.
	BPoint _WindowOffset() const;
	// The part of the window this view may draw in (window coordinates): its frame cut by
	// every ancestor's; empty when it or an ancestor is hidden.
	BRect _VisibleRect() const;
	bool _IsShownInWindow() const;
	// Readies the window's painter for this view; false when nothing can be drawn. call is
	// the drawing call, named when the window's lock is not held.
	bool _BeginDrawing(const char* call = __builtin_FUNCTION());
	void _EndDrawing(BRect viewRect);
	void _EndDrawing();
	BView* _ViewAt(BPoint windowPoint);
	void _CollectNavigable(std::vector<BView*>& views);
	void _ApplyUIColors();
	// Lays the children out again when a layout places them.
	void _Relayout();
	// Tells the parent's layout that this view came or went.
	void _ParentRelayout();

	BWindow* fWindow;
	BView* fParent;
	BLayout* fLayout;
	std::vector<BView*> fChildren;

	BRect fFrame; // in the parent's coordinates (the window's for a top view)
	uint32 fResizingMode;
	uint32 fFlags;
	int32 fHiddenCount; // Show/Hide nest; hidden while > 0

	rgb_color fViewColor;
	rgb_color fHighColor;
	rgb_color fLowColor;
	color_which fViewWhich, fHighWhich, fLowWhich;
	float fViewTint, fHighTint, fLowTint;
	drawing_mode fDrawingMode;
	float fPenSize;
	BPoint fPenLocation;
	BFont fFont;

	bool fHasClip;
	BRegion fClip; // view coordinates

	uint32 fEventMask;
	uint32 fEventOptions;
	uint32 fMouseEventMask; // while a button is held
	uint32 fMouseEventOptions;
};

#endif
