/*
 * Lets the user search the service for music and create a station from one of the hits. Each
 * service call runs on its own thread, which touches no view: it fills one BMessage and posts it
 * back, and the window thread then updates the list, status line and buttons. Starting a call
 * disables Search and Add; the results or error handler enables Search again, while a created
 * station is announced to the target and closes the window. Rows and fResults are cleared and
 * filled together, so row i is always fResults[i]. Closing the window does not stop a worker, so
 * the PandoraAPI object must outlive any call under way.
 */
#include "StationSearchWindow.h"

#include <Button.h>
#include <ListView.h>
#include <Message.h>
#include <OS.h>
#include <ScrollView.h>
#include <StringItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

#include <functional>
#include <string>

#include "JsonEscapes.h"
#include "PandoraAPI.h"

namespace {

// In a results message, name, token and artist are parallel arrays: index i of each describes the
// same hit. A creation message uses name and token once.
constexpr const char* kFieldName = "name";
constexpr const char* kFieldToken = "token";
constexpr const char* kFieldArtist = "artist";
constexpr const char* kFieldError = "e";
// Counted in bytes, not characters: 128 bytes hold 64 letters that take two bytes each in UTF-8.
constexpr int32 kMaxQueryBytes = 128;

// Posts a worker's one result unless the window is already gone. The messenger fails
// cleanly for a window deleted between the check and the send.
void PostResult(const BMessenger& window, const std::shared_ptr<std::atomic<bool>>& alive,
                BMessage* message)
{
	if (alive->load())
		window.SendMessage(message);
}

// Thread entry. It owns the job once the thread runs, and deleting the job releases the captured
// copies, including this worker's share of the alive flag.
status_t RunJob(void* data)
{
	std::function<void()>* job = static_cast<std::function<void()>*>(data);
	(*job)();
	delete job;
	return B_OK;
}

// Runs `call` on a detached thread of its own, through runCall when there is one, and posts
// the message it fills. A runner may run the call twice (after renewing the session), so
// each run starts from an empty message. When no thread can be had, the window hears of a
// failure without a text.
void StartWorker(const char* name, const StationSearchWindow::CallRunner& runCall,
                 std::function<void(BMessage& result)> call, const BMessenger& window,
                 const std::shared_ptr<std::atomic<bool>>& alive)
{
	// Everything is captured by value, since StartWorker returns long before the job is done. The
	// shared flag in particular must stay readable after the window that made it is gone.
	auto* data = new std::function<void()>([runCall, call = std::move(call), window, alive] {
		BMessage result;
		// Refers to result on this thread's stack, so a runner must be done with the call by the
		// time it returns.
		auto run = [&] {
			// If a first run failed and left an error text, a second run that succeeds would
			// otherwise post its hits together with the stale error.
			result = BMessage();
			call(result);
		};
		if (runCall)
			runCall(run);
		else
			run();
		PostResult(window, alive, &result);
	});
	thread_id thread = spawn_thread(RunJob, name, B_NORMAL_PRIORITY, data);
	// spawn_thread leaves the thread suspended, so until resume_thread succeeds nobody else owns
	// the job and it is deleted here. The bare kMsgError ends up as "Error: unknown" and turns
	// Search back on.
	if (thread < 0 || resume_thread(thread) != B_OK) {
		delete data;
		window.SendMessage(StationSearchWindow::kMsgError);
	}
}

// The search worker's call: the hits, or the error.
void SearchJob(PandoraAPI* api, const std::string& text, BMessage& result)
{
	// The callback writes to result by reference, so this relies on SearchMusic calling it before
	// returning. CreateJob relies on the same of CreateStation.
	api->SearchMusic(
	    text, [&](bool ok, const std::vector<SearchResult>& results, const std::string& error) {
		    if (!ok) {
			    result.what = StationSearchWindow::kMsgError;
			    result.AddString(kFieldError, error.c_str());
			    return;
		    }
		    result.what = StationSearchWindow::kMsgResults;
		    for (const SearchResult& hit : results) {
			    // All three fields are added for every hit, even when a string is empty, or the
			    // arrays would fall out of step and _ShowResults would pair the wrong values.
			    result.AddString(kFieldName, hit.name.c_str());
			    result.AddString(kFieldToken, hit.musicToken.c_str());
			    result.AddBool(kFieldArtist, hit.isArtist);
		    }
	    });
}

// The creation worker's call: the new station, or the error.
void CreateJob(PandoraAPI* api, const std::string& musicToken, BMessage& result)
{
	api->CreateStation(musicToken,
	                   [&](bool ok, const PandoraStation& station, const std::string& error) {
		                   if (!ok) {
			                   result.what = StationSearchWindow::kMsgError;
			                   result.AddString(kFieldError, error.c_str());
			                   return;
		                   }
		                   result.what = StationSearchWindow::kMsgCreated;
		                   result.AddString(kFieldToken, station.stationToken.c_str());
		                   result.AddString(kFieldName, station.stationName.c_str());
	                   });
}

} // namespace

// The layout must be built before the focus and default button are set, as it creates the views
// they refer to.
StationSearchWindow::StationSearchWindow(BMessenger target, PandoraAPI* api, CallRunner runCall)
    : BWindow(BRect(0, 0, 419, 299), "Add Station", B_FLOATING_WINDOW_LOOK,
              B_FLOATING_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_AUTO_UPDATE_SIZE_LIMITS | B_CLOSE_ON_ESCAPE),
      fTarget(target), fApi(api), fRunCall(std::move(runCall)),
      fAlive(std::make_shared<std::atomic<bool>>(true)), fQuery(nullptr), fSearchButton(nullptr),
      fAddButton(nullptr), fCancelButton(nullptr), fResultList(nullptr), fStatusLine(nullptr)
{
	_BuildLayout();
	fQuery->MakeFocus(true);
	SetDefaultButton(fSearchButton);
	CenterOnScreen();
}

StationSearchWindow::~StationSearchWindow()
{
	// Cleared first, so a worker that finishes from here on drops its result.
	fAlive->store(false);
	// The list does not own its rows.
	_EmptyList();
}

void StationSearchWindow::_BuildLayout()
{
	BView* root = new BView(Bounds(), "root", B_FOLLOW_ALL, B_WILL_DRAW);
	root->SetViewUIColor(B_PANEL_BACKGROUND_COLOR);
	AddChild(root);

	fQuery = new BTextControl(BRect(10, 12, 300, 32), "q", NULL, "", new BMessage(kMsgSearch),
	                          B_FOLLOW_LEFT_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fQuery->SetDivider(0);
	// Typing alone sends nothing.
	fQuery->SetModificationMessage(NULL);
	fQuery->TextView()->SetMaxBytes(kMaxQueryBytes);
	root->AddChild(fQuery);

	fSearchButton =
	    new BButton(BRect(308, 10, 408, 34), "search", "Search", new BMessage(kMsgSearch));
	root->AddChild(fSearchButton);

	BView* separator = new BView(BRect(0, 42, 419, 43), "sep1", B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW);
	separator->SetViewUIColor(B_SHADOW_COLOR);
	root->AddChild(separator);

	fResultList = new BListView(BRect(10, 50, 398, 218), "results", B_SINGLE_SELECTION_LIST,
	                            B_FOLLOW_LEFT_TOP, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
	// Each change of selection comes back as kMsgSelection, which is what keeps the Add button in
	// step with the list.
	fResultList->SetSelectionMessage(new BMessage(kMsgSelection));
	BScrollView* scroll =
	    new BScrollView("rsv", fResultList, B_FOLLOW_LEFT_TOP, 0, false, true, B_FANCY_BORDER);
	scroll->MoveTo(10, 50);
	scroll->ResizeTo(399, 169);
	root->AddChild(scroll);

	fStatusLine =
	    new BStringView(BRect(10, 228, 409, 244), "status", "Type a name and press Search.");
	root->AddChild(fStatusLine);

	separator = new BView(BRect(0, 248, 419, 249), "sep2", B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW);
	separator->SetViewUIColor(B_SHADOW_COLOR);
	root->AddChild(separator);

	// Disabled until a row is selected; there is nothing to add before that.
	fAddButton = new BButton(BRect(10, 256, 140, 280), "add", "Add Station", new BMessage(kMsgAdd));
	fAddButton->SetEnabled(false);
	root->AddChild(fAddButton);

	// Takes the same path as closing the window by its tab or with Escape.
	fCancelButton =
	    new BButton(BRect(310, 256, 408, 280), "cancel", "Cancel", new BMessage(B_QUIT_REQUESTED));
	root->AddChild(fCancelButton);
}

void StationSearchWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Enter on a chosen result adds it. The default button would search again and throw
	// the choice away.
	const char* bytes = nullptr;
	// Tests the window's focus rather than handler, because Enter is directed to the default
	// button whichever view has the focus. While Add is disabled, the key goes on to its usual
	// handling.
	if (message->what == B_KEY_DOWN && CurrentFocus() == fResultList && fAddButton->IsEnabled() &&
	    message->FindString("bytes", &bytes) == B_OK && bytes[0] == B_ENTER && bytes[1] == '\0') {
		PostMessage(kMsgAdd);
		return;
	}
	BWindow::DispatchMessage(message, handler);
}

void StationSearchWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgSearch:
		_Search();
		break;
	case kMsgSelection:
		_UpdateAddButton();
		break;
	case kMsgAdd:
		_Create();
		break;
	case kMsgResults:
		_ShowResults(message);
		break;
	case kMsgError:
		_ShowError(message);
		break;
	case kMsgCreated:
		_Created(message);
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

// Closing is allowed even while a worker runs. A creation already under way still runs to its end,
// but is no longer announced to the target.
bool StationSearchWindow::QuitRequested()
{
	return true;
}

void StationSearchWindow::_Search()
{
	std::string text = fQuery->Text();
	if (text.empty())
		return;

	fSearchButton->SetEnabled(false);
	fAddButton->SetEnabled(false);
	// Rows and results go together, so no row is left pointing at a hit that has been dropped.
	_EmptyList();
	fResults.clear();
	fStatusLine->SetText("Searching…");

	// Copied to a local so the lambda captures the pointer and not this, which may be deleted
	// while the worker runs.
	PandoraAPI* api = fApi;
	StartWorker(
	    "search worker", fRunCall, [api, text](BMessage& result) { SearchJob(api, text, result); },
	    BMessenger(this), fAlive);
}

void StationSearchWindow::_ShowResults(BMessage* message)
{
	fResults.clear();
	_EmptyList();

	// Reads index by index until one of the three fields is missing: with two hits, i = 2 finds
	// nothing and ends the loop.
	for (int32 i = 0;; i++) {
		const char* name;
		const char* token;
		bool isArtist;
		if (message->FindString(kFieldName, i, &name) != B_OK ||
		    message->FindString(kFieldToken, i, &token) != B_OK ||
		    message->FindBool(kFieldArtist, i, &isArtist) != B_OK)
			break;
		// Copies the strings, which belong to the message. The name is stored as received; only
		// the row's text is decoded.
		fResults.push_back(SearchResult{name, token, isArtist});
		std::string row = (isArtist ? "Artist: " : "Song: ") + DecodeJsonEscapes(name);
		fResultList->AddItem(new BStringItem(row.c_str()));
	}

	if (fResults.empty()) {
		fStatusLine->SetText("No results found.");
	} else {
		std::string status =
		    std::to_string(fResults.size()) + " result(s). Select one and press Add Station.";
		fStatusLine->SetText(status.c_str());
	}
	fSearchButton->SetEnabled(true);
	// The new rows start unselected, so Add stays off until one is chosen.
	_UpdateAddButton();
}

// Serves failed searches and failed creations alike. After a failed creation the rows and the
// selection are still there, so Add comes back on for another try; after a failed search the list
// is empty and Add stays off.
void StationSearchWindow::_ShowError(BMessage* message)
{
	const char* error;
	if (message->FindString(kFieldError, &error) != B_OK)
		error = "unknown";
	std::string status = "Error: " + DecodeJsonEscapes(error);
	fStatusLine->SetText(status.c_str());
	fSearchButton->SetEnabled(true);
	_UpdateAddButton();
}

void StationSearchWindow::_Create()
{
	int32 selected = fResultList->CurrentSelection();
	// CurrentSelection gives -1 when no row is selected; the upper bound keeps the index inside
	// fResults.
	if (selected < 0 || selected >= (int32)fResults.size())
		return;

	std::string token = fResults[selected].musicToken;
	fAddButton->SetEnabled(false);
	fSearchButton->SetEnabled(false);
	fStatusLine->SetText("Creating station…");

	PandoraAPI* api = fApi;
	// The service's own name for the new station is the one reported, not the hit's.
	StartWorker(
	    "station creator", fRunCall,
	    [api, token](BMessage& result) { CreateJob(api, token, result); }, BMessenger(this),
	    fAlive);
}

void StationSearchWindow::_Created(BMessage* message)
{
	const char* token;
	const char* name;
	// A missing field is announced as an empty string, so the target always finds both fields.
	if (message->FindString(kFieldToken, &token) != B_OK)
		token = "";
	if (message->FindString(kFieldName, &name) != B_OK)
		name = "";

	BMessage announce(kMsgStationCreated);
	announce.AddString(kFieldToken, token);
	announce.AddString(kFieldName, name);
	fTarget.SendMessage(&announce);
	// Posted rather than quitting on the spot, so this handler finishes before the window closes.
	// The buttons stay disabled until then.
	PostMessage(B_QUIT_REQUESTED);
}

void StationSearchWindow::_EmptyList()
{
	// MakeEmpty forgets the items without deleting them, so their pointers are gathered first.
	// They are deleted only afterwards, when the list no longer refers to them.
	std::vector<BListItem*> rows;
	for (int32 i = 0; i < fResultList->CountItems(); i++)
		rows.push_back(fResultList->ItemAt(i));
	fResultList->MakeEmpty();
	for (BListItem* row : rows)
		delete row;
}

void StationSearchWindow::_UpdateAddButton()
{
	// Goes by the list's present selection rather than by the message that led here, so it is
	// right after a click, new results or an error.
	fAddButton->SetEnabled(fResultList->CurrentSelection() >= 0);
}
