/*
 * Paints one track from the view's fields: the cover, or a note in its place, at the left and the
 * text rows beside it. Draw reads the fields afresh and changes none of them. SetArt and Clear
 * only store new values, so a repaint has to be asked for separately.
 */
#include "NowPlayingView.h"

#include <Bitmap.h>
#include <Font.h>

namespace {

// Draws `text` from `at` on; a text wider than `room` ends in "…" within it, cut between
// characters, rather than running off the view.
void DrawFitted(BView* view, const std::string& text, BPoint at, float room)
{
	if (view->StringWidth(text.c_str()) <= room) {
		view->DrawString(text.c_str(), at);
		return;
	}
	std::string shown = text;
	// Ends at the latest with an empty string; the "…" is then drawn even if it is wider than
	// `room`.
	while (!shown.empty() && view->StringWidth((shown + "…").c_str()) > room) {
		size_t cut = shown.size() - 1;
		// UTF-8 continuation bytes are 10xxxxxx; stepping back to the lead byte drops "é" (C3 A9)
		// whole.
		while (cut > 0 && (uint8(shown[cut]) & 0xC0) == 0x80)
			cut--;
		shown.erase(cut);
	}
	view->DrawString((shown + "…").c_str(), at);
}

} // namespace

NowPlayingView::NowPlayingView(BRect frame)
    : BView(frame, "np", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW)
{
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
}

NowPlayingView::~NowPlayingView()
{
	delete art;
}

void NowPlayingView::SetArt(BBitmap* bitmap)
{
	// Setting the bitmap already held must not free it.
	if (bitmap != art)
		delete art;
	art = bitmap;
}

void NowPlayingView::Clear()
{
	SetArt(nullptr);
	title.clear();
	artist.clear();
	album.clear();
	rating = 0;
}

void NowPlayingView::Draw(BRect)
{
	BRect bounds = Bounds();
	float h = bounds.bottom - bounds.top;
	// With bounds 300 by 80, the square spans 0 to 79, x is 94 and room is 202.
	float x = h + 14;
	// The texts keep a small margin from the right edge.
	float room = bounds.right - 4 - x;

	BRect square(0, 0, h - 1, h - 1);
	if (art != nullptr) {
		DrawBitmap(art, art->Bounds(), square, B_FILTER_BITMAP_BILINEAR);
	} else {
		BRect inset = square;
		inset.InsetBy(2, 2);
		SetHighColor(55, 55, 75);
		FillRoundRect(inset, 8, 8);
		BFont note(be_plain_font);
		note.SetSize(30);
		SetFont(&note);
		SetHighColor(160, 160, 200);
		DrawString("♪", BPoint(h / 2 - 10, h / 2 + 10));
	}

	BFont titleFont(be_plain_font);
	titleFont.SetFace(B_BOLD_FACE);
	titleFont.SetSize(14);
	SetFont(&titleFont);
	SetHighUIColor(B_PANEL_TEXT_COLOR);
	DrawFitted(this, title.empty() ? "No track loaded" : title, BPoint(x, 16), room);

	BFont small(be_plain_font);
	small.SetSize(12);
	SetFont(&small);
	SetHighColor(130, 130, 150);
	DrawFitted(this, artist, BPoint(x, 36), room);
	DrawFitted(this, album, BPoint(x, 54), room);

	// Drawn in the 12-point font still set from the rows above.
	if (rating == 1) {
		SetHighColor(50, 190, 80);
		DrawString("▲ Liked", BPoint(x, 74));
	} else if (rating == -1) {
		SetHighColor(210, 60, 60);
		DrawString("▼ Banned", BPoint(x, 74));
	}
}
