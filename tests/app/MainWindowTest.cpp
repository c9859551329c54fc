// The main window's sign-in form, panels, station list and sign-out against the
// development service.
#include "AppTestSupport.h"

#include <Alert.h>
#include <Button.h>
#include <CheckBox.h>
#include <Entry.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "LoginView.h"
#include "PandoraAPI.h"
#include "WindowTesting.h"

using namespace wf::testing;

namespace {

const char* const kEmail = "demo@wrenfold.test";

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(AppTest, StartsWithTheEmptyFormInTheInitialFrame)
{
	StartService();
	StartProgram();
	EXPECT_TRUE(FormShown());
	EXPECT_FALSE(PlayerShown());
	BRect bounds = WindowBounds();
	EXPECT_EQ(bounds.Width(), 760);
	EXPECT_EQ(bounds.Height(), 240);
	EXPECT_STREQ(fWindow->Title(), "Wrenfold");
	ASSERT_TRUE(fWindow->Lock());
	auto* form = dynamic_cast<LoginView*>(fWindow->FindView("loginView"));
	ASSERT_NE(form, nullptr);
	EXPECT_STREQ(form->EmailField()->Text(), "");
	EXPECT_STREQ(form->PasswordField()->Text(), "");
	EXPECT_EQ(form->RememberBox()->Value(), 1);
	EXPECT_EQ(fWindow->DefaultButton(), form->SignInButton());
	EXPECT_STREQ(form->SignInButton()->Label(), "Sign In");
	// The default button's ring has its room from the first show on.
	float width = 0, height = 0;
	form->SignInButton()->GetPreferredSize(&width, &height);
	EXPECT_EQ(form->SignInButton()->Frame().Height(), height);
	// The skin menu, with nothing marked at the start.
	BMenuBar* bar = fWindow->KeyMenuBar();
	ASSERT_NE(bar, nullptr);
	struct
	{
		uint32 what;
		const char* label;
	} items[] = {
	    {'Skin', "Load Skin (.wsz)…"},
	    {'SkCl', "Exit Skin Mode"},
	    {'Sk2x', "Double Size (2×)"},
	    {'SkSm', "Smooth Scaling (bilinear)"},
	};
	for (const auto& item : items) {
		BMenuItem* found = bar->FindItem(item.what);
		ASSERT_NE(found, nullptr) << item.label;
		EXPECT_STREQ(found->Label(), item.label);
		EXPECT_FALSE(found->IsMarked()) << item.label;
	}
	fWindow->Unlock();
	SavePng(fWindow, WF_ARTEFACT_DIR "/login.png");
	// Nothing goes to the service without remembered credentials.
	EXPECT_EQ(CountRequests("auth.userLogin"), 0);
}

TEST_F(AppTest, SignInFailuresShowInTheForm)
{
	StartService();
	StartProgram();

	// Both fields are needed; nothing is sent without them.
	SignIn(kEmail, "");
	EXPECT_TRUE(WaitFor([&] { return FormMessage() == "Email and password are required."; }));
	EXPECT_EQ(CountRequests("auth.userLogin"), 0);

	ASSERT_TRUE(fWindow->Lock());
	static_cast<LoginView*>(fWindow->FindView("loginView"))->EmailField()->SetText("");
	fWindow->Unlock();
	SignIn(kEmail, "wrong");
	ASSERT_TRUE(WaitFor([&] { return FormMessage() == "Invalid username or password."; }))
	    << FormMessage();
	ASSERT_TRUE(fWindow->Lock());
	auto* form = static_cast<LoginView*>(fWindow->FindView("loginView"));
	EXPECT_TRUE(form->SignInButton()->IsEnabled());
	// In the failure colour again after "Signing in…" in the text colour.
	EXPECT_EQ(form->MessageLine()->HighColor(), ui_color(B_FAILURE_COLOR));
	fWindow->Unlock();
	EXPECT_TRUE(FormShown());
	EXPECT_EQ(CountRequests("auth.userLogin"), 1);
	// A failed sign-in is not remembered.
	EXPECT_EQ(ReadFile(fHome + "/config/settings/Wrenfold/credentials"), "");
}

// The status line is on the player panel; while the service answers, the form says so.
TEST_F(AppTest, TheFormSaysSigningInUntilTheServiceAnswers)
{
	StartService();
	devservice::FaultRule slow;
	slow.fault = devservice::Fault::Slow;
	slow.method = "auth.userLogin";
	slow.delayMs = 1500;
	fService->InjectFault(slow);
	StartProgram();
	SignIn(kEmail, "demo");
	EXPECT_TRUE(WaitFor([&] { return FormMessage() == "Signing in…"; })) << FormMessage();
	ASSERT_TRUE(WaitFor([&] { return PlayerShown(); }));
	EXPECT_EQ(FormMessage(), "");
}

TEST_F(AppTest, SigningInWithRememberMeSavesTheAddress)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	EXPECT_TRUE(PlayerShown());
	EXPECT_FALSE(FormShown());
	BRect bounds = WindowBounds();
	EXPECT_EQ(bounds.Width(), 759);
	EXPECT_EQ(bounds.Height(), 239);
	// Saved once the player shows.
	std::string saved;
	EXPECT_TRUE(WaitFor([&] {
		saved = ReadFile(fHome + "/config/settings/Wrenfold/credentials");
		return !saved.empty();
	}));
	EXPECT_EQ(saved, std::string(kEmail) + "\n") << "the password goes to the key store only";
	EXPECT_EQ(Status(), "Select a station.");
}

// A remembered sign-in is read at start and carried out without any input; its failure
// shows in the form. The file here is the earlier form with the password on line two,
// which is still read whether or not a key store answers.
TEST_F(AppTest, ARememberedSignInRunsByItselfAtStart)
{
	struct Case
	{
		const char* password;
		bool signsIn;
	} cases[] = {
	    {"demo", true},
	    {"stale", false},
	};
	StartService();
	const std::string credentials = fHome + "/config/settings/Wrenfold/credentials";
	for (const Case& c : cases) {
		SCOPED_TRACE(c.password);
		std::ofstream(credentials) << kEmail << "\n" << c.password << "\n";
		fService->ClearRequests();
		StartProgram();
		if (c.signsIn) {
			EXPECT_TRUE(WaitFor([&] { return Status() == "Select a station."; })) << Status();
			EXPECT_EQ(StationRows().size(), 4u);
			// The sign-in saves it again in the one-line form, the password in the key
			// store. The save runs on after the stations are in; the next case's file must
			// not be written under it.
			EXPECT_TRUE(WaitFor([&] {
				return ReadFile(credentials) == std::string(kEmail) + "\n";
			})) << ReadFile(credentials);
		} else {
			EXPECT_TRUE(WaitFor([&] { return FormMessage() == "Invalid username or password."; }))
			    << FormMessage();
			EXPECT_TRUE(FormShown());
		}
		EXPECT_EQ(CountRequests("auth.userLogin"), 1);
		QuitProgram();
	}
}

TEST_F(AppTest, AnUntickedBoxLeavesSavedCredentialsAlone)
{
	StartService();
	StartProgram();
	SignIn(kEmail, "demo", false);
	ASSERT_TRUE(WaitFor([&] { return Status() == "Select a station."; }));
	EXPECT_EQ(ReadFile(fHome + "/config/settings/Wrenfold/credentials"), "");
}

// The rows show the names as a person reads them: the service's escapes decoded.
TEST_F(AppTest, StationListMarksTheQuickMix)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	std::vector<std::string> expected = {"⚡ QuickMix", "Night Owls Radio",
	                                     "Chansons d'\xc3\xa9t\xc3\xa9 \xe2\x98\x80",
	                                     "The \"Quoted\" Station"};
	EXPECT_EQ(StationRows(), expected);
	EXPECT_EQ(CountRequests("user.getStationList"), 1);
}

TEST_F(AppTest, SignOutShowsTheFormAndForgetsTheStations)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	// Chosen as the skinned list does; the plain list shows it too.
	ChooseStation(1);
	ASSERT_TRUE(WaitFor([&] { return Status().rfind("▶  ", 0) == 0; })) << Status();
	EXPECT_EQ(StationSelected(), 1);
	EXPECT_EQ(CountRequests("station.getPlaylist"), 1) << "marking it does not choose it again";

	ClickButtonLabelled("Sign Out");
	ASSERT_TRUE(WaitFor([&] { return FormShown(); }));
	EXPECT_FALSE(PlayerShown());
	EXPECT_EQ(Status(), "Signed out.");
	EXPECT_TRUE(StationRows().empty());
	EXPECT_EQ(NowPlayingTitle(), "");
	EXPECT_EQ(TimeLabel(), "--:-- / --:--");
	// The title named the track; it no longer plays. The form has nothing to say.
	EXPECT_STREQ(fWindow->Title(), "Wrenfold");
	EXPECT_EQ(FormMessage(), "");
	BRect bounds = WindowBounds();
	EXPECT_EQ(bounds.Width(), 419);
	EXPECT_EQ(bounds.Height(), 229);

	// Signing in again works on the same client.
	fService->ClearRequests();
	ASSERT_TRUE(fWindow->Lock());
	auto* form = static_cast<LoginView*>(fWindow->FindView("loginView"));
	EXPECT_TRUE(form->SignInButton()->IsEnabled());
	form->EmailField()->SetText(kEmail);
	form->PasswordField()->SetText("demo");
	fWindow->Unlock();
	ClickButtonLabelled("Sign In");
	ASSERT_TRUE(WaitFor([&] { return Status() == "Select a station."; })) << Status();
	EXPECT_EQ(CountRequests("auth.userLogin"), 1);
}

// The form after sign-out is 419 pixels wide; a cause longer than that wraps inside it, and
// one too long for two lines keeps its start and its end, the sign-in button left clear.
TEST_F(AppTest, ALongSignInFailureWrapsInsideTheNarrowForm)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	ClickButtonLabelled("Sign Out");
	ASSERT_TRUE(WaitFor([&] { return FormShown(); }));

	const std::string profile = fHome + "/config/settings/Wrenfold/partner";
	struct
	{
		std::string cause;
		int lines;
		bool elided;
	} cases[] = {
	    {"Invalid username or password.", 1, false},
	    {"Partner login failed (no connection: wrenfold-gateway.partners.example.com:8443)", 2,
	     false},
	    {"Partner login failed (Cannot read the partner profile " + profile +
	         " (it needs requestKey, responseKey))",
	     2, true},
	};
	for (const auto& each : cases) {
		ASSERT_TRUE(fWindow->Lock());
		auto* form = static_cast<LoginView*>(fWindow->FindView("loginView"));
		form->ShowFailure(each.cause.c_str());
		fWindow->Unlock();
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		ASSERT_TRUE(fWindow->Lock());
		BStringView* line = form->MessageLine();
		const std::string text = line->Text();
		const float room = form->Bounds().Width() + 1 - 100;
		int lines = 0;
		std::string rejoined;
		for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1, lines++) {
			end = text.find('\n', start);
			std::string one = text.substr(start, end == std::string::npos ? end : end - start);
			EXPECT_LE(line->StringWidth(one.c_str()), room) << one;
			rejoined += one;
		}
		EXPECT_EQ(lines, each.lines) << text;
		// The whole line stays in the form, below the button.
		BRect frame = line->Frame();
		float height = 0;
		line->GetPreferredSize(nullptr, &height);
		EXPECT_GE(frame.Height() + 1, height) << text;
		EXPECT_LE(frame.bottom, form->Bounds().bottom) << text;
		EXPECT_GT(frame.top, form->SignInButton()->Frame().bottom) << text;
		fWindow->Unlock();
		auto squeeze = [](std::string value) {
			std::erase(value, ' ');
			return value;
		};
		if (each.elided) {
			// What failed and why: the start and the end, the middle left out.
			EXPECT_EQ(text.rfind("Partner login failed (Cannot read", 0), 0u) << text;
			EXPECT_NE(text.find("\n…"), std::string::npos) << text;
			EXPECT_EQ(text.substr(text.size() - 25), "requestKey, responseKey))") << text;
		} else {
			// Nothing is lost but the breaks.
			EXPECT_EQ(squeeze(rejoined), squeeze(each.cause)) << text;
		}
	}
	SavePng(fWindow, WF_ARTEFACT_DIR "/login-long-failure.png");
}

// Command+Q quits the program from the main window and from a search window, playing or not.
TEST_F(AppTest, CommandQQuitsFromEveryWindow)
{
	for (bool fromSearch : {false, true}) {
		SCOPED_TRACE(fromSearch ? "search window" : "main window");
		StartService();
		StartProgram();
		SignInAndLoadStations();
		ChooseStation(1);
		ASSERT_TRUE(WaitFor([&] { return Status().rfind("▶  ", 0) == 0; })) << Status();
		BWindow* target = fWindow;
		if (fromSearch) {
			target = SearchStations("brass");
			ASSERT_NE(target, nullptr);
		}
		KeyPress(target, "q", B_COMMAND_KEY);
		EXPECT_TRUE(fApp->WaitUntilDone());
		QuitProgram();
		fService.reset();
	}
}

TEST_F(AppTest, SkinMenuTogglesMarksInStandardMode)
{
	StartService();
	StartProgram();
	auto marked = [&](uint32 what) {
		if (!fWindow->Lock())
			return false;
		bool on = fWindow->KeyMenuBar()->FindItem(what)->IsMarked();
		fWindow->Unlock();
		return on;
	};
	for (uint32 what : {uint32('Sk2x'), uint32('SkSm')}) {
		fWindow->PostMessage(what);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		EXPECT_TRUE(marked(what));
		fWindow->PostMessage(what);
		ASSERT_TRUE(WaitUntilIdle(fWindow));
		EXPECT_FALSE(marked(what));
	}
	EXPECT_FALSE(fWindow->IsHidden());
}

TEST_F(AppTest, AStationAnnouncedByTheSearchIsListedAfterTheReload)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	// A station plays, chosen in the list as a user does.
	ASSERT_TRUE(fWindow->Lock());
	static_cast<BListView*>(fWindow->FindView("sl"))->Select(1);
	fWindow->Unlock();
	ASSERT_TRUE(WaitFor([&] { return Status().rfind("▶", 0) == 0; })) << Status();
	const std::string title = NowPlayingTitle();
	const int playlists = CountRequests("station.getPlaylist");
	// What the search window sends once the service created the station; created here
	// through a client of the test's own.
	PandoraAPI api;
	bool created = false;
	api.Login(kEmail, "demo", [](bool, const std::string&) {});
	api.CreateStation("R1004",
	                  [&](bool ok, const PandoraStation&, const std::string&) { created = ok; });
	ASSERT_TRUE(created);
	BMessage announce('StCr');
	announce.AddString("name", "Lowland Brass");
	announce.AddString("token", "R1004");
	fWindow->PostMessage(&announce);
	EXPECT_TRUE(WaitFor([&] { return StationRows().size() == 5; }));
	EXPECT_EQ(StationRows().back(), "Lowland Brass Radio");
	EXPECT_EQ(CountRequests("user.getStationList"), 2);
	// The reload leaves the station playing and chosen; the status line does not ask for one.
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(StationSelected(), 1);
	EXPECT_EQ(Status(), "Station \"Lowland Brass\" added!");
	EXPECT_EQ(NowPlayingTitle(), title);
	EXPECT_EQ(CountRequests("station.getPlaylist"), playlists);
}

} // namespace

namespace {

TEST_F(AppTest, AnnouncedStationReloadStillInFlightAtQuitIsDropped)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	fService->InjectFault(devservice::Fault::Stall, "user.getStationList");
	BMessage announce('StCr');
	announce.AddString("name", "Lowland Brass");
	announce.AddString("token", "R1004");
	fWindow->PostMessage(&announce);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(Status(), "Station \"Lowland Brass\" added! Refreshing…");
	ASSERT_TRUE(WaitFor([&] { return CountRequests("user.getStationList") == 2; }));
	// The window goes while the reload waits on the service; the reply comes after.
	QuitProgram();
	fService->Stop();
}

} // namespace

namespace {

// The whole road of a new station: the main window opens the search window, the search
// window creates the station, the main window announces it and reloads its list.
TEST_F(AppTest, AStationAddedThroughTheSearchWindowJoinsTheList)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	BWindow* search = SearchStations("lowland");
	ASSERT_NE(search, nullptr);
	ASSERT_TRUE(WaitFor([&] { return ResultRows(search) == 1; }));
	ASSERT_TRUE(search->Lock());
	static_cast<BListView*>(search->FindView("results"))->Select(0);
	search->Unlock();
	ASSERT_TRUE(WaitUntilIdle(search));
	ASSERT_TRUE(search->Lock());
	BView* add = search->FindView("add");
	BRect frame = add->ConvertToScreen(add->Bounds());
	BPoint center = search->ConvertFromScreen(
	    BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	search->Unlock();
	Click(search, center);

	EXPECT_TRUE(WaitUntilGone(search));
	ASSERT_TRUE(WaitFor([&] { return StationRows().size() == 5; }));
	EXPECT_EQ(StationRows().back(), "Lowland Brass Radio");
	EXPECT_EQ(Status(), "Select a station.");
	EXPECT_EQ(CountRequests("station.createStation"), 1);
	EXPECT_EQ(CountRequests("user.getStationList"), 2);
}

} // namespace

namespace {

TEST_F(AppTest, AnArchiveThatCannotBeLoadedShowsTheSkinAlert)
{
	StartService();
	StartProgram();
	std::string notASkin = fHome + "/not-a-skin.wsz";
	std::ofstream(notASkin) << "plain text, not a zip archive";
	BEntry entry(notASkin.c_str());
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	BMessage chosen('Skin');
	chosen.AddRef("refs", &ref);
	fWindow->PostMessage(&chosen);

	BWindow* alert = WaitForWindow("Skin Error");
	ASSERT_NE(alert, nullptr);
	ASSERT_TRUE(WaitUntilIdle(alert));
	ASSERT_TRUE(alert->Lock());
	auto* shown = dynamic_cast<BAlert*>(alert);
	ASSERT_NE(shown, nullptr);
	EXPECT_STREQ(shown->Text(), "Could not load skin. Make sure it's a valid .wsz file.");
	ASSERT_EQ(shown->CountButtons(), 1);
	EXPECT_STREQ(shown->ButtonAt(0)->Label(), "OK");
	alert->Unlock();
	// The window is not held while the alert waits: a track playing would go on into the
	// next one, and the window would answer.
	BMessage probe('Err_');
	probe.AddString("e", "still answering");
	fWindow->PostMessage(&probe);
	std::atomic<bool> answered{false};
	std::thread reader(
	    [&] { answered = WaitFor([&] { return Status() == "still answering"; }, 5); });
	EXPECT_TRUE(WaitFor([&] { return answered.load(); }, 6));
	KeyPress(alert, B_ENTER);
	reader.join();
	EXPECT_TRUE(WaitUntilGone(alert));
	// The plain window carries on as it was.
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_FALSE(fWindow->IsHidden());
	EXPECT_TRUE(FormShown());
}

} // namespace
