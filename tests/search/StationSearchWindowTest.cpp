#include "ScratchDir.h"

#include "StationSearchWindow.h"

#include <Button.h>
#include <ListView.h>
#include <Looper.h>
#include <Message.h>
#include <Screen.h>
#include <StringItem.h>
#include <StringView.h>
#include <TextControl.h>

#include "DevService.h"
#include "NetConnection.h"
#include "PandoraAPI.h"
#include "WindowTesting.h"
#include "host/DisplayHeadless.h"
#include "interface/WindowPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace wf::testing;

namespace {

const char* const kTitle = "Add Station";
// Window coordinates of the button centres, matching the frames checked in
// OpensCentredWithItsLayout: (308 + 408) / 2 = 358 and (10 + 34) / 2 = 22 for Search. If the
// layout moves, these must move with it.
const BPoint kSearchButton(358, 22);
const BPoint kAddButton(75, 268);
const BPoint kCancelButton(359, 268);

// Stands in for the main window: keeps every message it is sent.
class MainWindowStandIn : public BLooper
{
public:
	MainWindowStandIn() : BLooper("main window") {}

	// Runs on the looper's own thread while the test reads from another, hence the lock. The
	// message is copied because the looper disposes of the original after this returns.
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// Returns false if fewer than `count` messages have come within 30 seconds. The condition is
	// tested before waiting, so messages that arrived earlier count as well. The total covers the
	// whole test, since nothing clears the list.
	bool WaitForCount(size_t count)
	{
		std::unique_lock<std::mutex> hold(fLock);
		return fChanged.wait_for(hold, std::chrono::seconds(30),
		                         [&] { return fMessages.size() >= count; });
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fMessages;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
};

// The window's workers still running, by the names they run under.
int32 CountWorkers()
{
	// Linux lists each thread of the process as a directory here, with its name in `comm`. The
	// kernel keeps 15 characters of a name; "station creator" is exactly that long, and a longer
	// one would be cut and never match.
	int32 count = 0;
	DIR* tasks = opendir("/proc/self/task");
	// -1 differs from zero, so WaitForWorkersToEnd keeps waiting and finally fails instead of
	// taking an unreadable list for "no workers".
	if (tasks == nullptr)
		return -1;
	while (dirent* entry = readdir(tasks)) {
		// A thread may end between the listing and this read. The file then cannot be opened,
		// `name` stays empty and the thread is not counted.
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string name;
		std::getline(comm, name);
		if (name == "search worker" || name == "station creator")
			count++;
	}
	closedir(tasks);
	return count;
}

bool WaitForWorkersToEnd()
{
	// The workers are detached and cannot be joined, so their number is polled every 5
	// milliseconds for up to 30 seconds.
	auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (CountWorkers() != 0) {
		if (std::chrono::steady_clock::now() > limit)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// What the window shows, read under its lock.
struct Shown
{
	// Plain copies, so that a test can go on comparing after the lock is released or the window
	// has closed.
	std::string status;
	std::vector<std::string> rows;
	// -1 stands for no selected row.
	int32 selection = -1;
	bool searchEnabled = false;
	bool addEnabled = false;
};

// One development service for the suite, signed in once. Workers are detached and may
// still be inside a call when a test ends, so the clients live until the process ends.
class StationSearchWindowTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// Another suite in the same process may have set up the display already, and that one is
		// then used.
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
		// Removed at exit: workers may still be using the files until then.
		static wftest::ScratchDir scratch("search-home");
		std::string home = scratch.Path();
		std::string dir = home;
		// mkdir creates only the last part of a path, so the three levels are made one after the
		// other.
		for (const char* part : {"/config", "/settings", "/Wrenfold"}) {
			dir += part;
			mkdir(dir.c_str(), 0700);
		}
		// Set before any client exists. SSL_CERT_FILE names the same file as caPemPath below, so
		// the clients check the service's certificate against the authority the service uses.
		setenv("HOME", home.c_str(), 1);
		setenv("SSL_CERT_FILE", (home + "/ca.pem").c_str(), 1);
		NetConnection::SetDefaultTimeouts(5000, 20000);

		devservice::Options options;
		options.caPemPath = home + "/ca.pem";
		sService = new devservice::DevService(options);
		ASSERT_TRUE(sService->Start());
		ASSERT_TRUE(sService->WriteProfile(home + "/config/settings/Wrenfold/partner"));
		sApi = Keep(new PandoraAPI());
		bool signedIn = false;
		// `signedIn` is a local captured by reference and is read on the next statement, so this
		// relies on Login calling back before it returns.
		sApi->Login("demo@wrenfold.test", "demo",
		            [&](bool ok, const std::string&) { signedIn = ok; });
		ASSERT_TRUE(signedIn);
		// Never logs in; FailedSearchShowsTheError uses it to get an error without a request.
		sSignedOut = Keep(new PandoraAPI());
	}

	// Never deleted: a worker may still be using it.
	static PandoraAPI* Keep(PandoraAPI* api)
	{
		// The vector itself is never destroyed either, so the clients stay reachable until the
		// process ends and no exit-time destructor touches them.
		static std::vector<PandoraAPI*>* kept = new std::vector<PandoraAPI*>();
		kept->push_back(api);
		return api;
	}

	static void TearDownTestSuite()
	{
		// Releases stalled replies; their workers then fail and find their windows gone.
		delete sService;
		sService = nullptr;
	}

	void SetUp() override
	{
		// The service outlives single tests, so faults and logged requests left from the previous
		// one would upset the counts of this one.
		sService->ClearFaults();
		sService->ClearRequests();
		// Run starts the looper's thread. From then on the looper frees itself when it quits,
		// which is why there is no delete here or in TearDown.
		fMain = new MainWindowStandIn();
		fMain->Run();
	}

	void TearDown() override
	{
		// The window may have closed itself, leaving fWindow pointing at nothing. LockTarget
		// succeeds only while the window exists, and Quit needs that lock.
		if (fWindow != nullptr && fWindowMessenger.LockTarget())
			fWindow->Quit();
		if (fWindow != nullptr) {
			EXPECT_TRUE(WaitUntilGone(fWindow));
		}
		// Waits before the main window goes, and before the next test clears the request log, so a
		// late worker can reach neither.
		EXPECT_TRUE(WaitForWorkersToEnd());
		if (fMain->Lock())
			fMain->Quit();
	}

	void Open(PandoraAPI* api = sApi, StationSearchWindow::CallRunner runCall = {})
	{
		fWindow = new StationSearchWindow(BMessenger(fMain), api, std::move(runCall));
		// Taken before Show, after which the window runs on its own thread. In tests that open
		// several windows, the previous one must be gone first, as both members are overwritten
		// here.
		fWindowMessenger = BMessenger(fWindow);
		fWindow->Show();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	template <typename T> T* View(const char* name)
	{
		// Gives null for an unknown name or another type. Callers use the result directly and hold
		// the window's lock while they do.
		return dynamic_cast<T*>(FindView(fWindow, name));
	}

	Shown Read()
	{
		Shown shown;
		EXPECT_TRUE(fWindow->Lock());
		shown.status = View<BStringView>("status")->Text();
		BListView* list = View<BListView>("results");
		for (int32 i = 0; i < list->CountItems(); i++)
			shown.rows.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
		shown.selection = list->CurrentSelection();
		shown.searchEnabled = View<BButton>("search")->IsEnabled();
		shown.addEnabled = View<BButton>("add")->IsEnabled();
		fWindow->Unlock();
		return shown;
	}

	// Waits until the status line leaves `from`; the workers answer on their own time.
	Shown WaitForStatusOtherThan(const std::string& from)
	{
		// `from` must already be showing when this is called, or the first reading returns at once
		// with an older text; the key and click helpers make sure of that by waiting for the
		// window. After 30 seconds the last reading is returned unchanged, so the caller's
		// comparison fails and prints it.
		auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		Shown shown = Read();
		while (shown.status == from && std::chrono::steady_clock::now() < limit) {
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			WaitUntilIdle(fWindow);
			shown = Read();
		}
		return shown;
	}

	// A control posts its message while it handles the input, so the window has it
	// handled only after one more round.
	void Press(BPoint where)
	{
		// The first wait, inside the click, covers the input itself; the second covers the message
		// that the button posts to the window.
		Click(fWindow, where);
		WaitUntilIdle(fWindow);
	}

	void PressKey(char key)
	{
		KeyPress(fWindow, key);
		WaitUntilIdle(fWindow);
	}

	// Input that closes the window: the testing hooks would wait for the window to handle
	// a marker it may quit before reaching, so these only inject.
	void PressCancel()
	{
		// The press may still go through the hook because the window stays open for it. The
		// release is what sets the button off, so it is injected without waiting.
		MouseDown(fWindow, kCancelButton);
		Headless()->InjectMouse(wf::WindowPort::IdOf(fWindow), wf::DisplayInput::kMouseUp,
		                        kCancelButton.x, kCancelButton.y, 0);
	}

	void PressEscape()
	{
		// The key's text form, ended by a zero byte; Escape has to be given both as a code and as
		// characters.
		const char bytes[2] = {B_ESCAPE, '\0'};
		Headless()->InjectKey(wf::WindowPort::IdOf(fWindow), wf::DisplayInput::kKeyDown, B_ESCAPE,
		                      B_ESCAPE, bytes, 0);
	}

	Shown Search(const char* text)
	{
		// The text goes to the view with the focus, which in a newly opened window is the query
		// field. Enter then sets off the default button, Search.
		Type(fWindow, text);
		PressKey(B_ENTER);
		return WaitForStatusOtherThan("Searching…");
	}

	Shown SearchByButton(const char* text)
	{
		Type(fWindow, text);
		Press(kSearchButton);
		return WaitForStatusOtherThan("Searching…");
	}

	void Select(int32 row)
	{
		ASSERT_TRUE(fWindow->Lock());
		View<BListView>("results")->Select(row);
		fWindow->Unlock();
		// The list reports a new selection by message, so without this wait the Add Station button
		// could still show its old state.
		WaitUntilIdle(fWindow);
	}

	std::vector<devservice::LoggedRequest> Requests(const std::string& method)
	{
		// Filters the service's log, oldest first, so an index in the result is the order of the
		// calls. An empty result is how the tests show that nothing was sent.
		std::vector<devservice::LoggedRequest> found;
		for (const devservice::LoggedRequest& request : sService->Requests()) {
			if (request.method == method)
				found.push_back(request);
		}
		return found;
	}

	bool WaitForRequest(const std::string& method)
	{
		auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		// Showing "Searching…" does not prove that the call has left the process; the service's
		// own log does.
		while (Requests(method).empty()) {
			if (std::chrono::steady_clock::now() > limit)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	static devservice::DevService* sService;
	static PandoraAPI* sApi;
	static PandoraAPI* sSignedOut;

	MainWindowStandIn* fMain = nullptr;
	StationSearchWindow* fWindow = nullptr;
	BMessenger fWindowMessenger; // locks the window only while it exists
};

devservice::DevService* StationSearchWindowTest::sService = nullptr;
PandoraAPI* StationSearchWindowTest::sApi = nullptr;
PandoraAPI* StationSearchWindowTest::sSignedOut = nullptr;

TEST_F(StationSearchWindowTest, OpensCentredWithItsLayout)
{
	Open();
	ASSERT_EQ(FindWindow(kTitle), fWindow);
	ASSERT_TRUE(fWindow->Lock());
	BRect frame = fWindow->Frame();
	// A BRect's width is right minus left, so 419 means 420 pixels, and 299 means 300.
	EXPECT_EQ(frame.Width(), 419);
	EXPECT_EQ(frame.Height(), 299);
	BRect screen = BScreen().Frame();
	// Halving 419 gives 209.5, so the centre may be half a pixel off; a difference of 1 is
	// allowed.
	EXPECT_NEAR(frame.left + frame.Width() / 2, screen.left + screen.Width() / 2, 1);
	EXPECT_NEAR(frame.top + frame.Height() / 2, screen.top + screen.Height() / 2, 1);
	EXPECT_EQ(fWindow->Look(), B_FLOATING_WINDOW_LOOK);
	EXPECT_EQ(fWindow->Feel(), B_FLOATING_APP_WINDOW_FEEL);
	EXPECT_EQ(fWindow->Flags(),
	          (uint32)(B_NOT_RESIZABLE | B_AUTO_UPDATE_SIZE_LIMITS | B_CLOSE_ON_ESCAPE));

	struct Expected
	{
		const char* name;
		BRect frame;
	};
	const Expected views[] = {
	    {"root", BRect(0, 0, 419, 299)},       {"q", BRect(10, 12, 300, 32)},
	    {"search", BRect(308, 10, 408, 34)},   {"sep1", BRect(0, 42, 419, 43)},
	    {"rsv", BRect(10, 50, 409, 219)},      {"status", BRect(10, 228, 409, 244)},
	    {"sep2", BRect(0, 248, 419, 249)},     {"add", BRect(10, 256, 140, 280)},
	    {"cancel", BRect(310, 256, 408, 280)},
	};
	for (const Expected& view : views) {
		BView* found = fWindow->FindView(view.name);
		ASSERT_NE(found, nullptr) << view.name;
		EXPECT_EQ(found->Frame(), view.frame) << view.name;
	}
	EXPECT_EQ(fWindow->FindView("sep1")->ViewUIColor(), B_SHADOW_COLOR);
	EXPECT_EQ(fWindow->FindView("root")->ViewUIColor(), B_PANEL_BACKGROUND_COLOR);
	EXPECT_STREQ(View<BButton>("search")->Label(), "Search");
	EXPECT_STREQ(View<BButton>("add")->Label(), "Add Station");
	EXPECT_STREQ(View<BButton>("cancel")->Label(), "Cancel");
	EXPECT_EQ(fWindow->DefaultButton(), View<BButton>("search"));
	BView* focus = fWindow->CurrentFocus();
	BView* query = fWindow->FindView("q");
	// A text control passes the focus on to a text view inside it, so a focused child of "q"
	// counts as the field.
	EXPECT_TRUE(focus != nullptr && (focus == query || focus->Parent() == query));
	fWindow->Unlock();

	Shown shown = Read();
	EXPECT_EQ(shown.status, "Type a name and press Search.");
	EXPECT_TRUE(shown.rows.empty());
	EXPECT_TRUE(shown.searchEnabled);
	EXPECT_FALSE(shown.addEnabled);
}

TEST_F(StationSearchWindowTest, QueryTakesAtMost128Bytes)
{
	Open();
	// Types two bytes more than the field takes; the last two must be dropped, not refuse the
	// whole text.
	Type(fWindow, std::string(130, 'a').c_str());
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(std::string(View<BTextControl>("q")->Text()), std::string(128, 'a'));
	fWindow->Unlock();

	PressKey(B_ENTER);
	EXPECT_EQ(WaitForStatusOtherThan("Searching…").status, "No results found.");
	std::vector<devservice::LoggedRequest> searches = Requests("music.search");
	ASSERT_EQ(searches.size(), 1u);
	// The closing quote right after the 128 letters matters: a longer text in the request would
	// not match.
	EXPECT_NE(searches[0].body.find("\"searchText\":\"" + std::string(128, 'a') + "\""),
	          std::string::npos);
}

TEST_F(StationSearchWindowTest, SearchListsArtistsThenSongs)
{
	// Each case runs in its own window. Together they cover both ways to start a search, a query
	// whose case differs from the listed name, and an empty result.
	struct Case
	{
		const char* text;
		std::vector<std::string> rows;
		const char* status;
		bool byButton; // else Enter in the field
	};
	const Case cases[] = {
	    {"night",
	     {"Artist: The Night Owls", "Song: Midnight Switchback \xe2\x80\x94 The Night Owls"},
	     "2 result(s). Select one and press Add Station.",
	     false},
	    {"LOWLAND",
	     {"Artist: Lowland Brass"},
	     "1 result(s). Select one and press Add Station.",
	     true},
	    {"no such music", {}, "No results found.", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		// All cases share one test, so without this the count of exactly one request below would
		// fail from the second case on.
		sService->ClearRequests();
		Open();
		Shown shown = c.byButton ? SearchByButton(c.text) : Search(c.text);
		EXPECT_EQ(shown.status, c.status);
		EXPECT_EQ(shown.rows, c.rows);
		EXPECT_TRUE(shown.searchEnabled);
		EXPECT_FALSE(shown.addEnabled);
		// Enter goes to the default button only, and a click commits nothing else: one
		// request either way.
		std::vector<devservice::LoggedRequest> searches = Requests("music.search");
		ASSERT_EQ(searches.size(), 1u);
		EXPECT_NE(searches[0].body.find(std::string("\"searchText\":\"") + c.text + "\""),
		          std::string::npos)
		    << searches[0].body;
		// Open replaces fWindow and TearDown closes only the last window, so each case has to
		// close its own.
		RequestClose(fWindow);
		ASSERT_TRUE(WaitUntilGone(fWindow));
	}
}

TEST_F(StationSearchWindowTest, TabVisitsTheFieldButtonsAndList)
{
	Open();
	ASSERT_EQ(Search("night").rows.size(), 2u);
	// A disabled button is left out of keyboard navigation; a selected row enables Add Station, so
	// that Tab can stop there.
	Select(0);
	// From the field on: Search, the list, Add Station, Cancel, and round to the field.
	const char* const order[] = {"search", "results", "add", "cancel", "q"};
	for (const char* name : order) {
		SCOPED_TRACE(name);
		PressKey(B_TAB);
		ASSERT_TRUE(fWindow->Lock());
		BView* focus = fWindow->CurrentFocus();
		BView* expected = fWindow->FindView(name);
		EXPECT_TRUE(focus != nullptr && (focus == expected || focus->Parent() == expected));
		fWindow->Unlock();
	}
}

TEST_F(StationSearchWindowTest, EmptyQueryIsIgnored)
{
	Open();
	// Tries both routes with the field empty. Neither may change the status, disable the button or
	// reach the service.
	Press(kSearchButton);
	PressKey(B_ENTER);
	Shown shown = Read();
	EXPECT_EQ(shown.status, "Type a name and press Search.");
	EXPECT_TRUE(shown.searchEnabled);
	EXPECT_TRUE(Requests("music.search").empty());
}

// Replies as the workers post them, read field by field.
TEST_F(StationSearchWindowTest, RepliesAreReadFieldByField)
{
	struct Case
	{
		const char* name;
		BMessage reply;
		std::vector<std::string> rows;
		const char* status;
	};
	// Name, token and flag are parallel lists, matched by index. Three names and tokens meet two
	// flags here, so index 2 has no flag and the list must end after "Two", even though "Three"
	// has a name and a token.
	BMessage incomplete(StationSearchWindow::kMsgResults);
	for (const char* name : {"One", "Two", "Three"}) {
		incomplete.AddString("name", name);
		incomplete.AddString("token", (std::string("T") + name).c_str());
	}
	incomplete.AddBool("artist", true);
	incomplete.AddBool("artist", false);
	Case cases[] = {
	    {"a hit without its flag ends the list",
	     incomplete,
	     {"Artist: One", "Song: Two"},
	     "2 result(s). Select one and press Add Station."},
	    {"an error without its text",
	     BMessage(StationSearchWindow::kMsgError),
	     {},
	     "Error: unknown"},
	};
	for (Case& c : cases) {
		SCOPED_TRACE(c.name);
		Open();
		// Posted straight to the window in place of a worker's reply, which allows messages that
		// the service itself would not lead to.
		fWindow->PostMessage(&c.reply);
		WaitUntilIdle(fWindow);
		Shown shown = Read();
		EXPECT_EQ(shown.rows, c.rows);
		EXPECT_EQ(shown.status, c.status);
		EXPECT_TRUE(shown.searchEnabled);
		EXPECT_FALSE(shown.addEnabled);
		RequestClose(fWindow);
		ASSERT_TRUE(WaitUntilGone(fWindow));
	}
}

TEST_F(StationSearchWindowTest, AddWithoutASelectionIsIgnored)
{
	Open();
	ASSERT_EQ(Search("night").rows.size(), 2u);
	// With no row selected the button is disabled and cannot send this, so the message is posted
	// directly to show that the handler checks the selection itself.
	fWindow->PostMessage(StationSearchWindow::kMsgAdd);
	WaitUntilIdle(fWindow);
	EXPECT_EQ(Read().status, "2 result(s). Select one and press Add Station.");
	EXPECT_TRUE(Requests("station.createStation").empty());
}

TEST_F(StationSearchWindowTest, FailedSearchShowsTheError)
{
	Open(sSignedOut);
	Type(fWindow, "night");
	Press(kSearchButton);
	Shown shown = WaitForStatusOtherThan("Searching…");
	EXPECT_EQ(shown.status, "Error: Not logged in");
	EXPECT_TRUE(shown.searchEnabled);
	EXPECT_FALSE(shown.addEnabled);
	// The client refuses by itself, so the error shows up without a request reaching the service.
	EXPECT_TRUE(Requests("music.search").empty());
}

TEST_F(StationSearchWindowTest, SelectionEnablesAddStation)
{
	Open();
	ASSERT_EQ(Search("night").rows.size(), 2u);
	Select(1);
	EXPECT_TRUE(Read().addEnabled);
	ASSERT_TRUE(fWindow->Lock());
	View<BListView>("results")->DeselectAll();
	fWindow->Unlock();
	WaitUntilIdle(fWindow);
	EXPECT_FALSE(Read().addEnabled);

	// A double click on a row selects it and creates nothing.
	ASSERT_TRUE(fWindow->Lock());
	BListView* list = View<BListView>("results");
	BRect row = list->ItemFrame(0);
	// ItemFrame is in the list's coordinates while clicks need the window's. The point lies 20 in
	// from the row's left edge and halfway down it.
	BPoint firstRow = WindowPointOf(list, BPoint(row.left + 20, (row.top + row.bottom) / 2));
	fWindow->Unlock();
	// Two presses at the same point form the double click.
	Press(firstRow);
	Press(firstRow);
	Shown shown = Read();
	EXPECT_EQ(shown.selection, 0);
	EXPECT_TRUE(shown.addEnabled);
	EXPECT_TRUE(Requests("station.createStation").empty());
	EXPECT_TRUE(fMain->Messages().empty());
}

TEST_F(StationSearchWindowTest, CreatingAStationTellsTheMainWindowAndCloses)
{
	// Enter on the chosen row does what the button does; the default button, Search, would
	// search again and drop the choice.
	const char* const ways[] = {"Add Station pressed", "Enter in the list"};
	// `done` picks the way and is also the number of stations created so far. Messages and
	// requests are not cleared between the rounds, so the totals are done + 1 and the newest entry
	// is at index `done`.
	for (size_t done = 0; done < std::size(ways); done++) {
		SCOPED_TRACE(ways[done]);
		Open();
		ASSERT_EQ(Search("night").rows.size(), 2u);
		Select(0);
		if (done == 0) {
			// Uses Click, and KeyPress below, because Press and PressKey would wait once more on a
			// window that closes itself as soon as the station exists.
			Click(fWindow, kAddButton);
		} else {
			PressKey(B_TAB); // from the field to Search
			PressKey(B_TAB); // and on to the list
			KeyPress(fWindow, B_ENTER);
		}
		ASSERT_TRUE(WaitUntilGone(fWindow));
		ASSERT_TRUE(fMain->WaitForCount(done + 1));

		std::vector<BMessage> sent = fMain->Messages();
		ASSERT_EQ(sent.size(), done + 1);
		EXPECT_EQ(sent[done].what, (uint32)'StCr');
		EXPECT_STREQ(sent[done].GetString("name", "?"), "The Night Owls Radio");
		std::string token = sent[done].GetString("token", "");
		// The rest of the token is the service's choice, so only its beginning is checked; rfind
		// from position 0 gives 0 just when the text starts with "ST".
		EXPECT_EQ(token.rfind("ST", 0), 0u) << token;
		std::vector<devservice::LoggedRequest> creations = Requests("station.createStation");
		ASSERT_EQ(creations.size(), done + 1);
		// R1001 must be the token that came with row 0, so the request was made for the selected
		// artist.
		EXPECT_NE(creations[done].body.find("\"musicToken\":\"R1001\""), std::string::npos);
	}
}

TEST_F(StationSearchWindowTest, FailedCreationKeepsTheResults)
{
	Open();
	// A hit whose token the service does not know, as a stale catalogue would give.
	BMessage results(StationSearchWindow::kMsgResults);
	results.AddString("name", "Gone Band");
	results.AddString("token", "R9999");
	results.AddBool("artist", true);
	results.AddString("name", "Lost Song \xe2\x80\x94 Gone Band");
	results.AddString("token", "S9999");
	results.AddBool("artist", false);
	fWindow->PostMessage(&results);
	WaitUntilIdle(fWindow);
	// Row 1 carries S9999, so a real creation request goes out and the service itself turns it
	// down.
	Select(1);
	Press(kAddButton);
	Shown shown = WaitForStatusOtherThan("Creating station…");
	EXPECT_EQ(shown.status, "Error: Unknown music token.");
	EXPECT_EQ(shown.rows, (std::vector<std::string>{"Artist: Gone Band",
	                                                "Song: Lost Song \xe2\x80\x94 Gone Band"}));
	// Rows, selection and both buttons survive the failure, so the user can try again without
	// another search.
	EXPECT_EQ(shown.selection, 1);
	EXPECT_TRUE(shown.searchEnabled);
	EXPECT_TRUE(shown.addEnabled);
	EXPECT_EQ(FindWindow(kTitle), fWindow);
	EXPECT_TRUE(fMain->Messages().empty());
}

// The main window keeps sign-in and sign-out apart from other calls through the runner:
// while it holds its gate for writing, no call goes out.
TEST_F(StationSearchWindowTest, CallsWaitForTheRunner)
{
	// Shared because the worker is detached: the runner's copy of the pointer keeps the gate alive
	// for as long as the runner exists, even if the test returns first.
	auto gate = std::make_shared<std::shared_mutex>();
	Open(sApi, [gate](const std::function<void()>& call) {
		std::shared_lock<std::shared_mutex> shared(*gate);
		call();
	});
	// Holding the gate exclusively stops the worker inside the runner, before its call. The
	// window's own thread is not held up, so Read still gets the lock and sees "Searching…".
	gate->lock();
	Type(fWindow, "night");
	PressKey(B_ENTER);
	EXPECT_EQ(Read().status, "Searching…");
	EXPECT_TRUE(Requests("music.search").empty());
	gate->unlock();
	EXPECT_EQ(WaitForStatusOtherThan("Searching…").rows.size(), 2u);

	Select(0);
	// Taken again before the press, or the creation could go out before the check that no request
	// was made.
	gate->lock();
	Press(kAddButton);
	EXPECT_EQ(Read().status, "Creating station…");
	EXPECT_TRUE(Requests("station.createStation").empty());
	gate->unlock();
	ASSERT_TRUE(WaitUntilGone(fWindow));
	ASSERT_TRUE(fMain->WaitForCount(1));
	EXPECT_EQ(Requests("station.createStation").size(), 1u);
}

// A runner may run a call twice (the main window's does after renewing an ended session):
// only the outcome of the last run reaches the window.
TEST_F(StationSearchWindowTest, ACallRunTwiceShowsOnlyTheLastOutcome)
{
	std::mutex lock;
	std::condition_variable changed;
	bool firstRunDone = false, released = false;
	// The runner pauses between its two runs so that the test can look at the window in between.
	// It captures locals by reference; the outcome awaited at the end of the test comes only after
	// the runner has returned.
	Open(sApi, [&](const std::function<void()>& call) {
		call();
		std::unique_lock<std::mutex> hold(lock);
		firstRunDone = true;
		changed.notify_all();
		changed.wait(hold, [&] { return released; });
		// The second run makes a network call and must not hold the mutex meanwhile.
		hold.unlock();
		call();
	});
	Type(fWindow, "night");
	PressKey(B_ENTER);
	{
		std::unique_lock<std::mutex> hold(lock);
		ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(30), [&] { return firstRunDone; }));
	}
	// The first run has its results by now. If they had been posted, the window would have handled
	// them here and left "Searching…".
	WaitUntilIdle(fWindow);
	EXPECT_EQ(Read().status, "Searching…");
	{
		std::lock_guard<std::mutex> hold(lock);
		released = true;
	}
	changed.notify_all();
	EXPECT_EQ(WaitForStatusOtherThan("Searching…").rows.size(), 2u);
	// Two requests prove that the call really ran twice, though one outcome was shown.
	EXPECT_EQ(Requests("music.search").size(), 2u);
}

// The worker's answer comes after its window is gone and must be dropped.
TEST_F(StationSearchWindowTest, ClosingWithARequestInFlight)
{
	enum class Close
	{
		Cancel,
		Escape,
		CloseButton
	};
	struct Case
	{
		const char* name;
		Close close;
		bool duringCreation;
	};
	// Stalled replies give up soon, so the workers come back while the test watches.
	NetConnection::SetDefaultTimeouts(5000, 500);
	const Case cases[] = {
	    {"cancel during a search", Close::Cancel, false},
	    {"escape during a search", Close::Escape, false},
	    {"close button during a search", Close::CloseButton, false},
	    {"cancel during a creation", Close::Cancel, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		sService->ClearRequests();
		Open();
		const char* method = c.duringCreation ? "station.createStation" : "music.search";
		if (c.duringCreation) {
			// This search has to succeed, although earlier cases stalled the same method and no
			// fault is cleared in between; the test relies on each injected fault being used up by
			// one request.
			Shown found = Search("lowland");
			ASSERT_EQ(found.rows.size(), 1u) << found.status;
			Select(0);
			// Injected before the press, as the worker may send its request at once. Naming the
			// method leaves other calls alone.
			sService->InjectFault(devservice::Fault::Stall, method);
			Press(kAddButton);
			EXPECT_EQ(Read().status, "Creating station…");
		} else {
			sService->InjectFault(devservice::Fault::Stall, method);
			Type(fWindow, "night");
			PressKey(B_ENTER);
			EXPECT_EQ(Read().status, "Searching…");
		}
		Shown shown = Read();
		EXPECT_FALSE(shown.searchEnabled);
		EXPECT_FALSE(shown.addEnabled);
		// Closing earlier could catch the worker before its call, and the case would then not
		// cover a request in flight.
		ASSERT_TRUE(WaitForRequest(method));

		switch (c.close) {
		case Close::Cancel:
			PressCancel();
			break;
		case Close::Escape:
			PressEscape();
			break;
		case Close::CloseButton:
			RequestClose(fWindow);
			break;
		}
		ASSERT_TRUE(WaitUntilGone(fWindow));
	}
	// The stalled calls have to give up and their answers find no window, before the last check
	// can say that the main window heard nothing.
	EXPECT_TRUE(WaitForWorkersToEnd());
	// The defaults hold for the whole process, so the suite's own values are put back for the
	// search below and for later tests.
	NetConnection::SetDefaultTimeouts(5000, 20000);

	// The service still answers; a new window gets its own results.
	Open();
	EXPECT_EQ(Search("lowland").rows, std::vector<std::string>{"Artist: Lowland Brass"});
	// Covers the abandoned creation too: closing the window means no station is announced.
	EXPECT_TRUE(fMain->Messages().empty());
}

} // namespace
