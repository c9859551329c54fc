// SkinListView: the rows of the skinned playlist. Each station is one row: its number,
// right-aligned in a column as wide as the row count's digits need, a separator line, and
// its name cut byte by byte with "…" to what fits. The selected row has the skin's
// selected background, the playing station's row the current colour; all from the skin's
// "pledit.txt" colours, drawn opaque. A second click on the selected row within 0.4 s sends
// 'Stnx' with "index" to the main window; the wheel scrolls three rows a notch.
//
// A child of PlaylistView. Its fields change on its window's thread, or on another thread
// holding the window's lock (the main window replacing the rows, marking the current row,
// reloading the skin). The skin is not owned and outlives the view. Sending is asynchronous;
// a main window that is gone makes it fail silently.
#pragma once

#include <Font.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>

#include <string>
#include <vector>

#include "PlEditColors.h"

class WinampSkin;

class SkinListView : public BView
{
public:
	// frame in the parent's pixels; the view is named "skinList".
	SkinListView(BRect frame, WinampSkin* skin, BMessenger target, int scale);
	~SkinListView() override;

	void MessageReceived(BMessage* message) override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void FrameResized(float width, float height) override;

	// The row height, number column and gaps from the plain font at 9·scale points and the
	// number of rows.
	void ComputeMetrics();
	// Draws row index in slot (0 at the top), width pixels wide, with the view's font set.
	void DrawRow(int32 slot, int32 index, float width, const PlEditColors& colors);

	// The main window's two updates. SetRows replaces the rows (nothing selected, nothing
	// current, scrolled to the top); MarkCurrent marks the playing station's row (−1:
	// none) and scrolls it into view.
	void SetRows(const std::vector<std::string>& names);
	void MarkCurrent(int32 index);

	// How many whole rows the view shows (0 without a usable row height).
	int32 VisibleRows() const;
	// Brings the current row, or else the selected one, into view, and redraws.
	void ScrollIntoView();

	WinampSkin* skin;
	int scale;
	BMessenger target;
	std::vector<std::string> rows;
	int32 selected = -1;
	int32 current = -1;
	int32 top = 0;
	int32 rowHeight = 14;
	int32 numberWidth = 20;
	int32 textGap = 3;
	float ascent = 11;
	bigtime_t lastClickTime = 0;

private:
	void _InvalidateScrollBar();

	BFont fFont;
	std::string fFitted; // a cut name and its "…", kept to reuse its storage
};
