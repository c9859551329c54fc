// The program when things go wrong around it: a station whose every track fails, playlists
// that come empty or late, a station changed while its playlist is on the way, a machine
// without a sound device, a key store that does not answer.
#include "AppTestSupport.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "WindowTesting.h"

using namespace wf::testing;

namespace {

// Night Owls Radio: "Midnight Switchback", "Paper Lanterns", "Slow Tide" (no length), all
// skippable.
constexpr int32 kNightOwls = 1;
// Chansons d'été: "Été indien", "Copper Kettle", Say "Hello".
constexpr int32 kChansons = 2;

bool StartsWith(const std::string& text, const char* prefix)
{
	return text.rfind(prefix, 0) == 0;
}

devservice::FaultRule SlowPlaylists(int delayMs, int count)
{
	devservice::FaultRule rule;
	rule.fault = devservice::Fault::Slow;
	rule.method = "station.getPlaylist";
	rule.count = count;
	rule.delayMs = delayMs;
	return rule;
}

class FaultsTest : public AppTest
{
protected:
	int MediaRequests() { return CountRequests("GET"); }

	// Waits `seconds` and says whether `count` stayed where it was meanwhile.
	bool StaysAt(const std::function<int()>& count, double seconds)
	{
		const int before = count();
		WaitFor([&] { return count() != before; }, seconds);
		return count() == before;
	}

	// Signs in and plays while the key store does not answer: the stations come in while the
	// save is still waited for, the user is told that the password was not remembered, and
	// the address alone is kept.
	void SignInAndPlayWithoutAKeyStore();
};

TEST_F(FaultsTest, AStationWhoseEveryTrackFailsStopsAskingUntilTheUserMovesOn)
{
	StartService();
	fService->InjectFault(devservice::Fault::BrokenTracks, "station.getPlaylist", -1);
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return Status() == "No playable tracks on this station."; }))
	    << Status();
	// One playlist, its three tracks tried once each (and their covers), then quiet.
	EXPECT_EQ(CountRequests("station.getPlaylist"), 1);
	EXPECT_LE(MediaRequests(), 6);
	EXPECT_TRUE(StaysAt([&] { return CountRequests("station.getPlaylist"); }, 2));
	EXPECT_TRUE(StaysAt([&] { return MediaRequests(); }, 0.1));
	EXPECT_EQ(ButtonLabel(0), "▶  Play");
	EXPECT_EQ(TimeLabel(), "--:-- / --:--");

	// Next tries again, once; with the service mended it plays.
	ClickButtonLabelled("⏭  Next");
	ASSERT_TRUE(WaitFor([&] { return CountRequests("station.getPlaylist") == 2; }));
	ASSERT_TRUE(WaitFor([&] { return Status() == "No playable tracks on this station."; }))
	    << Status();
	fService->ClearFaults();
	ClickButtonLabelled("⏭  Next");
	EXPECT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  "); })) << Status();

	// A station chosen starts afresh as well.
	fService->InjectFault(devservice::Fault::BrokenTracks, "station.getPlaylist", -1);
	ChooseStation(kChansons);
	EXPECT_TRUE(WaitFor([&] { return Status() == "No playable tracks on this station."; }))
	    << Status();
}

// Playlists that come empty are asked for again after a pause that grows, not at once.
TEST_F(FaultsTest, EmptyPlaylistsAreAskedForAgainAfterGrowingPauses)
{
	StartService();
	fService->InjectFault(devservice::Fault::EmptyPlaylist, "station.getPlaylist", -1);
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	// Asked at once, then after 1, 2 and 4 s: the fourth request comes some 7 s on.
	ASSERT_TRUE(WaitFor([&] { return CountRequests("station.getPlaylist") == 3; }, 10));
	EXPECT_EQ(Status(), "Buffering…");
	EXPECT_TRUE(StaysAt([&] { return CountRequests("station.getPlaylist"); }, 1.5));
	fService->ClearFaults();
	EXPECT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  "); }, 20)) << Status();
}

// The first station's playlist is still on its way when the user picks another: it is not
// queued behind the second station's tracks.
TEST_F(FaultsTest, APlaylistForTheStationLeftIsDropped)
{
	// Tracks long enough that only Next moves on.
	devservice::Options options;
	options.trackSeconds = 20;
	StartService(options);
	fService->InjectFault(SlowPlaylists(1500, 1));
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kChansons);
	ASSERT_TRUE(WaitFor([&] { return CountRequests("station.getPlaylist") == 1; }));
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Midnight Switchback"); }))
	    << Status();
	// The late reply has come meanwhile and changed nothing; the station's own tracks follow.
	std::this_thread::sleep_for(std::chrono::milliseconds(1600));
	for (const char* next : {"▶  Paper Lanterns", "▶  Slow Tide", "▶  Midnight Switchback"}) {
		ClickButtonLabelled("⏭  Next");
		ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), next); })) << Status();
	}
}

// A slow service: the clock asks for the next playlist once while the request is out, and
// the playlist that arrives while a track loads leaves that track loading.
TEST_F(FaultsTest, ASlowServiceIsAskedOnceAndItsPlaylistLeavesTheLoadingTrackAlone)
{
	devservice::Options options;
	options.trackSeconds = 3;
	StartService(options);
	fService->InjectFault(SlowPlaylists(2500, -1));
	devservice::FaultRule slowMedia;
	slowMedia.fault = devservice::Fault::Slow;
	slowMedia.method = "GET";
	slowMedia.count = -1;
	slowMedia.delayMs = 2000;
	fService->InjectFault(slowMedia);
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	// Paper Lanterns asks for more in its first second; the playlist comes 2.5 s later,
	// while Slow Tide's download still waits.
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Paper Lanterns"); }, 30)) << Status();
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "Loading: Slow Tide"); }, 10))
	    << Status();
	EXPECT_TRUE(WaitFor([&] { return Status() == "▶  Slow Tide  —  Lowland Brass"; }, 10))
	    << Status();
	EXPECT_EQ(CountRequests("station.getPlaylist"), 2);
}

// Without a sound device the track still takes its time: the status says there is no
// sound, and the clock moves on to the next track at the end of each one.
TEST_F(FaultsTest, WithoutASoundDeviceTheClockEndsEachTrack)
{
	setenv("SDL_AUDIODRIVER", "wrenfold-no-such-driver", 1);
	StartService();
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] {
		return Status() == "▶  Midnight Switchback  —  The Night Owls  (no sound output)";
	})) << Status();
	EXPECT_TRUE(WaitFor([&] { return TimeLabel() == "0:01 / 0:02"; })) << TimeLabel();
	ASSERT_TRUE(WaitFor([&] {
		return Status() == "▶  Paper Lanterns  —  The Night Owls  (no sound output)";
	})) << Status();
	// A track without a length ends with its sound too.
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Slow Tide"); })) << Status();
	EXPECT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Midnight Switchback"); }))
	    << Status();
}

// A Secret Service that never answers, as a keyring that hangs: a session bus of its own
// on which a connection owns the service's name and drops every call it gets.
class SilentSecretService
{
public:
	SilentSecretService()
	{
		int pipeFds[2];
		if (pipe(pipeFds) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
		posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
		char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
		                const_cast<char*>("--nofork"), const_cast<char*>("--print-address"),
		                nullptr};
		const bool spawned =
		    posix_spawnp(&fBusPid, "dbus-daemon", &actions, nullptr, argv, environ) == 0;
		posix_spawn_file_actions_destroy(&actions);
		close(pipeFds[1]);
		char line[512] = {};
		ssize_t got = spawned ? read(pipeFds[0], line, sizeof(line) - 1) : -1;
		close(pipeFds[0]);
		if (got <= 0)
			return;
		fAddress.assign(line, size_t(got));
		fAddress.erase(fAddress.find_last_not_of("\n") + 1);
		fConnection = g_dbus_connection_new_for_address_sync(
		    fAddress.c_str(),
		    GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
		                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
		    nullptr, nullptr, nullptr);
		if (fConnection == nullptr)
			return;
		g_dbus_connection_add_filter(fConnection, Drop, nullptr, nullptr);
		GVariant* reply = g_dbus_connection_call_sync(
		    fConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
		    "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u),
		    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
		if (reply != nullptr) {
			guint32 result = 0;
			g_variant_get(reply, "(u)", &result);
			fOwned = result == 1; // the primary owner
			g_variant_unref(reply);
		}
	}

	~SilentSecretService()
	{
		if (fConnection != nullptr)
			g_object_unref(fConnection);
		if (fBusPid > 0) {
			kill(fBusPid, SIGTERM);
			waitpid(fBusPid, nullptr, 0);
		}
	}

	bool Running() const { return fOwned; }
	const std::string& Address() const { return fAddress; }

private:
	static GDBusMessage* Drop(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
	{
		if (incoming &&
		    g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
			g_object_unref(message);
			return nullptr;
		}
		return message;
	}

	pid_t fBusPid = -1;
	std::string fAddress;
	GDBusConnection* fConnection = nullptr;
	bool fOwned = false;
};

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), {});
}

void FaultsTest::SignInAndPlayWithoutAKeyStore()
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	const std::string credentials = fHome + "/config/settings/Wrenfold/credentials";
	EXPECT_EQ(ReadFile(credentials), "");
	ASSERT_TRUE(WaitFor([&] { return Status() == "Password not remembered (no key store)."; }))
	    << Status();
	// The address is kept; the password is not, anywhere.
	EXPECT_EQ(ReadFile(credentials), "demo@wrenfold.test\n");
	ChooseStation(kNightOwls);
	EXPECT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Midnight Switchback"); }))
	    << Status();
	EXPECT_TRUE(WaitFor([&] { return !AudioOutput().empty(); }));
}

TEST_F(FaultsTest, AKeyStoreThatDoesNotAnswerHoldsUpNothingAndIsReportedOnce)
{
	SilentSecretService keyring;
	ASSERT_TRUE(keyring.Running());
	setenv("DBUS_SESSION_BUS_ADDRESS", keyring.Address().c_str(), 1);
	SignInAndPlayWithoutAKeyStore();
}

// Nothing on the bus answers: the media session's connection waits in its handshake, the key
// store's calls run out of time, and quitting does not wait for either.
TEST_F(FaultsTest, ASessionBusThatNeverAnswersHoldsUpNothing)
{
	SilentSessionBus bus;
	ASSERT_TRUE(bus.Listening());
	setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
	SignInAndPlayWithoutAKeyStore();
	QuitProgram();
}

} // namespace
