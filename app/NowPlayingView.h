#pragma once

// The now-playing area of the player panel: the cover-art square and the track's title,
// artist, album and rating. The main window sets the fields directly on its own thread and
// then invalidates the view. Owns `art` (deleted when replaced through SetArt and in the
// destructor).

#include <string>

#include <View.h>

class BBitmap;

class NowPlayingView : public BView
{
public:
	NowPlayingView(BRect frame);
	~NowPlayingView() override;

	void Draw(BRect updateRect) override;

	// Takes ownership of `bitmap` (may be null) and deletes the one held before.
	void SetArt(BBitmap* bitmap);
	// No art, the three texts empty, rating 0.
	void Clear();

	BBitmap* art = nullptr;
	std::string title;
	std::string artist;
	std::string album;
	int32 rating = 0; // 1 liked, -1 banned, else none
};
