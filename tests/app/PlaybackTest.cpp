// Playing a station against the development service: the order of tracks, the clock,
// refills, skipping, feedback, pause, volume, failed downloads and quitting mid-way.
#include "AppTestSupport.h"

#include <Message.h>
#include <Messenger.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "WindowTesting.h"

using namespace wf::testing;

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
	return text.rfind(prefix, 0) == 0;
}

bool HasSound(const std::vector<int16_t>& samples, size_t from = 0)
{
	for (size_t i = from; i < samples.size(); i++)
		if (samples[i] != 0)
			return true;
	return false;
}

// Night Owls Radio: "Midnight Switchback", "Paper Lanterns", "Slow Tide" (no length).
constexpr int32 kNightOwls = 1;
// Chansons d'été: "Été indien", "Copper Kettle" (no skipping), Say "Hello".
constexpr int32 kChansons = 2;

TEST_F(AppTest, AStationPlaysItsTracksInOrderAndAsksForMoreNearTheEnd)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	std::string first = Status();
	EXPECT_TRUE(first == "Fetching playlist…" || StartsWith(first, "Loading: ")) << first;

	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Midnight Switchback  —  The Night Owls"; }))
	    << Status();
	EXPECT_EQ(NowPlayingTitle(), "Midnight Switchback");
	EXPECT_STREQ(fWindow->Title(), "Wrenfold — Midnight Switchback");
	EXPECT_EQ(ButtonLabel(0), "⏸  Pause");
	// The clock moves the time label and the progress bar.
	ASSERT_TRUE(WaitFor([&] { return TimeLabel() == "0:01 / 0:02"; })) << TimeLabel();
	EXPECT_EQ(Progress(), 500);
	// Each player opens the driver afresh, so its file holds the current track's sound.
	EXPECT_TRUE(WaitFor([&] { return HasSound(AudioOutput()); }));
	// Let the cover arrive for the screenshot.
	WaitFor([&] { return Progress() >= 500 && TimeLabel() != "0:01 / 0:02"; }, 0.4);
	SavePng(fWindow, WF_ARTEFACT_DIR "/player.png");

	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Paper Lanterns  —  The Night Owls"; }))
	    << Status();
	// With one track left in the queue, a tick inside the last 30 s asks for more.
	EXPECT_TRUE(WaitFor([&] { return CountRequests("station.getPlaylist") >= 2; }));

	// The track without a length shows no total and still ends.
	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Slow Tide  —  Lowland Brass"; })) << Status();
	EXPECT_TRUE(WaitFor([&] { return Status() == "▶  Midnight Switchback  —  The Night Owls"; }))
	    << Status();
}

TEST_F(AppTest, TheArtFileIsPrivateAndAnythingPlantedInItsPlaceIsLeftAlone)
{
	// Someone who shares the temporary directory plants something where the art goes: it
	// stays as it is, nothing waits on it, and the cover still shows.
	const std::string art = fHome + "/wrenfold_art.jpg", victim = fHome + "/victim";
	{
		std::ofstream(victim) << "keep";
	}
	struct Case
	{
		const char* name;
		std::function<int()> plant;
		mode_t type;
	} cases[] = {
	    {"a link", [&] { return symlink(victim.c_str(), art.c_str()); }, S_IFLNK},
	    {"a FIFO", [&] { return mkfifo(art.c_str(), 0666); }, S_IFIFO},
	    {"a second name of a file", [&] { return link(victim.c_str(), art.c_str()); }, S_IFREG},
	};
	StartService();
	StartProgram();
	SignInAndLoadStations();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(c.plant(), 0);
		ChooseStation(kNightOwls);
		ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Midnight Switchback"); }))
		    << Status();
		EXPECT_TRUE(WaitFor([&] { return NowPlayingHasArt(); }));
		std::ifstream in(victim);
		std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_EQ(kept, "keep");
		struct stat info = {};
		ASSERT_EQ(lstat(art.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & S_IFMT, c.type);
		ASSERT_EQ(unlink(art.c_str()), 0);
	}

	// Without them the next cover lands in a file only the user can read.
	struct stat info = {};
	EXPECT_TRUE(WaitFor([&] { return lstat(art.c_str(), &info) == 0 && info.st_size > 0; }));
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A file longer than the longest track decoded plays its beginning, and the status says
// so. A long file takes too long to make here, so the decode worker's report is sent as
// it would send it.
// Cutting a real file needs more than half an hour of sound, so the first worker's report
// comes again, now with "cut". The track outlasts every wait of this test: its sound is
// played in real time, so it cannot end, and the next worker cannot take over, before the
// report is handled.
TEST_F(AppTest, ATrackCutShortSaysSo)
{
	devservice::Options options;
	options.trackSeconds = 30;
	StartService(options);
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Midnight Switchback  —  The Night Owls"; }))
	    << Status();
	BMessage decoded('Dcod');
	decoded.AddBool("cut", true);
	decoded.AddInt32("worker", 1); // the first track's
	BMessenger(fWindow).SendMessage(&decoded);
	EXPECT_TRUE(WaitFor([&] {
		return Status() == "▶  Midnight Switchback  —  The Night Owls  (first 30 minutes)";
	})) << Status();
}

TEST_F(AppTest, NextSkipsUnlessTheTrackForbidsIt)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kChansons);
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  \xc3\x89t\xc3\xa9 indien"); }))
	    << Status();
	ClickButtonLabelled("⏭  Next");
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Copper Kettle"); })) << Status();
	ClickButtonLabelled("⏭  Next");
	EXPECT_EQ(Status(), "Skip limit reached.");
	EXPECT_EQ(NowPlayingTitle(), "Copper Kettle");
}

TEST_F(AppTest, FeedbackReachesTheService)
{
	struct Case
	{
		const char* button;
		const char* method;
		int32 rating; // what the now-playing view shows while the track stays
		bool movesOn;
	} cases[] = {
	    {"▲  Like", "station.addFeedback", 1, false},
	    {"▼  Dislike", "station.addFeedback", 0, true},
	    {"😴  Tired", "user.sleepSong", 0, true},
	};
	StartService();
	StartProgram();
	SignInAndLoadStations();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.button);
		ChooseStation(kNightOwls);
		ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  "); })) << Status();
		std::string title = NowPlayingTitle();
		int before = CountRequests(c.method);
		ClickButtonLabelled(c.button);
		EXPECT_TRUE(WaitFor([&] { return CountRequests(c.method) == before + 1; }));
		if (c.movesOn) {
			EXPECT_TRUE(WaitFor([&] { return NowPlayingTitle() != title; }));
		} else {
			EXPECT_EQ(NowPlayingTitle(), title);
			EXPECT_EQ(NowPlayingRating(), c.rating);
		}
	}
	// The like went out as a positive rating of that track.
	bool liked = false;
	for (const devservice::LoggedRequest& request : fService->Requests())
		if (request.method == "station.addFeedback" &&
		    request.body.find("\"isPositive\":true") != std::string::npos)
			liked = true;
	EXPECT_TRUE(liked);
}

TEST_F(AppTest, PauseStopsTheClockAndResumeContinues)
{
	devservice::Options options;
	options.trackSeconds = 8;
	StartService(options);
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return TimeLabel() == "0:01 / 0:08"; })) << TimeLabel();
	ClickButtonLabelled("⏸  Pause");
	EXPECT_EQ(ButtonLabel(0), "▶  Play");
	std::string paused = TimeLabel();
	// Time is the behaviour here: the label must not move while paused.
	EXPECT_FALSE(WaitFor([&] { return TimeLabel() != paused; }, 2.5));
	ClickButtonLabelled("▶  Play");
	EXPECT_EQ(ButtonLabel(0), "⏸  Pause");
	EXPECT_TRUE(WaitFor([&] { return TimeLabel() != paused; })) << TimeLabel();
	EXPECT_TRUE(StartsWith(Status(), "▶  Midnight Switchback"));
}

TEST_F(AppTest, VolumeIsThePlayersGain)
{
	devservice::Options options;
	options.trackSeconds = 8;
	StartService(options);
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Midnight Switchback"); }));
	ASSERT_TRUE(WaitFor([&] { return HasSound(AudioOutput()); }));

	BMessage mute('Volm');
	mute.AddInt32("vol", 0);
	fWindow->PostMessage(&mute);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	// Past a few buffers already on their way, the driver hears silence.
	size_t from = AudioOutput().size() + 4 * 2048;
	ASSERT_TRUE(WaitFor([&] { return AudioOutput().size() > from + 8192; }));
	EXPECT_FALSE(HasSound(AudioOutput(), from));

	BMessage loud('Volm');
	loud.AddInt32("vol", 100);
	fWindow->PostMessage(&loud);
	ASSERT_TRUE(WaitUntilIdle(fWindow));
	from = AudioOutput().size() + 4 * 2048;
	EXPECT_TRUE(WaitFor([&] { return HasSound(AudioOutput(), from); }));
}

TEST_F(AppTest, ATrackWhoseDownloadFailsIsSkipped)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	// The first track's download and its art are both cut off.
	fService->InjectFault(devservice::Fault::CutOff, "GET", 2);
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  Paper Lanterns"); })) << Status();
	EXPECT_EQ(NowPlayingTitle(), "Paper Lanterns");
}

TEST_F(AppTest, QuittingMidWay)
{
	struct Case
	{
		const char* name;
		bool stallDownload;
	} cases[] = {
	    {"during a download", true},
	    {"during playback", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		StartService();
		StartProgram();
		SignInAndLoadStations();
		if (c.stallDownload)
			fService->InjectFault(devservice::Fault::Stall, "GET", -1);
		ChooseStation(kNightOwls);
		if (c.stallDownload)
			ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "Loading: "); }));
		else
			ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), "▶  "); }));
		BWindow* window = fWindow;
		RequestClose(window);
		EXPECT_TRUE(WaitUntilGone(window));
		EXPECT_TRUE(fApp->WaitUntilDone());
		QuitProgram();
		fService.reset();
	}
}

} // namespace
