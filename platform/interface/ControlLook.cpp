/*
 * Draws the shared parts of controls in colours derived from the system's panel, text and
 * navigation colours. Each drawing helper changes the view's high colour under a HighColorSaver,
 * which puts it back on every way out. Shapes are layered, with fills first and edges over them.
 * Text placement goes through CenteredBaseline, which controls also use to put the focus line
 * under their label.
 */
#include "interface/ControlLook.h"

#include <View.h>

#include <cmath>

namespace wf::look {

namespace {

// Restores the view's high colour when the drawing helper returns.
class HighColorSaver
{
public:
	// Reads the colour at construction, so the saver must be created before the first
	// SetHighColor.
	explicit HighColorSaver(BView* view) : fView(view), fColor(view->HighColor()) {}
	~HighColorSaver() { fView->SetHighColor(fColor); }

private:
	BView* fView;
	rgb_color fColor;
};

} // namespace

rgb_color Panel()
{
	return ui_color(B_PANEL_BACKGROUND_COLOR);
}

rgb_color LabelColor(bool enabled)
{
	if (enabled)
		return ui_color(B_CONTROL_TEXT_COLOR);
	return tint_color(Panel(), B_DISABLED_LABEL_TINT);
}

rgb_color FocusColor()
{
	return ui_color(B_KEYBOARD_NAVIGATION_COLOR);
}

void DrawButton(BView* view, BRect rect, bool pressed, bool enabled)
{
	HighColorSaver saver(view);
	rgb_color base = Panel();
	// Tints above 1 darken the base and those below 1 lighten it, so a disabled button gets a
	// fainter border.
	rgb_color border = tint_color(base, enabled ? 1.48f : 1.25f);
	rgb_color fill = pressed ? tint_color(base, 1.12f) : tint_color(base, 0.75f);
	// Overrides the pressed fill: a disabled button looks the same pressed or not.
	if (!enabled)
		fill = tint_color(base, 0.85f);
	view->SetHighColor(fill);
	view->FillRoundRect(rect, 3, 3);
	// The bevel: light above and left, darker below and right; swapped when pressed.
	BRect inner = rect.InsetByCopy(1, 1);
	rgb_color light = pressed ? tint_color(base, 1.2f) : tint_color(base, 0.3f);
	rgb_color dark = pressed ? tint_color(base, 0.9f) : tint_color(base, 1.07f);
	if (enabled) {
		view->SetHighColor(light);
		// The bevel lines stop one pixel short of the inner corners, leaving room for the
		// rounding.
		view->StrokeLine(BPoint(inner.left + 1, inner.top), BPoint(inner.right - 1, inner.top));
		view->StrokeLine(BPoint(inner.left, inner.top + 1), BPoint(inner.left, inner.bottom - 1));
		view->SetHighColor(dark);
		view->StrokeLine(BPoint(inner.left + 1, inner.bottom),
		                 BPoint(inner.right - 1, inner.bottom));
		view->StrokeLine(BPoint(inner.right, inner.top + 1), BPoint(inner.right, inner.bottom - 1));
	}
	view->SetHighColor(border);
	// The border comes last so that it covers the edge of the fill.
	view->StrokeRoundRect(rect, 3, 3);
}

void DrawDefaultRing(BView* view, BRect inner, bool enabled)
{
	HighColorSaver saver(view);
	rgb_color base = Panel();
	// Negative insets grow the rectangle: an inner one from 3 to 76 gives an outer one from 0 to
	// 79. The whole outer area is filled, so the button's body must be drawn afterwards.
	BRect outer = inner.InsetByCopy(-kDefaultRingInset, -kDefaultRingInset);
	view->SetHighColor(tint_color(base, B_DARKEN_1_TINT));
	view->FillRoundRect(outer, 5, 5);
	view->SetHighColor(tint_color(base, enabled ? B_DARKEN_3_TINT : B_DARKEN_2_TINT));
	view->StrokeRoundRect(outer, 5, 5);
}

void DrawSunkenFrame(BView* view, BRect rect, bool focused, bool enabled)
{
	HighColorSaver saver(view);
	rgb_color base = Panel();
	view->SetHighColor(enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
	                           : tint_color(base, B_LIGHTEN_1_TINT));
	view->FillRect(rect.InsetByCopy(1, 1));
	if (focused && enabled) {
		view->SetHighColor(FocusColor());
		// The focus colour replaces the sunken edge on all four sides, and only on an enabled
		// field.
		view->StrokeRect(rect);
		return;
	}
	// Haiku's sunken edge: darker above and left than below and right.
	view->SetHighColor(tint_color(base, enabled ? B_DARKEN_2_TINT : B_DARKEN_1_TINT));
	view->StrokeLine(rect.LeftBottom(), rect.LeftTop());
	view->StrokeLine(rect.LeftTop(), rect.RightTop());
	view->SetHighColor(tint_color(base, enabled ? 1.15f : 1.05f));
	// Starts one pixel below the corner, and the bottom line ends one pixel before the left, so
	// both shared corners keep the darker colour.
	view->StrokeLine(rect.RightTop() + BPoint(0, 1), rect.RightBottom());
	view->StrokeLine(rect.RightBottom(), rect.LeftBottom() + BPoint(1, 0));
}

BRect DrawBorder(BView* view, BRect rect, border_style border)
{
	HighColorSaver saver(view);
	rgb_color base = Panel();
	switch (border) {
	case B_FANCY_BORDER:
		view->SetHighColor(tint_color(base, B_DARKEN_2_TINT));
		view->StrokeRect(BRect(rect.left, rect.top, rect.right - 1, rect.bottom - 1));
		view->SetHighColor(tint_color(base, B_LIGHTEN_2_TINT));
		// Shifted by one pixel and drawn second, so the light line lies over the dark one where
		// they cross. Together they take 2 pixels on each side, hence the inset returned.
		view->StrokeRect(BRect(rect.left + 1, rect.top + 1, rect.right, rect.bottom));
		return rect.InsetByCopy(2, 2);
	case B_PLAIN_BORDER:
		view->SetHighColor(tint_color(base, B_DARKEN_2_TINT));
		view->StrokeRect(rect);
		return rect.InsetByCopy(1, 1);
	case B_NO_BORDER:
	default:
		return rect;
	}
}

void DrawFocusUnderline(BView* view, float left, float right, float y)
{
	HighColorSaver saver(view);
	view->SetHighColor(FocusColor());
	view->StrokeLine(BPoint(left, y), BPoint(right, y));
}

float CenteredBaseline(BView* view, BRect rect)
{
	font_height fh;
	view->GetFontHeight(&fh);
	float textHeight = std::ceil(fh.ascent) + std::ceil(fh.descent);
	// Ascent and descent are rounded up separately to keep whole pixels. In 20 pixels from top 0,
	// an ascent of 12 and a descent of 4 leave 2 above the text, so the baseline is at 14.
	return std::floor(rect.top + (rect.Height() + 1 - textHeight) / 2 + std::ceil(fh.ascent));
}

void DrawLabel(BView* view, const char* text, BRect rect, alignment align, rgb_color colour)
{
	if (text == nullptr || text[0] == '\0')
		return;
	HighColorSaver saver(view);
	float width = view->StringWidth(text);
	// For a rect from 0 to 99 and a text 30 wide, x is 0 when left-aligned, 35 when centred and 70
	// when right-aligned. Text wider than the rect is not cut.
	float x = rect.left;
	if (align == B_ALIGN_CENTER)
		x = std::floor(rect.left + (rect.Width() + 1 - width) / 2);
	else if (align == B_ALIGN_RIGHT)
		x = rect.right + 1 - width;
	view->SetHighColor(colour);
	drawing_mode mode = view->DrawingMode();
	// In this mode the glyphs blend with what is already drawn, without a low-colour background
	// behind them.
	view->SetDrawingMode(B_OP_OVER);
	view->DrawString(text, BPoint(x, CenteredBaseline(view, rect)));
	view->SetDrawingMode(mode);
}

} // namespace wf::look
