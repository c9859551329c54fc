// The program as the desktop's media players see it: playerctl and gdbus on the session bus
// of scripts/session-run read what plays and control it, as the media keys and the
// desktop's now-playing panel do.
#include "AppTestSupport.h"

#include <Entry.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "WindowTesting.h"

using namespace wf::testing;
using wftest::RunCommand;
using wftest::RunningCommand;

namespace {

// Stations are named by their row in the station list, counted from 0. Row 0 is the QuickMix, so
// Night Owls Radio is 1. It plays "Midnight Switchback" first, then "Paper Lanterns".
constexpr int32 kNightOwls = 1;
// "Été indien", then "Copper Kettle", which the service forbids skipping.
constexpr int32 kChansons = 2;
// Say "Hello" first, its quotes escaped on the wire.
constexpr int32 kQuoted = 3;
// What comes before a player's own name on the bus. fPlayer holds only the part after it, which is
// also the form playerctl's -p takes.
const char* const kBusPrefix = "org.mpris.MediaPlayer2.";

bool StartsWith(const std::string& text, const std::string& prefix)
{
	// A search that may start no later than position 0 matches at the start or nowhere.
	return text.rfind(prefix, 0) == 0;
}

// StartPlaying comes first in a test that uses Playerctl, Gdbus or PlayerProperty: it calls
// FindPlayer, which fills the fPlayer they address.
class DesktopPlayerTest : public AppTest
{
protected:
	void SetUp() override
	{
		// The skip returns from SetUp, so the base fixture is not set up without a bus.
		if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
			GTEST_SKIP() << "no D-Bus session (run through scripts/session-run)";
		AppTest::SetUp();
	}

	// Tracks long enough for a few commands from outside.
	void StartPlaying(int32 station)
	{
		devservice::Options options;
		// Long enough that no track ends by itself during a test's commands, and that a seek of 12
		// s stays inside the track.
		options.trackSeconds = 20;
		StartService(options);
		StartProgram();
		ASSERT_TRUE(FindPlayer());
		SignInAndLoadStations();
		ChooseStation(station);
		ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  "); })) << Status();
	}

	// The name this process's player took on the bus: other tests' programs may have
	// "wrenfold" already, and then this one is "wrenfold.instance<pid>".
	bool FindPlayer()
	{
		// Polled because the program takes its bus name only after its first frame, which may be
		// later than StartProgram returns.
		return WaitFor([&] {
			for (const std::string& name :
			     {std::string("wrenfold"), "wrenfold.instance" + std::to_string(getpid())}) {
				// The program runs inside the test process, so the right name is the one whose
				// owner has our own process id. With id 4242 the expected reply reads "(uint32
				// 4242,)". Any other text, such as another owner's id, moves on to the next name.
				std::string pid = RunCommand(
				    {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
				     "--object-path", "/org/freedesktop/DBus", "--method",
				     "org.freedesktop.DBus.GetConnectionUnixProcessID", kBusPrefix + name});
				if (pid == "(uint32 " + std::to_string(getpid()) + ",)") {
					fPlayer = name;
					return true;
				}
			}
			return false;
		});
	}

	std::string Playerctl(const std::vector<std::string>& arguments, int* status = nullptr)
	{
		std::vector<std::string> argv = {"playerctl", "-p", fPlayer};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		return RunCommand(argv, status);
	}

	// The command up to the method's name; a caller appends the method's arguments, as for Seek.
	std::vector<std::string> Gdbus(const char* method) const
	{
		return {"gdbus",
		        "call",
		        "--session",
		        "--dest",
		        kBusPrefix + fPlayer,
		        "--object-path",
		        "/org/mpris/MediaPlayer2",
		        "--method",
		        method};
	}

	// Returns the value as gdbus prints it, a one-element tuple around a variant: a true boolean
	// reads "(<true>,)".
	std::string PlayerProperty(const char* name)
	{
		std::vector<std::string> argv = Gdbus("org.freedesktop.DBus.Properties.Get");
		argv.insert(argv.end(), {"org.mpris.MediaPlayer2.Player", name});
		return RunCommand(argv);
	}

	std::string fPlayer;
};

TEST_F(DesktopPlayerTest, TheDesktopSeesWhatPlaysAndControlsIt)
{
	StartPlaying(kNightOwls);
	// The length is in microseconds: the 20 s set in StartPlaying give 20000000.
	EXPECT_TRUE(WaitFor([&] {
		return Playerctl({"metadata", "--format",
		                  "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}"}) ==
		       "Midnight Switchback|The Night Owls|Owl Hours|20000000";
	}));
	EXPECT_EQ(Playerctl({"status"}), "Playing");
	// The cover is offered once it is in the art file.
	EXPECT_TRUE(WaitFor([&] {
		return Playerctl({"metadata", "mpris:artUrl"}) == "file://" + fHome + "/wrenfold_art.jpg";
	}));

	Playerctl({"play-pause"});
	// The button names what a click would do, so "▶  Play" means that the track is paused.
	EXPECT_TRUE(WaitFor([&] { return ButtonLabel(0) == "▶  Play"; })) << ButtonLabel(0);
	EXPECT_EQ(Playerctl({"status"}), "Paused");
	Playerctl({"play"});
	EXPECT_TRUE(WaitFor([&] { return ButtonLabel(0) == "⏸  Pause"; })) << ButtonLabel(0);

	Playerctl({"volume", "0.3"});
	// The bus counts volume from 0.0 to 1.0 and the slider in hundredths: 0.3 becomes 30 and reads
	// back as 0.300000.
	EXPECT_TRUE(WaitFor([&] { return Volume() == 30; })) << Volume();
	EXPECT_EQ(Playerctl({"volume"}), "0.300000");

	auto seek = Gdbus("org.mpris.MediaPlayer2.Player.Seek");
	// Seek takes an offset from the current position, in microseconds. 12 s on from the first
	// seconds shows "0:12" or a little more; the prefix "0:1" accepts 0:10 to 0:19 but not an
	// unmoved "0:01".
	seek.push_back("12000000");
	RunCommand(seek);
	EXPECT_TRUE(WaitFor([&] { return StartsWith(TimeLabel(), "0:1"); })) << TimeLabel();

	Playerctl({"next"});
	EXPECT_TRUE(WaitFor([&] { return NowPlayingTitle() == "Paper Lanterns"; }));
	EXPECT_TRUE(WaitFor([&] { return Playerctl({"metadata", "title"}) == "Paper Lanterns"; }));
	EXPECT_TRUE(WaitFor([&] { return Playerctl({"status"}) == "Playing"; }));
}

TEST_F(DesktopPlayerTest, SkinModeHidesTheWindowButNotWhatPlays)
{
	StartPlaying(kNightOwls);
	EXPECT_TRUE(WaitFor([&] { return Playerctl({"metadata", "title"}) == "Midnight Switchback"; }));
	BEntry entry(WF_OWN_SKIN);
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	BMessage chosen('Skin');
	chosen.AddRef("refs", &ref);
	fWindow->PostMessage(&chosen);
	ASSERT_TRUE(WaitFor([&] { return fWindow->IsHidden(); }));
	// The window can be hidden while it is still handling the message; the bus is read once that
	// is finished.
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	EXPECT_EQ(Playerctl({"status"}), "Playing");
	EXPECT_EQ(Playerctl({"metadata", "title"}), "Midnight Switchback");
}

TEST_F(DesktopPlayerTest, NamesReachTheDesktopAsPeopleReadThem)
{
	StartPlaying(kQuoted);
	EXPECT_TRUE(WaitFor([&] {
		return Playerctl({"metadata", "title"}) == "Say \"Hello\"";
	})) << Playerctl({"metadata", "title"});
}

TEST_F(DesktopPlayerTest, NextObeysTheSkipLimit)
{
	StartPlaying(kChansons);
	// Seen true first, so that the false below is a change made by the new track and not a value
	// from before playing.
	ASSERT_TRUE(WaitFor([&] { return PlayerProperty("CanGoNext") == "(<true>,)"; }));
	Playerctl({"next"});
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Copper Kettle"); })) << Status();
	EXPECT_TRUE(WaitFor([&] { return PlayerProperty("CanGoNext") == "(<false>,)"; }));
	// A media key asks all the same; the status line answers as for the button.
	RunCommand(Gdbus("org.mpris.MediaPlayer2.Player.Next"));
	EXPECT_TRUE(WaitFor([&] { return Status() == "Skip limit reached."; })) << Status();
	EXPECT_EQ(NowPlayingTitle(), "Copper Kettle");
}

TEST_F(DesktopPlayerTest, SignedOutThereIsNothingToPlay)
{
	StartPlaying(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return PlayerProperty("CanPlay") == "(<true>,)"; }));
	ClickButtonLabelled("Sign Out");
	ASSERT_TRUE(FormShown());
	EXPECT_TRUE(WaitFor([&] { return PlayerProperty("CanPlay") == "(<false>,)"; }));
	EXPECT_EQ(PlayerProperty("PlaybackStatus"), "(<'Stopped'>,)");
	// Only the track id is left, with the path MPRIS reserves for no track; the last title and
	// cover must not linger.
	EXPECT_EQ(PlayerProperty("Metadata"),
	          "(<{'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/TrackList/NoTrack'>}>,)");
	RunCommand(Gdbus("org.mpris.MediaPlayer2.Player.Next"));
	RunCommand(Gdbus("org.mpris.MediaPlayer2.Player.PlayPause"));
	WaitUntilIdle(fWindow);
	// A call that had started or skipped anything would have replaced this text.
	EXPECT_EQ(Status(), "Signed out.");
}

// The program keeps playing when the bus it is on goes away.
TEST_F(DesktopPlayerTest, ABusThatGoesAwayLeavesTheProgramPlaying)
{
	// A bus of this test's own, so that ending it disturbs nobody else. With --nofork the daemon
	// stays the child process that is held here, and it prints its address on standard output for
	// NextLine.
	auto bus = std::make_unique<RunningCommand>(
	    std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"});
	std::string address;
	ASSERT_TRUE(bus->NextLine(address));
	// Copied into a string, since setenv may invalidate the pointer getenv returned. SetUp has
	// already skipped the test if the variable is unset.
	const std::string saved = getenv("DBUS_SESSION_BUS_ADDRESS");
	setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
	StartService();
	StartProgram();
	// The program goes onto the bus after its first frame.
	EXPECT_TRUE(WaitFor([&] {
		// The plain name is enough here: no other program is on this new bus to have taken it.
		return RunCommand({"gdbus", "call", "--address", address, "--dest", "org.freedesktop.DBus",
		                   "--object-path", "/org/freedesktop/DBus", "--method",
		                   "org.freedesktop.DBus.NameHasOwner",
		                   "org.mpris.MediaPlayer2.wrenfold"}) == "(true,)";
	}));
	setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
	// The bus goes only after the program was seen on it, and before sign-in, so everything below
	// runs with the connection lost.
	bus.reset();

	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Midnight Switchback"); }))
	    << Status();
	// Pausing shows that the controls still answer, not only that the sound goes on.
	ClickButtonLabelled("⏸  Pause");
	EXPECT_TRUE(WaitFor([&] { return ButtonLabel(0) == "▶  Play"; }));
}

} // namespace
