/*
 * The base of a list row: it holds the row's state and derives its height from the font's metrics.
 */
#include <ListItem.h>

#include <Font.h>

#include <cmath>

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fWidth(0), fHeight(0), fOutlineLevel(outlineLevel), fSelected(false), fEnabled(true),
      fExpanded(expanded)
{
}

BListItem::~BListItem()
{
}

void BListItem::Update(BView* owner, const BFont* font)
{
	font_height fh;
	font->GetHeight(&fh);
	fHeight = std::ceil(fh.ascent + fh.descent + fh.leading) + 1;
}
