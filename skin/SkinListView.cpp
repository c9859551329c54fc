/*
 * Lays out, draws and scrolls the playlist rows, and turns clicks on them into selection or a play
 * request. ComputeMetrics derives the row height and column widths that drawing, hit testing and
 * scrolling all use, so it runs again when the rows or the view's size change. The field top is
 * the index of the first row shown; it links a slot on screen to a row in both Draw and MouseDown.
 * Playing a row only sends a message: the current row changes through MarkCurrent.
 */
#include "SkinListView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <Message.h>
#include <Window.h>

#include "SkinPointer.h"
#include "WinampSkin.h"

namespace {

constexpr const char* kEllipsis = "\xe2\x80\xa6"; // U+2026
constexpr const char* kIndexField = "index";
// A second click on the selected row this close to the first plays it.
constexpr bigtime_t kDoubleClickTime = 399999;

rgb_color Opaque(SkinColor color)
{
	return rgb_color{color.red, color.green, color.blue, 255};
}

int32 DecimalDigits(size_t count)
{
	// Starts at one, so an empty list still gets a one-digit column. 120 becomes 12, then 1,
	// giving 3.
	int32 digits = 1;
	for (; count >= 10; count /= 10)
		digits++;
	return digits;
}

} // namespace

SkinListView::SkinListView(BRect frame, WinampSkin* skin, BMessenger target, int scale)
    : BView(frame, "skinList", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS), skin(skin),
      scale(scale), target(target)
{
	// The background is not erased before drawing, so Draw has to cover the area below the rows as
	// well.
	SetViewColor(B_TRANSPARENT_COLOR);
	ComputeMetrics();
}

SkinListView::~SkinListView() = default;

void SkinListView::ComputeMetrics()
{
	fFont = *be_plain_font;
	fFont.SetSize(9 * scale);
	font_height height;
	fFont.GetHeight(&height);
	ascent = height.ascent;
	// Adding 1.5 before the cut rounds to the nearest pixel and adds one more: 11.0 gives 12, 11.5
	// gives 13.
	rowHeight = static_cast<int32>(height.ascent + height.descent + height.leading + 1.5f);
	float digit = fFont.StringWidth("9");
	textGap = std::max<int32>(2, static_cast<int32>(0.5f * digit));
	numberWidth = 2 * textGap + static_cast<int32>(DecimalDigits(rows.size()) * digit);
}

int32 SkinListView::VisibleRows() const
{
	if (rowHeight < 1)
		return 0;
	// Bounds are inclusive, hence the + 1 for the pixel count. A row that fits only in part is not
	// counted.
	return std::max<int32>(0, static_cast<int32>(Bounds().Height() + 1) / rowHeight);
}

void SkinListView::Draw(BRect)
{
	const PlEditColors& colors = skin->colors;
	// DrawRow measures and draws with the view's font, so this must come before the first row.
	SetFont(&fFont);
	const int32 shown = std::clamp<int32>(static_cast<int32>(rows.size()) - top, 0, VisibleRows());
	const BRect bounds = Bounds();
	for (int32 slot = 0; slot < shown; slot++)
		DrawRow(slot, top + slot, bounds.Width() + 1, colors);
	// Below the rows (the rows fill their own background).
	SetHighColor(Opaque(colors.NormalBg));
	FillRect(BRect(bounds.left, bounds.top + shown * rowHeight, bounds.right, bounds.bottom));
}

void SkinListView::DrawRow(int32 slot, int32 index, float width, const PlEditColors& colors)
{
	const float y0 = slot * rowHeight;
	SetHighColor(Opaque(index == selected ? colors.SelectedBg : colors.NormalBg));
	FillRect(BRect(0, y0, width - 1, y0 + rowHeight - 1));

	const float baseline = y0 + ascent + 1;
	const rgb_color text = Opaque(index == current ? colors.Current : colors.Normal);
	SetHighColor(text);
	char number[24];
	snprintf(number, sizeof(number), "%d.", index + 1);
	DrawString(number, BPoint(numberWidth - textGap - StringWidth(number), baseline));

	SetHighColor(Opaque(colors.Normal));
	StrokeLine(BPoint(numberWidth, y0), BPoint(numberWidth, y0 + rowHeight - 1));

	// The name is cut as bytes, so a multi-byte character may lose its tail.
	const std::string& name = rows[index];
	const float available = width - numberWidth - 2 * textGap - 1;
	size_t length = name.size();
	// First the name is fitted on its own, since a name that fits needs no ellipsis. Only a cut
	// name is shortened further to leave room for one.
	while (length > 0 && StringWidth(name.c_str(), length) > available)
		length--;
	const char* shown = name.c_str();
	// Not even the first byte fits, so the ellipsis stands alone.
	if (length == 0 && !name.empty()) {
		shown = kEllipsis;
	} else if (length < name.size()) {
		const float ellipsis = StringWidth(kEllipsis);
		while (length > 0 && StringWidth(name.c_str(), length) + ellipsis > available)
			length--;
		fFitted.assign(name, 0, length);
		fFitted += kEllipsis;
		shown = fFitted.c_str();
	}
	SetHighColor(text);
	DrawString(shown, BPoint(numberWidth + textGap, baseline));
}

void SkinListView::MouseDown(BPoint where)
{
	uint32 buttons = 0;
	PressOf(this, &where, &buttons);
	if (rowHeight < 1)
		return;
	// The slot under the pointer plus the scroll offset: with rows 12 high and top 5, y = 30 is
	// slot 2, row 7. A press below the last row is dropped by the next check.
	const int32 row = static_cast<int32>(where.y / rowHeight) + top;
	if (row < 0 || row >= static_cast<int32>(rows.size()))
		return;
	const bigtime_t now = system_time();
	// A click that comes too late on the selected row counts as a new first click and restarts the
	// time.
	if (row != selected || now - lastClickTime > kDoubleClickTime) {
		selected = row;
		lastClickTime = now;
		Invalidate();
		return;
	}
	lastClickTime = now;
	Invalidate();
	BMessage play('Stnx');
	play.AddInt32(kIndexField, row);
	target.SendMessage(&play);
}

void SkinListView::MouseUp(BPoint)
{
}

void SkinListView::MouseMoved(BPoint, uint32, const BMessage*)
{
}

void SkinListView::MessageReceived(BMessage* message)
{
	if (message->what != B_MOUSE_WHEEL_CHANGED) {
		BView::MessageReceived(message);
		return;
	}
	float delta = 0;
	// Without the field delta stays 0, and the list keeps its place.
	message->FindFloat("be:wheel_delta_y", &delta);
	const int32 maxTop = std::max<int32>(0, static_cast<int32>(rows.size()) - VisibleRows());
	top = std::clamp<int32>(top + static_cast<int32>(3 * delta), 0, maxTop);
	Invalidate();
	_InvalidateScrollBar();
}

void SkinListView::FrameResized(float, float)
{
	ComputeMetrics();
	ScrollIntoView();
}

void SkinListView::ScrollIntoView()
{
	const int32 row = current >= 0 ? current : selected;
	if (row >= 0) {
		const int32 visible = VisibleRows();
		if (row < top)
			top = row;
		else if (row >= top + visible)
			top = row - visible + 1;
		top = std::max<int32>(0, top);
		_InvalidateScrollBar();
	}
	Invalidate();
}

void SkinListView::SetRows(const std::vector<std::string>& names)
{
	rows = names;
	selected = -1;
	current = -1;
	top = 0;
	// Needs the new rows in place, as the number column's width depends on their count.
	ComputeMetrics();
	Invalidate();
	_InvalidateScrollBar();
}

void SkinListView::MarkCurrent(int32 index)
{
	current = index;
	// Clearing the mark leaves the scroll position alone.
	if (current >= 0)
		ScrollIntoView();
	Invalidate();
}

// Called where top may have changed. The rectangle is in the parent's coordinates, not this
// view's.
void SkinListView::_InvalidateScrollBar()
{
	// The thumb is the parent's: it follows top.
	if (BView* parent = Parent())
		parent->Invalidate(BRect(255 * scale, 20 * scale, 275 * scale - 1, 78 * scale - 1));
}
