#pragma once

// The player panel of the main window: "My Stations" with the station list and "+ Add
// Station" on the left; the now-playing area, progress, time, the transport buttons,
// "Sign Out" and the volume slider on the right; the status line below. Its controls post
// their messages to the window; the window feeds the panel what it shows (the track, the
// clock, the playing state, the stations, the status) on its own thread, under its lock.
// A child of the window, which owns it; the panel owns its views and the list's items.

#include <functional>
#include <string>
#include <vector>

#include <View.h>

#include "PandoraStation.h"
#include "TrackInfo.h"

class BBitmap;
class BButton;
class BListView;
class BSlider;
class BStringView;
class NowPlayingView;

class PlayerView : public BView
{
public:
	PlayerView(BRect frame);
	~PlayerView() override;

	// The list's rows, "⚡ " before a shuffle station's name (the skinned playlist shows them
	// too). Names and track texts are shown with their JSON escapes decoded.
	static std::vector<std::string> RowTexts(const std::vector<PandoraStation>& stations);
	// Fills the list, with row `current` selected (-1 for none), sending no selection.
	void SetStations(const std::vector<PandoraStation>& stations, int32 current = -1);
	void ClearStations();
	// The selected row, -1 when none.
	int32 SelectedStation() const;
	// Selects row (chosen elsewhere: the skinned list) without sending the selection.
	void MarkStation(int32 row);

	// The track's texts and rating; the clock at "0:00 / …". The cover stays until SetArt.
	void ShowTrack(const TrackInfo& track);
	// No cover, no texts, no rating.
	void ClearTrack();
	// Takes ownership of `bitmap` (may be null).
	void SetArt(BBitmap* bitmap);
	void ShowRating(int32 rating);

	// The progress bar and the time label at `elapsed` of `length` seconds (length > 0).
	void ShowClock(int32 elapsed, int32 length);
	// The progress bar at 0 and the time label at "--:-- / --:--".
	void ResetClock();
	// The play/pause button's label: "⏸  Pause" while playing, else "▶  Play".
	void ShowPlaying(bool playing);

	void SetStatus(const char* text);
	const char* Status() const;

	int32 Volume() const;
	void SetVolume(int32 volume);

	// Skin mode hides the now-playing area, progress, time, the five transport buttons
	// and the volume slider, and shows them again when it ends.
	void ShowPlaybackControls(bool shown);

private:
	// Runs change with the station list sending no selection message.
	void _Quietly(const std::function<void()>& change);

	BListView* fStationList;
	NowPlayingView* fNowPlaying;
	BSlider* fProgress;
	BStringView* fTimeLabel;
	BButton* fPlayPause;
	BSlider* fVolume;
	BStringView* fStatus;
	std::vector<BView*> fPlaybackControls;
	bool fPlaybackControlsShown = true;
};
