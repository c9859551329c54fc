/*
 * A list item that shows one line of text. Update measures the font and stores the height, width
 * and baseline, and DrawItem relies on that baseline, so Update has to run before drawing. SetText
 * alone leaves the old width in place.
 */
#include <StringItem.h>

#include <Font.h>
#include <View.h>

#include <cmath>

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded), fText(text != NULL ? text : ""), fBaselineOffset(0)
{
}

BStringItem::~BStringItem()
{
}

void BStringItem::SetText(const char* text)
{
	fText = text != NULL ? text : "";
}

void BStringItem::Update(BView* owner, const BFont* font)
{
	font_height fh;
	font->GetHeight(&fh);
	// Two spare pixels go above and two below: ascent 11.2, descent 3.1 and no leading give
	// baseline 14 and height 20.
	fBaselineOffset = 2 + std::ceil(fh.ascent + fh.leading / 2);
	SetHeight(std::ceil(fh.ascent) + std::ceil(fh.descent) + std::ceil(fh.leading) + 4);
	SetWidth(font->StringWidth(fText.c_str()));
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	rgb_color high = owner->HighColor();
	rgb_color background =
	    IsSelected() ? ui_color(B_LIST_SELECTED_BACKGROUND_COLOR) : owner->ViewColor();
	if (IsSelected() || complete) {
		owner->SetHighColor(background);
		owner->FillRect(frame);
	}
	rgb_color text =
	    IsSelected() ? ui_color(B_LIST_SELECTED_ITEM_TEXT_COLOR) : ui_color(B_LIST_ITEM_TEXT_COLOR);
	if (!IsEnabled())
		text = tint_color(background, B_DISABLED_LABEL_TINT);
	owner->SetHighColor(text);
	drawing_mode mode = owner->DrawingMode();
	owner->SetDrawingMode(B_OP_OVER);
	// Each outline level indents by 10: level 2 starts 25 from the left edge.
	owner->DrawString(fText.c_str(),
	                  BPoint(frame.left + 5 + OutlineLevel() * 10, frame.top + fBaselineOffset));
	owner->SetDrawingMode(mode);
	owner->SetHighColor(high);
}
