/*
 * Shows static text of one or more lines. On attachment it takes over the parent's background
 * unless it has been given its own. Lines and LineHeight serve both Draw and GetPreferredSize, so
 * the measured height matches the stacked lines. SetText asks for a new layout only when the
 * number of lines changes.
 */
#include <StringView.h>

#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
	// Only an untouched default background is replaced; a colour or tint set before attachment
	// stays.
	if (parent != NULL && ViewUIColor(&tint) == B_PANEL_BACKGROUND_COLOR && tint == B_NO_TINT) {
		float parentTint = B_NO_TINT;
		color_which which = parent->ViewUIColor(&parentTint);
		if (which != B_NO_COLOR) {
			SetViewUIColor(which, parentTint);
			SetLowUIColor(which, parentTint);
		} else if (parent->ViewColor() != B_TRANSPARENT_COLOR) {
			// Here the parent has a plain colour rather than a UI colour; a transparent one offers
			// nothing to copy.
			SetViewColor(parent->ViewColor());
			SetLowColor(parent->ViewColor());
		}
	}
	BView::AttachedToWindow();
}

namespace {

// Splits at each newline and keeps empty pieces, so the result has at least one entry: "a\n\nb"
// gives "a", "" and "b", and empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(text.substr(start, end - start));
	lines.push_back(text.substr(start));
	return lines;
}

float LineHeight(const BView* view)
{
	font_height fh;
	view->GetFontHeight(&fh);
	return std::ceil(fh.ascent + fh.descent + fh.leading);
}

} // namespace

void BStringView::Draw(BRect updateRect)
{
	if (fText.find('\n') == std::string::npos) {
		wf::look::DrawLabel(this, fText.c_str(), Bounds(), fAlign, HighColor());
		return;
	}
	// Several lines, as Haiku's string view draws them: stacked, the block centred.
	std::vector<std::string> lines = Lines(fText);
	float height = LineHeight(this);
	BRect bounds = Bounds();
	// Height() is one less than the number of pixel rows. For 61 rows and three lines of 15, the
	// block starts (61 - 45) / 2 = 8 below the top.
	float top = std::floor(bounds.top + (bounds.Height() + 1 - height * lines.size()) / 2);
	for (const std::string& line : lines) {
		BRect rect(bounds.left, top, bounds.right, top + height - 1);
		wf::look::DrawLabel(this, line.c_str(), rect, fAlign, HighColor());
		top += height;
	}
}

void BStringView::SetText(const char* text)
{
	std::string value = text != NULL ? text : "";
	if (value == fText)
		return;
	// Must be counted before fText takes the new value.
	bool relined = std::count(value.begin(), value.end(), '\n') !=
	               std::count(fText.begin(), fText.end(), '\n');
	fText = value;
	if (Window() == NULL)
		return;
	Invalidate();
	// Another number of lines wants another height from the layout.
	if (relined)
		InvalidateLayout();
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
	std::vector<std::string> lines = Lines(fText);
	if (width != NULL) {
		*width = 0;
		for (const std::string& line : lines)
			*width = std::max(*width, std::ceil(StringWidth(line.c_str())));
	}
	if (height != NULL)
		*height = LineHeight(this) * lines.size();
}
