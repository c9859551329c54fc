/*
 * Lays out the player panel at fixed coordinates and passes data between the window and the child
 * views. Outward, buttons, volume slider and station list each carry a message code for the window
 * to handle. Inward, the window calls the Show and Set methods, which write straight into the
 * child views; the now-playing fields are plain data, so each change to them is followed by
 * Invalidate. Rows keep the order of the stations given, so a row number doubles as an index into
 * that vector. Changes to the list made from code go through _Quietly, so they are not mistaken
 * for a choice by the user.
 */
#include "PlayerView.h"

#include <cstdio>
#include <functional>

#include <Box.h>
#include <Button.h>
#include <Font.h>
#include <ListView.h>
#include <ScrollView.h>
#include <Slider.h>
#include <StringItem.h>
#include <StringView.h>

#include "JsonEscapes.h"
#include "MessageCodes.h"
#include "NowPlayingView.h"

namespace {

// Shared by the constructor and ResetClock, so a fresh panel and a reset one read alike.
const char* kIdleTime = "--:-- / --:--";

} // namespace

PlayerView::PlayerView(BRect frame) : BView(frame, "player", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
{
	SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	const float W = frame.Width();

	BBox* box = new BBox(BRect(0, 0, 224, 192), "sb", B_FOLLOW_LEFT_TOP,
	                     B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
	box->SetLabel("My Stations");
	AddChild(box);

	fStationList =
	    new BListView(BRect(6, 18, 206, 156), "sl", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
	// The list takes ownership of this message; _Quietly has to copy it before taking it away.
	fStationList->SetSelectionMessage(new BMessage(kMsgStationChosen));
	box->AddChild(
	    new BScrollView("ss", fStationList, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER));
	box->AddChild(new BButton(BRect(6, 162, 212, 182), "addst", "+ Add Station",
	                          new BMessage(kMsgAddStation), B_FOLLOW_LEFT_TOP));

	BView* right =
	    new BView(BRect(228, 0, W, 192), "rp", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	right->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	AddChild(right);
	// The right column has its own coordinates, starting at 0: a frame 760 wide gives R = 532. The
	// transport buttons end at 424 and Sign Out begins at R - 88, here 444, so the two stay apart
	// only while R is above 512.
	const float R = W - 228;

	fNowPlaying = new NowPlayingView(BRect(0, 4, R, 88));
	right->AddChild(fNowPlaying);

	// A display only: it has no message and is disabled, so the user cannot drag it. The range of
	// 1000 steps is the scale ShowClock computes with.
	fProgress = new BSlider(BRect(0, 98, R - 84, 112), "pg", nullptr, nullptr, 0, 1000,
	                        B_BLOCK_THUMB, B_FOLLOW_LEFT_TOP);
	fProgress->SetEnabled(false);
	right->AddChild(fProgress);
	fTimeLabel = new BStringView(BRect(R - 80, 98, R, 112), "tl", kIdleTime, B_FOLLOW_LEFT_TOP);
	right->AddChild(fTimeLabel);

	const uint32 buttonFlags = B_WILL_DRAW | B_NAVIGABLE | B_FULL_UPDATE_ON_RESIZE;
	// Adds the button to the right column and returns it, so the calls below can create and
	// collect buttons in one expression.
	auto addButton = [&](BRect buttonFrame, const char* name, const char* label, uint32 what) {
		BButton* button = new BButton(buttonFrame, name, label, new BMessage(what),
		                              B_FOLLOW_LEFT_TOP, buttonFlags);
		right->AddChild(button);
		return button;
	};
	fPlayPause = addButton(BRect(0, 120, 80, 146), "", "▶  Play", kMsgPlayPause);
	// The views that ShowPlaybackControls hides and shows. These pointers do not own anything; the
	// view tree does. Sign Out and the "Volume:" caption are not in the list and stay visible.
	fPlaybackControls = {fNowPlaying,
	                     fProgress,
	                     fTimeLabel,
	                     fPlayPause,
	                     addButton(BRect(86, 120, 166, 146), "", "⏭  Next", kMsgNext),
	                     addButton(BRect(172, 120, 252, 146), "", "▲  Like", kMsgThumbsUp),
	                     addButton(BRect(258, 120, 338, 146), "", "▼  Dislike", kMsgThumbsDown),
	                     addButton(BRect(344, 120, 424, 146), "", "😴  Tired", kMsgTired)};
	addButton(BRect(R - 88, 120, R, 146), "so", "Sign Out", kMsgLogout);

	right->AddChild(new BStringView(BRect(0, 154, 58, 170), "vl", "Volume:", B_FOLLOW_LEFT_TOP));
	// With no modification message set, a drag reports the volume when the thumb is released, not
	// along the way.
	fVolume = new BSlider(BRect(60, 154, R, 170), "vol", nullptr, new BMessage(kMsgVolume), 0, 100,
	                      B_BLOCK_THUMB, B_FOLLOW_LEFT_TOP);
	fVolume->SetValue(80);
	right->AddChild(fVolume);
	fPlaybackControls.push_back(fVolume);

	fStatus = new BStringView(BRect(0, 196, W, 212), "sb", "Ready", B_FOLLOW_LEFT_TOP);
	fStatus->SetFont(be_fixed_font);
	AddChild(fStatus);
}

// This body runs before BView's destructor deletes the children, so the list is still there to be
// emptied.
PlayerView::~PlayerView()
{
	// The list does not own its items.
	ClearStations();
}

std::vector<std::string> PlayerView::RowTexts(const std::vector<PandoraStation>& stations)
{
	std::vector<std::string> texts;
	texts.reserve(stations.size());
	for (const PandoraStation& station : stations)
		texts.push_back(DecodeJsonEscapes(station.isQuickMix ? "⚡ " + station.stationName
		                                                     : station.stationName));
	return texts;
}

void PlayerView::SetStations(const std::vector<PandoraStation>& stations, int32 current)
{
	// The old row deselected and the current one selected again are not the user's choice:
	// the list tells nobody meanwhile.
	_Quietly([&] {
		ClearStations();
		for (const std::string& text : RowTexts(stations))
			fStationList->AddItem(new BStringItem(text.c_str()));
		// A negative row leaves the new list with nothing selected.
		if (current >= 0)
			fStationList->Select(current);
	});
}

void PlayerView::MarkStation(int32 row)
{
	_Quietly([&] { fStationList->Select(row); });
}

// SetSelectionMessage deletes the message it replaces, hence the copy made first. The change runs
// before this returns, so callers may capture their locals by reference.
void PlayerView::_Quietly(const std::function<void()>& change)
{
	BMessage* message = fStationList->SelectionMessage();
	BMessage* kept = message != nullptr ? new BMessage(*message) : nullptr;
	fStationList->SetSelectionMessage(nullptr);
	change();
	fStationList->SetSelectionMessage(kept);
}

void PlayerView::ClearStations()
{
	// Going from the last row down, a removal never shifts the rows still to be visited. This does
	// not mute the list itself; SetStations wraps it in _Quietly.
	for (int32 i = fStationList->CountItems() - 1; i >= 0; i--)
		delete fStationList->RemoveItem(i);
}

int32 PlayerView::SelectedStation() const
{
	return fStationList->CurrentSelection();
}

void PlayerView::ShowTrack(const TrackInfo& track)
{
	fProgress->SetValue(0);
	fTimeLabel->SetText("0:00 / …");
	fNowPlaying->title = DecodeJsonEscapes(track.songName);
	fNowPlaying->artist = DecodeJsonEscapes(track.artistName);
	fNowPlaying->album = DecodeJsonEscapes(track.albumName);
	fNowPlaying->rating = track.songRating;
	fNowPlaying->Invalidate();
}

// Leaves the progress bar and time label alone; ResetClock deals with those.
void PlayerView::ClearTrack()
{
	fNowPlaying->Clear();
	fNowPlaying->Invalidate();
}

void PlayerView::SetArt(BBitmap* bitmap)
{
	fNowPlaying->SetArt(bitmap);
	fNowPlaying->Invalidate();
}

void PlayerView::ShowRating(int32 rating)
{
	fNowPlaying->rating = rating;
	fNowPlaying->Invalidate();
}

void PlayerView::ShowClock(int32 elapsed, int32 length)
{
	// For 75 of 240 seconds this gives 312.5, cut to 312, and the label reads "1:15 / 4:00". A
	// length of zero would divide by zero, so callers must have a real length first.
	fProgress->SetValue(int32(double(elapsed) * 1000.0 / double(length)));
	char text[32];
	snprintf(text, sizeof(text), "%d:%02d / %d:%02d", elapsed / 60, elapsed % 60, length / 60,
	         length % 60);
	fTimeLabel->SetText(text);
}

void PlayerView::ResetClock()
{
	fProgress->SetValue(0);
	fTimeLabel->SetText(kIdleTime);
}

void PlayerView::ShowPlaying(bool playing)
{
	fPlayPause->SetLabel(playing ? "⏸  Pause" : "▶  Play");
}

void PlayerView::SetStatus(const char* text)
{
	fStatus->SetText(text);
}

// The text belongs to the label: copy it if it must outlast the next SetStatus.
const char* PlayerView::Status() const
{
	return fStatus->Text();
}

int32 PlayerView::Volume() const
{
	return fVolume->Value();
}

void PlayerView::SetVolume(int32 volume)
{
	// Setting the value from code sends no kMsgVolume; the caller applies the volume itself.
	fVolume->SetValue(volume);
}

void PlayerView::ShowPlaybackControls(bool shown)
{
	// Show and Hide nest: only a change of state may call them.
	if (shown == fPlaybackControlsShown)
		return;
	// Starts true, matching views that are visible when built, so each view is hidden at most once
	// by this method and one Show brings it back.
	fPlaybackControlsShown = shown;
	for (BView* view : fPlaybackControls) {
		if (shown)
			view->Show();
		else
			view->Hide();
	}
}
