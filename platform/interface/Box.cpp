/*
 * Draws a border around a group of views, with an optional label set into its top edge. Label
 * height, taken from the view's font, decides both where Draw puts the top line and where
 * InnerFrame starts the free area, so the two must keep measuring alike. Setters change the state
 * and ask for a redraw only when the box is in a window.
 */
#include <Box.h>

#include "interface/ControlLook.h"

#include <cmath>

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)
{
	_Init(border);
}

BBox::BBox(const char* name, uint32 flags, border_style border)
    : BView(name, flags | B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)
{
	_Init(border);
}

BBox::~BBox()
{
}

void BBox::_Init(border_style border)
{
	fHasLabel = false;
	fBorder = border;
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	SetLowUIColor(B_PANEL_BACKGROUND_COLOR);
	SetHighUIColor(B_PANEL_TEXT_COLOR);
	SetFont(be_bold_font);
}

// Puts the top line halfway down the label: an ascent plus descent of 15.2 rounds up to 16, so the
// border starts at 8.
float BBox::_BorderTop()
{
	if (!fHasLabel)
		return 0;
	font_height fh;
	GetFontHeight(&fh);
	return std::floor(std::ceil(fh.ascent + fh.descent) / 2);
}

BRect BBox::InnerFrame()
{
	BRect rect = Bounds();
	if (fHasLabel) {
		font_height fh;
		GetFontHeight(&fh);
		rect.top = std::ceil(fh.ascent + fh.descent);
	}
	// These insets match the thickness DrawBorder gives each style.
	float inset = fBorder == B_FANCY_BORDER ? 2 : fBorder == B_PLAIN_BORDER ? 1 : 0;
	rect.InsetBy(inset, 0);
	rect.bottom -= inset;
	// With a label, the top already lies below the text and so below the line; only an unlabelled
	// box needs the border's thickness added.
	if (!fHasLabel)
		rect.top += inset;
	return rect;
}

void BBox::Draw(BRect updateRect)
{
	BRect frame = Bounds();
	frame.top = _BorderTop();
	wf::look::DrawBorder(this, frame, fBorder);
	if (!fHasLabel)
		return;
	font_height fh;
	GetFontHeight(&fh);
	float width = std::ceil(StringWidth(fLabel.c_str()));
	// The cleared area is 5 wider than the text, which is drawn 3 in from its left edge, so the
	// border stops short of the letters on both sides.
	BRect labelRect(10, 0, 10 + width + 5, std::ceil(fh.ascent + fh.descent) - 1);
	// The label interrupts the border.
	SetHighColor(ViewColor());
	FillRect(labelRect);
	wf::look::DrawLabel(this, fLabel.c_str(), labelRect.OffsetByCopy(3, 0), B_ALIGN_LEFT,
	                    ui_color(B_PANEL_TEXT_COLOR));
}

void BBox::FrameResized(float width, float height)
{
	Invalidate();
}

void BBox::SetLabel(const char* label)
{
	// NULL removes the label, whereas an empty string still counts as one and keeps its height
	// reserved.
	fHasLabel = label != NULL;
	fLabel = label != NULL ? label : "";
	if (Window() != NULL)
		Invalidate();
}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	if (Window() != NULL)
		Invalidate();
}
