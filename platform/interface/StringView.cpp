#include <StringView.h>

#include "interface/ControlLook.h"

#include <cmath>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags | B_FULL_UPDATE_ON_RESIZE)
{
	_Init(text);
}

BStringView::BStringView(const char* name, const char* text, uint32 flags)
    : BView(name, flags | B_FULL_UPDATE_ON_RESIZE)
{
	_Init(text);
}

BStringView::~BStringView()
{
}

void BStringView::_Init(const char* text)
{
	fText = text != NULL ? text : "";
	fAlign = B_ALIGN_LEFT;
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	SetLowUIColor(B_PANEL_BACKGROUND_COLOR);
	SetHighUIColor(B_PANEL_TEXT_COLOR);
}

void BStringView::AttachedToWindow()
{
	// A string view sits on whatever its parent shows, as Haiku's adopts its parent's colours.
	float tint = B_NO_TINT;
	BView* parent = Parent();
	if (parent != NULL && ViewUIColor(&tint) == B_PANEL_BACKGROUND_COLOR && tint == B_NO_TINT) {
		float parentTint = B_NO_TINT;
		color_which which = parent->ViewUIColor(&parentTint);
		if (which != B_NO_COLOR) {
			SetViewUIColor(which, parentTint);
			SetLowUIColor(which, parentTint);
		} else if (parent->ViewColor() != B_TRANSPARENT_COLOR) {
			SetViewColor(parent->ViewColor());
			SetLowColor(parent->ViewColor());
		}
	}
	BView::AttachedToWindow();
}

void BStringView::Draw(BRect updateRect)
{
	wf::look::DrawLabel(this, fText.c_str(), Bounds(), fAlign, HighColor());
}

void BStringView::SetText(const char* text)
{
	std::string value = text != NULL ? text : "";
	if (value == fText)
		return;
	fText = value;
	if (Window() != NULL)
		Invalidate();
}

void BStringView::SetAlignment(alignment flag)
{
	if (flag == fAlign)
		return;
	fAlign = flag;
	if (Window() != NULL)
		Invalidate();
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width != NULL)
		*width = std::ceil(StringWidth(fText.c_str()));
	if (height != NULL)
		*height = std::ceil(fh.ascent + fh.descent + fh.leading);
}
