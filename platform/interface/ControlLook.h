// The look the controls share, after Haiku's: panel grey, bevelled button frames with
// rounded corners, the default button's extra ring, sunken white text and list fields, the
// keyboard-navigation colour for the focus mark, greyed labels when disabled. Free functions
// drawing into a view inside its Draw (or with its window locked); they keep the view's
// high colour and drawing mode as they found them.
#ifndef WF_INTERFACE_CONTROL_LOOK_H
#define WF_INTERFACE_CONTROL_LOOK_H

#include <InterfaceDefs.h>
#include <Rect.h>

class BView;

namespace wf::look {

// Space the default button's ring takes around the button on each side.
constexpr float kDefaultRingInset = 3;

rgb_color Panel();
// Text on the panel, greyed when disabled.
rgb_color LabelColor(bool enabled);
rgb_color FocusColor();

// A push button's body in rect: border, bevel and fill; pressed looks sunk.
void DrawButton(BView* view, BRect rect, bool pressed, bool enabled);
// The default button's ring in the band of kDefaultRingInset around inner.
void DrawDefaultRing(BView* view, BRect inner, bool enabled);
// A sunken field (text, list) with a white inside; the frame turns the focus colour.
void DrawSunkenFrame(BView* view, BRect rect, bool focused, bool enabled);
// Haiku's frames for BBox and BScrollView: fancy is etched (dark line, light line), plain is
// one dark line. Returns the rectangle inside the border.
BRect DrawBorder(BView* view, BRect rect, border_style border);
// The line under a focused control's label.
void DrawFocusUnderline(BView* view, float left, float right, float y);

// Baseline that centres the view's current font vertically in rect.
float CenteredBaseline(BView* view, BRect rect);
// Draws text aligned in rect, vertically centred, in colour.
void DrawLabel(BView* view, const char* text, BRect rect, alignment align, rgb_color colour);

} // namespace wf::look

#endif
