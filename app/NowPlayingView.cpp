#include "NowPlayingView.h"

#include <Bitmap.h>
#include <Font.h>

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
	float x = h + 14;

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
	DrawString(title.empty() ? "No track loaded" : title.c_str(), BPoint(x, 16));

	BFont small(be_plain_font);
	small.SetSize(12);
	SetFont(&small);
	SetHighColor(130, 130, 150);
	DrawString(artist.c_str(), BPoint(x, 36));
	DrawString(album.c_str(), BPoint(x, 54));

	if (rating == 1) {
		SetHighColor(50, 190, 80);
		DrawString("▲ Liked", BPoint(x, 74));
	} else if (rating == -1) {
		SetHighColor(210, 60, 60);
		DrawString("▼ Banned", BPoint(x, 74));
	}
}
