// The desktop's media-player interface from outside, as the desktop and playerctl see it, on
// the private session bus of scripts/session-run (or, for a bus that goes away, one of the
// test's own).
#include <MediaSession.h>

#include <Looper.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Command.h"
#include "ScratchDir.h"

namespace {

using wftest::RunCommand;
using wftest::RunningCommand;

// Keeps what the session posts.
class RequestLooper : public BLooper
{
public:
	RequestLooper() : BLooper("requests") {}

	// Runs on the looper's thread. It stores a copy, since the looper disposes of the message
	// after dispatch, and wakes a test blocked in Next.
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// The next message not taken yet; false when none comes within 10 seconds.
	bool Next(BMessage& message)
	{
		std::unique_lock<std::mutex> hold(fLock);
		// The predicate is tested before sleeping, so a message that came before the call is
		// returned at once, and a spurious wakeup just goes on waiting.
		if (!fChanged.wait_for(hold, std::chrono::seconds(10),
		                       [&] { return fTaken < fMessages.size(); }))
			return false;
		message = fMessages[fTaken++];
		return true;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
	// Index of the next message to hand out, never above fMessages.size(). Taken messages stay in
	// the vector: with three stored and fTaken at 1, Next returns the second and leaves 2.
	size_t fTaken = 0;
};

// Polls every 10 ms and returns whether the condition came true in time. The condition is tested
// before the deadline, so one that already holds succeeds without a sleep, and one that comes true
// during the last sleep still counts. Fractions of a second work: 0.25 becomes 250 ms.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 10)
{
	const auto deadline =
	    std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

// Gives each test a running looper as the target for requests. The session is not started in
// SetUp, because one test has to choose the bus address before its session is constructed.
class MediaSessionTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Skipping here leaves fLooper null. TearDown still runs after a skip, which is why it
		// checks the pointer.
		if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
			GTEST_SKIP() << "no D-Bus session (run through scripts/session-run)";
		fLooper = new RequestLooper();
		fLooper->Run();
	}

	void TearDown() override
	{
		// The session goes first, because it holds a messenger to the looper and could still post
		// to it. Quit then needs the lock and deletes the looper, so there is no delete here.
		fSession.reset();
		if (fLooper != nullptr && fLooper->Lock())
			fLooper->Quit();
	}

	// A session under a name of this process's own, so that parallel tests keep apart.
	void StartSession()
	{
		fSession = std::make_unique<MediaSession>(fName.c_str(), "Wrenfold",
		                                          "org.wrenfold.Wrenfold", BMessenger(fLooper));
		// The name may not be there yet when the constructor returns; an empty BusName means that
		// the session is not on the bus.
		ASSERT_TRUE(WaitUntil([&] { return !fSession->BusName().empty(); }));
		EXPECT_EQ(fSession->BusName(), "org.mpris.MediaPlayer2." + fName);
	}

	void PublishPlaying() { PublishPlaying(*fSession); }

	// Publishes the state the tests compare against. Times are in microseconds: the track lasts
	// 180000000, or 3 minutes, and plays from 30000000, or 30 seconds. The number 7 must agree
	// with TrackPath.
	void PublishPlaying(MediaSession& session)
	{
		MediaSession::Track track;
		track.number = 7;
		track.title = "Owl at Dusk";
		track.artist = "The Night Shift";
		track.album = "Late Hours";
		track.length = 180000000;
		track.artPath = fArt;
		// Written before SetTrack, as art whose file is missing is not offered to the desktop.
		std::ofstream(fArt) << "not really a JPEG";
		session.SetTrack(track);
		session.SetState(MediaSession::kPlaying, 30000000);
		session.SetVolume(0.8);
		MediaSession::Abilities abilities;
		abilities.canPlay = abilities.canPause = abilities.canSeek = true;
		abilities.canGoPrevious = true;
		// The one ability left off, so that a test can tell a published false from a published
		// true. A test that sends "next" has to switch it on first.
		abilities.canGoNext = false;
		session.SetAbilities(abilities);
	}

	std::string Playerctl(const std::vector<std::string>& arguments)
	{
		// The -p option picks this process's player, so another one on the same bus cannot answer
		// instead.
		std::vector<std::string> argv = {"playerctl", "-p", fName};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		return RunCommand(argv);
	}

	// Returns only the start of the command line; callers append the method's arguments before
	// running it.
	std::vector<std::string> Gdbus(const char* method) const
	{
		return {"gdbus",
		        "call",
		        "--session",
		        "--dest",
		        "org.mpris.MediaPlayer2." + fName,
		        "--object-path",
		        "/org/mpris/MediaPlayer2",
		        "--method",
		        method};
	}

	// Returns the value as gdbus prints it, a variant inside a one-element tuple: a true property
	// reads "(<true>,)".
	std::string Property(const char* interface, const char* name)
	{
		std::vector<std::string> argv = Gdbus("org.freedesktop.DBus.Properties.Get");
		argv.insert(argv.end(), {interface, name});
		return RunCommand(argv);
	}

	// Object path of the track that PublishPlaying sets. In process 1234 it is
	// "/org/wftest1234/track/7".
	std::string TrackPath() const { return "/org/" + fName + "/track/7"; }

	const std::string fName = "wftest" + std::to_string(getpid());
	wftest::ScratchDir fScratch{"wf-media-session"};
	// Built from fScratch, so it must stay declared after it: members are initialised in the order
	// of declaration.
	const std::string fArt = fScratch.File("cover.jpg");
	RequestLooper* fLooper = nullptr;
	std::unique_ptr<MediaSession> fSession;
};

TEST_F(MediaSessionTest, RequestsFromOutsideArePostedToTheTarget)
{
	StartSession();
	PublishPlaying();
	// playerctl asks only a player that says it can go on.
	MediaSession::Abilities all;
	all.canPlay = all.canPause = all.canSeek = all.canGoNext = all.canGoPrevious = true;
	fSession->SetAbilities(all);
	const std::string player = "org.mpris.MediaPlayer2.Player";
	auto seek = Gdbus("org.mpris.MediaPlayer2.Player.Seek");
	// The "--" ends gdbus's options; without it the negative offset would be parsed as one.
	seek.insert(seek.end(), {"--", "-5000000"});
	auto setPosition = Gdbus("org.mpris.MediaPlayer2.Player.SetPosition");
	setPosition.insert(setPosition.end(), {TrackPath(), "2000000"});
	auto otherTrack = Gdbus("org.mpris.MediaPlayer2.Player.SetPosition");
	// Names track 6 while 7 is current, as a caller with outdated metadata would. The request must
	// not move the current track.
	otherTrack.insert(otherTrack.end(), {"/org/" + fName + "/track/6", "2000000"});
	auto beyondTheEnd = Gdbus("org.mpris.MediaPlayer2.Player.SetPosition");
	// One microsecond past the length of 180000000, the nearest position that has to be ignored.
	beyondTheEnd.insert(beyondTheEnd.end(), {TrackPath(), "180000001"});
	auto volume = Gdbus("org.freedesktop.DBus.Properties.Set");
	// Below the valid range. It is not ignored but posted as volume 0, as the table below expects.
	volume.insert(volume.end(), {"--", player, "Volume", "<-0.5>"});
	auto pl = [&](const char* command) {
		return std::vector<std::string>{"playerctl", "-p", fName, command};
	};
	// One command and the request it should cause. The position is compared only for the seek and
	// set-position requests, and the volume only for the volume request; elsewhere the zeros are
	// fillers.
	struct Case
	{
		std::vector<std::string> command;
		int32 request; // -1: ignored, nothing posted
		int64 position;
		double volume;
	} cases[] = {
	    {pl("play-pause"), MediaSession::kPlayPause, 0, 0},
	    {pl("play"), MediaSession::kPlay, 0, 0},
	    {pl("pause"), MediaSession::kPause, 0, 0},
	    {pl("stop"), MediaSession::kStop, 0, 0},
	    {pl("next"), MediaSession::kNext, 0, 0},
	    {pl("previous"), MediaSession::kPrevious, 0, 0},
	    {{"playerctl", "-p", fName, "volume", "0.25"}, MediaSession::kSetVolume, 0, 0.25},
	    {volume, MediaSession::kSetVolume, 0, 0},
	    {seek, MediaSession::kSeek, -5000000, 0},
	    {otherTrack, -1, 0, 0},
	    {beyondTheEnd, -1, 0, 0},
	    {setPosition, MediaSession::kSetPosition, 2000000, 0},
	};
	std::vector<int32> expected, received;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.command.back());
		int status = -1;
		RunCommand(c.command, &status);
		// Checked before the ignored cases are left out: ignoring a request still means a
		// successful reply to the caller, not an error.
		EXPECT_EQ(status, 0);
		if (c.request < 0)
			continue;
		// Requests arrive in order, so an ignored one would show up in place of this one.
		BMessage message;
		ASSERT_TRUE(fLooper->Next(message));
		EXPECT_EQ(message.what, uint32(MediaSession::kRequest));
		EXPECT_EQ(message.GetInt32(MediaSession::kRequestField, -1), c.request);
		if (c.request == MediaSession::kSeek || c.request == MediaSession::kSetPosition) {
			// No case expects -1, so a message without the field fails here.
			EXPECT_EQ(message.GetInt64(MediaSession::kPositionField, -1), c.position);
		}
		if (c.request == MediaSession::kSetVolume) {
			EXPECT_DOUBLE_EQ(message.GetDouble(MediaSession::kVolumeField, -1), c.volume);
		}
	}
}

// Calls the player does not take are answered with the error that says why, and post
// nothing.
TEST_F(MediaSessionTest, CallsItCannotTakeAreAnsweredWithErrors)
{
	StartSession();
	PublishPlaying();
	const std::string player = "string:org.mpris.MediaPlayer2.Player";
	// Each call is in dbus-send's syntax, paired with the last part of the expected error name.
	// Similar failures are kept apart: Rewind is no method of the interface and gives
	// UnknownMethod, while OpenUri is one that this player does not support and gives
	// NotSupported.
	const std::pair<std::string, const char*> cases[] = {
	    {"org.freedesktop.DBus.Properties.Set " + player + " string:Volume variant:string:loud",
	     "InvalidArgs"},
	    {"org.freedesktop.DBus.Properties.Set " + player + " string:Rate variant:double:2",
	     "PropertyReadOnly"},
	    {"org.freedesktop.DBus.Properties.Get " + player + " string:Loudness", "UnknownProperty"},
	    {"org.freedesktop.DBus.Properties.GetAll string:org.example.Nothing", "UnknownInterface"},
	    {"org.freedesktop.DBus.Properties.Get " + player, "InvalidArgs"},
	    {"org.mpris.MediaPlayer2.Player.Seek string:soon", "InvalidArgs"},
	    {"org.mpris.MediaPlayer2.Player.Rewind", "UnknownMethod"},
	    {"org.mpris.MediaPlayer2.Player.OpenUri string:file:///tmp/a.mp3", "NotSupported"},
	};
	for (const auto& [call, error] : cases) {
		SCOPED_TRACE(call);
		int status = -1;
		// Run through a shell, which splits the call into arguments and joins stderr to the
		// output, as dbus-send reports the error there.
		const std::string output =
		    RunCommand({"sh", "-c",
		                "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2." + fName +
		                    " /org/mpris/MediaPlayer2 " + call + " 2>&1"},
		               &status);
		EXPECT_NE(status, 0);
		EXPECT_NE(output.find(std::string("org.freedesktop.DBus.Error.") + error),
		          std::string::npos)
		    << output;
	}
	// Still serving, and the first request posted is the next one made.
	EXPECT_EQ(Playerctl({"status"}), "Playing");
	Playerctl({"stop"});
	BMessage message;
	ASSERT_TRUE(fLooper->Next(message));
	EXPECT_EQ(message.GetInt32(MediaSession::kRequestField, -1), MediaSession::kStop);
}

TEST_F(MediaSessionTest, ThePublishedStateIsWhatTheDesktopReads)
{
	StartSession();
	PublishPlaying();
	EXPECT_EQ(Playerctl({"metadata", "--format",
	                     "{{mpris:trackid}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|"
	                     "{{mpris:length}}|{{mpris:artUrl}}"}),
	          "'" + TrackPath() + "'|Owl at Dusk|The Night Shift|Late Hours|180000000|file://" +
	              fArt);
	EXPECT_EQ(Playerctl({"status"}), "Playing");
	EXPECT_EQ(Playerctl({"volume"}), "0.800000");
	// The position goes on with the clock from the one published.
	const double position = std::stod(Playerctl({"position"}));
	// Published at 30 seconds and still playing, so it can only have grown; the 10 seconds above
	// that allow for the commands run since.
	EXPECT_GE(position, 30.0);
	EXPECT_LT(position, 40.0);
	const std::pair<const char*, const char*> expected[] = {
	    {"Identity", "(<'Wrenfold'>,)"}, {"DesktopEntry", "(<'org.wrenfold.Wrenfold'>,)"},
	    {"CanQuit", "(<false>,)"},       {"CanRaise", "(<false>,)"},
	    {"HasTrackList", "(<false>,)"},
	};
	for (const auto& [name, value] : expected)
		EXPECT_EQ(Property("org.mpris.MediaPlayer2", name), value) << name;
	const std::pair<const char*, const char*> player[] = {
	    {"CanGoNext", "(<false>,)"}, {"CanGoPrevious", "(<true>,)"}, {"CanPlay", "(<true>,)"},
	    {"CanPause", "(<true>,)"},   {"CanSeek", "(<true>,)"},       {"CanControl", "(<true>,)"},
	    {"Rate", "(<1.0>,)"},
	};
	for (const auto& [name, value] : player)
		EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", name), value) << name;

	// Texts that are not UTF-8 reach the desktop mended, not as a broken reply; without
	// its file the art is not offered.
	MediaSession::Track odd;
	odd.number = 8;
	// The byte E9 is an e with acute accent in Latin-1, but in UTF-8 it opens a sequence that
	// never follows. The reply must carry the replacement character U+FFFD, bytes EF BF BD, in its
	// place.
	odd.title = "Caf\xe9";
	odd.artPath = fScratch.File("missing.jpg");
	fSession->SetTrack(odd);
	fSession->SetState(MediaSession::kPaused, 0);
	// Nothing after the bar: the art URL is left out because missing.jpg was never written.
	EXPECT_EQ(Playerctl({"metadata", "--format", "{{xesam:title}}|{{mpris:artUrl}}"}),
	          "Caf\xef\xbf\xbd|");
	EXPECT_EQ(Playerctl({"status"}), "Paused");
	// Unlike in the playing state, the clock does not move a paused position, so an exact value
	// can be compared.
	EXPECT_EQ(Playerctl({"position"}), "0.000000");

	// Signed out: nothing to play.
	fSession->SetTrack(MediaSession::Track());
	fSession->SetState(MediaSession::kStopped, 0);
	fSession->SetAbilities(MediaSession::Abilities());
	EXPECT_EQ(Playerctl({"status"}), "Stopped");
	// The track ID is the only entry: a default Track must not show up as empty title or artist
	// fields.
	EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "Metadata"),
	          "(<{'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/TrackList/NoTrack'>}>,)");
	EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "CanPlay"), "(<false>,)");
}

TEST_F(MediaSessionTest, ChangesAreSignalled)
{
	StartSession();
	RunningCommand monitor({"gdbus", "monitor", "--session", "--dest",
	                        "org.mpris.MediaPlayer2." + fName, "--object-path",
	                        "/org/mpris/MediaPlayer2"});
	std::string line;
	ASSERT_TRUE(monitor.LineWith("Monitoring signals", line));
	// gdbus may say so before the bus has its subscription: change the volume until a
	// change reaches it.
	bool heard = false;
	// Each pass sets a new volume, since repeating a value signals nothing. Fifty waits of 0.2
	// seconds make about 10 seconds at most, and the values stay within 0.01 to 0.50, so the 0.8
	// published next is still a change.
	for (int i = 1; i <= 50 && !heard; i++) {
		fSession->SetVolume(i / 100.0);
		heard = monitor.LineWith("PropertiesChanged", line, 0.2);
	}
	ASSERT_TRUE(heard);

	// What is published at once comes in one signal, or in a few when the session's thread
	// flushes in between.
	PublishPlaying();
	std::string signalled;
	// The volume is matched as "<0.8" without its end, because a double may be printed with more
	// digits.
	for (const char* part : {"'PlaybackStatus': <'Playing'>", "'Metadata'", "'Owl at Dusk'",
	                         "'Volume': <0.8", "'CanGoPrevious': <true>", "'CanPlay': <true>"}) {
		// Signals are gathered in one string, and another is read only when the part is not there
		// yet. Several parts can share a signal, so waiting for a new line per part would hang
		// until the timeout.
		while (signalled.find(part) == std::string::npos &&
		       monitor.LineWith("PropertiesChanged", line))
			signalled += line;
		EXPECT_NE(signalled.find(part), std::string::npos) << part << " in " << signalled;
	}

	fSession->Seeked(90000000);
	ASSERT_TRUE(monitor.LineWith("Seeked", line));
	EXPECT_NE(line.find("int64 90000000"), std::string::npos) << line;

	// The same values again are no change; the next real one is signalled alone.
	PublishPlaying();
	fSession->SetState(MediaSession::kPaused, 90000000);
	ASSERT_TRUE(monitor.LineWith("PropertiesChanged", line));
	// The braces are part of the match: they show that PlaybackStatus is the only entry, so
	// neither the repeated values nor the new position came along.
	EXPECT_NE(line.find("{'PlaybackStatus': <'Paused'>}"), std::string::npos) << line;
}

TEST_F(MediaSessionTest, ASecondPlayerOfTheSameNameTakesAnInstanceName)
{
	StartSession();
	// Lives in the same process and asks for the same name while fSession still owns it, so it has
	// to fall back on the name with the process ID.
	MediaSession second(fName.c_str(), "Wrenfold", "org.wrenfold.Wrenfold", BMessenger(fLooper));
	ASSERT_TRUE(WaitUntil([&] { return !second.BusName().empty(); }));
	EXPECT_EQ(second.BusName(),
	          "org.mpris.MediaPlayer2." + fName + ".instance" + std::to_string(getpid()));
	// The first player must keep its name when the second one arrives.
	EXPECT_EQ(fSession->BusName(), "org.mpris.MediaPlayer2." + fName);
}

// Without a bus nothing is shown and nothing waits; a bus that goes away takes the session
// with it and leaves the program alone.
TEST_F(MediaSessionTest, NoBusOrABusThatGoesAway)
{
	// Copied into a string, because the setenv calls below may invalidate the pointer that getenv
	// returns.
	const std::string saved = getenv("DBUS_SESSION_BUS_ADDRESS");
	// The address is in the environment only while the constructor runs, so the session has to
	// pick it up there. Restoring it keeps later commands and tests on the usual bus.
	auto startOn = [&](const std::string& address) {
		setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
		fSession = std::make_unique<MediaSession>(fName.c_str(), "Wrenfold",
		                                          "org.wrenfold.Wrenfold", BMessenger(fLooper));
		setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
	};
	startOn("unix:path=/nonexistent/wrenfold-bus");
	PublishPlaying();
	// Nothing is expected to happen, so there is no condition to poll; the pause gives a name time
	// to appear if one wrongly would.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(fSession->BusName(), "");
	fSession.reset();

	// With --nofork the daemon stays the direct child, so dropping the RunningCommand ends the bus
	// itself. --print-address=1 writes the address to standard output, where the test reads it as
	// the first line.
	auto bus = std::make_unique<RunningCommand>(
	    std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"});
	std::string address;
	ASSERT_TRUE(bus->NextLine(address));
	startOn(address);
	// The session must own its name before the bus is taken away; otherwise the empty name awaited
	// below would prove nothing.
	ASSERT_TRUE(WaitUntil([&] { return !fSession->BusName().empty(); }));
	PublishPlaying();
	bus.reset();
	EXPECT_TRUE(WaitUntil([&] { return fSession->BusName().empty(); }));
	// Still harmless to use, and to destroy.
	PublishPlaying();
	fSession->Seeked(0);
	fSession.reset();
}

} // namespace
