// The file panel on a scratch folder tree: listing, going into folders and up, and the
// answer carrying the chosen file's path.
#include "MenuTestSupport.h"

#include <Entry.h>
#include <FilePanel.h>
#include <ListView.h>
#include <StringItem.h>
#include <StringView.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace wf::testing {
namespace {

// Drives a BFilePanel over a scratch folder tree with injected clicks and keys, then checks the
// rows, the path shown and the messages that come back. SetUp builds the tree, starts a looper to
// be the panel's target and shows the panel; the helpers find the panel's views by name and read
// them under the window's lock. Input is handled on the window's thread, so the tests wait for it
// to go idle, or for a condition, before they look. Chosen files and cancels arrive at the looper,
// whose recorder the test thread reads.
class RecordingLooper : public BLooper
{
public:
	RecordingLooper() : BLooper("panel target") {}
	void MessageReceived(BMessage* message) override { recorder.Record(message); }
	Recorder recorder;
};

class FilePanelTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// A headless display that is already there is kept, so this suite can run after another in
		// the same process.
		if (Headless() == nullptr)
			UseHeadlessDisplay(1920, 1080);
	}

	void SetUp() override
	{
		// root/{alpha.txt, .hidden, music/{track.wsz}, zeta/}
		char pattern[] = "/tmp/wf-panel-XXXXXX";
		// mkdtemp writes the finished name over the X's, so the pattern has to be a writable
		// array.
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		std::filesystem::create_directory(fRoot / "music");
		std::filesystem::create_directory(fRoot / "zeta");
		// Each temporary stream closes at the end of its statement, so the files are complete
		// before the panel lists them.
		std::ofstream(fRoot / "alpha.txt") << "a";
		std::ofstream(fRoot / ".hidden") << "h";
		std::ofstream(fRoot / "music" / "track.wsz") << "skin";

		fTarget = new RecordingLooper();
		fTarget->Run();
		BMessenger target(fTarget);
		entry_ref start;
		start.set_path(fRoot.c_str());
		// Answers about a chosen file arrive under this code, and a cancel carries it as
		// "old_what".
		BMessage message('Skin');
		// Files only, one at a time, no filter, not modal, and hidden once a choice is made.
		fPanel = new BFilePanel(B_OPEN_PANEL, &target, &start, B_FILE_NODE, false, &message,
		                        nullptr, false, true);
		fPanel->Show();
		fWindow = fPanel->Window();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
	}

	void TearDown() override
	{
		// The panel goes before its target, so the looper is there for as long as the panel may
		// send to it.
		delete fPanel;
		// Quit needs the looper locked and deletes it, so there is no Unlock and no delete after
		// it.
		if (fTarget->Lock())
			fTarget->Quit();
		std::filesystem::remove_all(fRoot);
	}

	// The rows' texts from top to bottom; empty as well when the window cannot be locked.
	std::vector<std::string> Rows()
	{
		std::vector<std::string> rows;
		if (!fWindow->Lock())
			return rows;
		auto* list = static_cast<BListView*>(fWindow->FindView("entries"));
		for (int32 i = 0; i < list->CountItems(); i++)
			rows.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
		fWindow->Unlock();
		return rows;
	}

	std::string ShownPath()
	{
		if (!fWindow->Lock())
			return "";
		// Copied into a string while the lock is held, since the view's own text may change after
		// it.
		std::string text = static_cast<BStringView*>(fWindow->FindView("path"))->Text();
		fWindow->Unlock();
		return text;
	}

	// The centre of a row of the list, in window coordinates.
	BPoint Row(int32 index)
	{
		if (!fWindow->Lock())
			return BPoint(-1, -1);
		auto* list = static_cast<BListView*>(fWindow->FindView("entries"));
		BRect frame = list->ItemFrame(index);
		// Across, the point is 20 pixels in from the row's left edge; down, it is halfway: a row
		// from 20 to 39 gives 29.5.
		BPoint point = WindowPointOf(list, BPoint(frame.left + 20, (frame.top + frame.bottom) / 2));
		fWindow->Unlock();
		return point;
	}

	// A button posts its message to the window: let the window handle that too.
	bool Press(const char* name) { return ClickView(fWindow, name) && WaitUntilIdle(fWindow); }

	void DoubleClick(BPoint where)
	{
		// Both clicks carry times set here, 1000 microseconds apart, so they make a double click
		// however slowly the test runs.
		bigtime_t now = system_time();
		Click(fWindow, where, B_PRIMARY_MOUSE_BUTTON, now);
		Click(fWindow, where, B_PRIMARY_MOUSE_BUTTON, now + 1000);
		WaitUntilIdle(fWindow);
	}

	std::filesystem::path fRoot;
	RecordingLooper* fTarget = nullptr;
	BFilePanel* fPanel = nullptr;
	BWindow* fWindow = nullptr;
};

TEST_F(FilePanelTest, ListsEveryEntryFoldersFirstAndGoesIntoFoldersAndUp)
{
	// Folders carry a trailing slash and come before files, and dot files are listed too.
	EXPECT_EQ(Rows(), (std::vector<std::string>{"music/", "zeta/", ".hidden", "alpha.txt"}));
	EXPECT_EQ(ShownPath(), fRoot.string());

	DoubleClick(Row(0));
	EXPECT_EQ(Rows(), std::vector<std::string>{"track.wsz"});
	EXPECT_EQ(ShownPath(), (fRoot / "music").string());

	ASSERT_TRUE(Press("up"));
	EXPECT_EQ(Rows().size(), 4u);
	EXPECT_EQ(ShownPath(), fRoot.string());
	// Open on a folder goes into it: the panel chooses files only.
	Click(fWindow, Row(1));
	ASSERT_TRUE(Press("open"));
	EXPECT_TRUE(Rows().empty());
	EXPECT_EQ(ShownPath(), (fRoot / "zeta").string());
	WaitUntilIdle(fWindow);
	// Going in by double click, up by button and in by Open are all moves within the panel, so the
	// target hears nothing.
	EXPECT_TRUE(fTarget->recorder.Codes().empty());
}

TEST_F(FilePanelTest, ShowingThePanelAgainListsWhatTheFolderHoldsNow)
{
	fPanel->Hide();
	ASSERT_TRUE(WaitUntil([this] { return !fPanel->IsShowing(); }));
	// The folder changes only while the panel is hidden, so the new rows can come only from a
	// listing made by the next Show.
	std::ofstream(fRoot / "new.wsz") << "skin";
	std::ofstream(fRoot / "Old.wsz") << "skin";
	std::filesystem::remove(fRoot / "alpha.txt");
	fPanel->Show();
	WaitUntilIdle(fWindow);
	// Names in their alphabetical order, capitals or not.
	EXPECT_EQ(Rows(),
	          (std::vector<std::string>{"music/", "zeta/", ".hidden", "new.wsz", "Old.wsz"}));
}

TEST_F(FilePanelTest, TypingSelectsTheFirstEntryStartingWithTheTypedName)
{
	// Gives -1 when no row is selected or the window cannot be locked.
	auto selected = [this] {
		int32 index = -1;
		if (fWindow->Lock()) {
			index = static_cast<BListView*>(fWindow->FindView("entries"))->CurrentSelection();
			fWindow->Unlock();
		}
		return index;
	};
	// Rows: music/, zeta/, .hidden, alpha.txt. The keys' own times count, not the clock's.
	const bigtime_t t = system_time();
	Type(fWindow, "ZE", t);
	EXPECT_EQ(selected(), 1) << "case aside";
	// Sent with the same time as "ZE", so it lengthens that name to "zex" instead of starting
	// another.
	Type(fWindow, "x", t);
	EXPECT_EQ(selected(), 1) << "no entry starts with \"zex\": the selection stays";
	// After a pause, typing starts a new name.
	Type(fWindow, "mu", t + 1100000);
	// The keys came 1.1 seconds later. Added to the old name they would give "zexmu", which no row
	// starts with, and row 1 would stay selected.
	EXPECT_EQ(selected(), 0);
	KeyPress(fWindow, B_ENTER);
	ASSERT_TRUE(WaitUntilIdle(fWindow)); // the Open button's message
	ASSERT_EQ(Rows(), (std::vector<std::string>{"track.wsz"}));
	// In the folder entered, typing starts afresh, however quickly it follows.
	Type(fWindow, "tr", t + 1100000);
	// Had "mu" been kept, the name would now be "mutr", which matches no row.
	EXPECT_EQ(selected(), 0);
	KeyPress(fWindow, B_ENTER);
	BMessage answer;
	ASSERT_TRUE(fTarget->recorder.WaitFor('Skin', &answer));
	entry_ref ref;
	ASSERT_EQ(answer.FindRef("refs", &ref), B_OK);
	EXPECT_STREQ(ref.name, "track.wsz");
}

TEST_F(FilePanelTest, ChoosingAFileSendsItsRefAndHidesThePanel)
{
	const struct
	{
		const char* name;
		std::function<void()> choose;
	} cases[] = {
	    {"Open", [this] { ASSERT_TRUE(Press("open")); }},
	    {"double click", [this] { DoubleClick(Row(0)); }},
	    {"Enter", [this] { KeyPress(fWindow, B_ENTER); }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// WaitFor returns the first message with the code, so the previous round's answer has to
		// go first.
		fTarget->recorder.Clear();
		// The previous round left the panel in "music"; back at the root, row 0 is that folder
		// again.
		fPanel->SetPanelDirectory(fRoot.c_str());
		fPanel->Show();
		WaitUntilIdle(fWindow);
		DoubleClick(Row(0)); // into "music"
		// Selects the file, which is what the Open button and Enter act on.
		Click(fWindow, Row(0));
		c.choose();

		BMessage answer;
		ASSERT_TRUE(fTarget->recorder.WaitFor('Skin', &answer));
		entry_ref ref;
		ASSERT_EQ(answer.FindRef("refs", &ref), B_OK);
		ASSERT_NE(ref.path(), nullptr);
		EXPECT_EQ(std::string(ref.path()), (fRoot / "music" / "track.wsz").string());
		EXPECT_STREQ(ref.name, "track.wsz");
		// The answer can arrive before the panel has hidden itself, so this is polled.
		EXPECT_TRUE(WaitUntil([this] { return !fPanel->IsShowing(); }));
	}
}

TEST_F(FilePanelTest, CancelEscapeAndTheCloseButtonHideThePanelAndSayCancel)
{
	ASSERT_TRUE(Press("cancel"));
	BMessage cancel;
	ASSERT_TRUE(fTarget->recorder.WaitFor(B_CANCEL, &cancel));
	EXPECT_EQ(cancel.GetInt32("old_what", 0), (int32)'Skin');
	// Press has already waited for the window to go idle, so this can be checked at once.
	EXPECT_FALSE(fPanel->IsShowing());

	fTarget->recorder.Clear();
	fPanel->Show();
	WaitUntilIdle(fWindow);
	EXPECT_TRUE(fPanel->IsShowing());
	// Closing the window only hides it: the panel and fWindow stay usable for the Show that
	// follows.
	RequestClose(fWindow);
	ASSERT_TRUE(fTarget->recorder.WaitFor(B_CANCEL));
	EXPECT_TRUE(WaitUntil([this] { return !fPanel->IsShowing(); }));
	// Still there to be shown again.
	fPanel->Show();
	EXPECT_TRUE(WaitUntil([this] { return fPanel->IsShowing(); }));

	fTarget->recorder.Clear();
	KeyPress(fWindow, B_ESCAPE);
	ASSERT_TRUE(fTarget->recorder.WaitFor(B_CANCEL));
	EXPECT_TRUE(WaitUntil([this] { return !fPanel->IsShowing(); }));
}

} // namespace
} // namespace wf::testing
