// wf_app_bench: whole-process figures of Wrenfold on an X display, each measured against a
// peer started and measured the same way in the same run.
//
//   wf_app_bench [--app PATH] [--service PATH] [--runs N] [--tracks N] [--seconds S]
//                [--figures 12345678] [--rounds N] [--skin-seconds S] [--compare PATH]
//                [--starts N] [--xserver-pid PID] [--bus none|session]
//
//   1  start -> first frame presented, --starts (40) warm starts of each after one cold one
//      that is dropped: the median, the quartiles and the extremes, and the median of the
//      ratios of the program's start to the peer's in the same turn. peers: xlogo, and the
//      least SDL2 program that shows a window (wf_sdl_window, SdlWindowPeer.cpp), which tells
//      SDL's own share of the start. Each turn starts every program once, one after the
//      other, in an order that rotates from turn to turn, so that none always follows the
//      same one. Measured from outside and alike for all: from just before the fork to the
//      first damage after which the window is not one uniform colour (the driver is an X
//      client that sees the window created and mapped and puts a Damage on it). --compare
//      PATH starts another build of the program in the same turns (to measure a change),
//      and the libraries each maps are counted at its first frame.
//   2  'Dcod' -> first audio written (median over the tracks): the "[DEBUG] Decoded" line on
//      the program's stderr pipe to the first buffer SDL's disk driver writes for the new
//      device (inotify). peer: the minimal SDL player (PeerPlayer) from its own "Decoded"
//      line to its first buffer.
//   3  CPU share of one core while a 5-minute track plays with the window shown (utime +
//      stime over S seconds, from 2 s after the first buffer). peer: the minimal player of
//      the same PCM, at the same time.
//   4  peak memory (VmHWM) at the end of that window. peers: the minimal player, the PCM.
//      With --compare PATH, figures 3 and 4 are measured --rounds times for each build in
//      turn (this one first) and the medians of the peaks are set side by side.
//   5  CPU share at the sign-in form, nothing happening, over S/3 seconds. peer: xlogo.
//   6  the same 5-minute track played into a sound server, as on a desktop: a private
//      PulseAudio with a null sink (SoundServer), the program through SDL's pulseaudio
//      driver, then mpg123 playing the same MP3 into the same sink; each measured over S
//      seconds from 3 s after it began, in turn, --rounds times (median). Reported: the
//      CPU share of the player and of the server (schedstat), and how often each was put on a
//      CPU per second (wake-ups); the server alone beforehand for its baseline.
//   7  skin mode: two programs play the 5-minute track side by side, one in the standard
//      window, one in skin mode with the program's own skin, the analyser running. CPU share
//      of each over --skin-seconds (60 by default) at 1x, then again once the skinned one is
//      at 2x with smoothing (chosen from its player's menu), and the peak memory of both at
//      the end. peer: the standard window. Beside them, in the same windows, the floor
//      (wf_vis_floor): the least program that puts the analyser's area (76x16, then 152x32)
//      into an X window 25 times a second; what skin mode costs over the standard window is
//      printed against it (from the threads' schedstat: utime + stime counts 10 ms ticks).
//   8  skin mode entered: from the Enter that chooses the archive in the file panel to the
//      three skinned windows presented (each not one uniform colour; median of N, each a new
//      program at its sign-in form). peer: the same program's start to its first frame.
//
// The program signs in through keys typed with xdotool into its form and chooses "Night Owls
// Radio" with a click at window-relative coordinates; no key store is reachable (every child
// gets a D-Bus session address that leads nowhere), so nothing is remembered between starts.
// With --bus session the children keep the caller's session bus instead, as on a desktop
// (SDL and the program then connect to it at start; run inside scripts/session-run).
// The driver starts itself with --play URL for the peer player.
#include <ftw.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "ChildProcess.h"
#include "DiskAudioWatch.h"
#include "Fetch.h"
#include "FirstFrameWatch.h"
#include "PeerPlayer.h"
#include "ProcessStats.h"
#include "SoundServer.h"

namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = 1000 * kMs;

// Where the sign-in form and the station list lie in the 761 x 241 window: the form's group
// layout puts the email field's row at y 86..106 (the field spans x 115..710); in the player
// panel the list's rows are 19 pixels from y 38 on, the second being "Night Owls Radio".
constexpr int kEmailX = 400, kEmailY = 96;
constexpr int kStationX = 60, kStationY = 66;

const char* kDecodedLine = "[DEBUG] Decoded ";
const char* kAudioUrlLine = "[DEBUG] audioUrl: '";
const char* kQueuedLine = "[DEBUG] queued track: ";

struct Options
{
	std::string app = WF_APP_PATH;
	std::string service = WF_SERVICE_PATH;
	std::string floor = WF_VIS_FLOOR_PATH; // figure 7's floor
	std::string self;
	int runs = 20;
	int tracks = 8;
	double seconds = 30;
	double trackSeconds = 3; // figure 2's tracks
	std::string figures = "12345678";
	int rounds = 3;          // figure 6
	double skinSeconds = 60; // figure 7
	std::string compare;     // figure 1: another build of the program
	int starts = 40;         // figure 1
	pid_t xserver = -1;
	bool sessionBus = false; // the children keep the caller's session bus
};

std::string FindInPath(const char* name)
{
	const char* path = getenv("PATH");
	std::string list = path != nullptr ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= list.size()) {
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		std::string candidate = list.substr(start, end - start) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return {};
}

double Median(std::vector<double> values)
{
	if (values.empty())
		return -1;
	std::sort(values.begin(), values.end());
	size_t n = values.size();
	return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The machine's load averages over 1, 5 and 15 minutes, as uptime gives them.
std::string LoadAverage()
{
	char text[64] = "?";
	if (FILE* file = fopen("/proc/loadavg", "r")) {
		float one = 0, five = 0, fifteen = 0;
		if (fscanf(file, "%f %f %f", &one, &five, &fifteen) == 3)
			snprintf(text, sizeof(text), "%.2f %.2f %.2f", one, five, fifteen);
		fclose(file);
	}
	return text;
}

// The median with the quartiles and the extremes.
std::string Spread(std::vector<double> values)
{
	if (values.empty())
		return "no samples";
	std::sort(values.begin(), values.end());
	auto at = [&](double share) { return values[size_t(share * double(values.size() - 1) + 0.5)]; };
	char text[128];
	snprintf(text, sizeof(text), "median %.2f, quartiles %.2f .. %.2f, range %.2f .. %.2f",
	         Median(values), at(0.25), at(0.75), values.front(), values.back());
	return text;
}

std::string Range(const std::vector<double>& values, const char* unit)
{
	if (values.empty())
		return "no samples";
	auto [low, high] = std::minmax_element(values.begin(), values.end());
	char text[96];
	snprintf(text, sizeof(text), "n %zu, min %.2f %s, max %.2f %s", values.size(), *low, unit,
	         *high, unit);
	return text;
}

void PrintFigure(const char* name, double ours, const char* peerName, double peer, const char* unit,
                 const char* goal)
{
	if (ours < 0 || peer <= 0) {
		printf("%-44s wrenfold %9.2f %-4s  %s %9.2f %-4s  ratio   n/a   goal %s\n", name, ours,
		       unit, peerName, peer, unit, goal);
	} else {
		printf("%-44s wrenfold %9.2f %-4s  %s %9.2f %-4s  ratio %6.2f  goal %s\n", name, ours, unit,
		       peerName, peer, unit, ours / peer, goal);
	}
	fflush(stdout);
}

// A scratch folder for the run, removed at the end.
class Scratch
{
public:
	Scratch()
	{
		char pattern[] = "/tmp/wf-app-bench.XXXXXX";
		if (mkdtemp(pattern) != nullptr)
			fPath = pattern;
	}
	~Scratch()
	{
		if (!fPath.empty())
			nftw(
			    fPath.c_str(),
			    [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
			    FTW_DEPTH | FTW_PHYS);
	}
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

bool CopyFile(const std::string& from, const std::string& to)
{
	FILE* in = fopen(from.c_str(), "rbe");
	if (in == nullptr)
		return false;
	FILE* out = fopen(to.c_str(), "wbe");
	if (out == nullptr) {
		fclose(in);
		return false;
	}
	chmod(to.c_str(), 0600);
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), in)) > 0)
		fwrite(buffer, 1, got, out);
	fclose(in);
	return fclose(out) == 0;
}

// Polls the given descriptors (negative ones are skipped) for up to `timeoutNs`.
void WaitReadable(std::initializer_list<int> fds, int64_t timeoutNs)
{
	std::vector<pollfd> waits;
	for (int fd : fds)
		if (fd >= 0)
			waits.push_back({fd, POLLIN, 0});
	int ms = int(std::max<int64_t>(timeoutNs, 0) / kMs) + 1;
	if (waits.empty())
		usleep(useconds_t(ms) * 1000);
	else
		poll(waits.data(), waits.size(), ms);
}

class Bench
{
public:
	explicit Bench(const Options& options) : fOptions(options) {}

	int Run();

private:
	struct Service
	{
		ChildProcess process;
		std::string profile;
		std::string ca;
		std::string media; // http://127.0.0.1:port
		double startSeconds = -1;
	};

	bool _StartService(Service& service, double trackSeconds, const std::string& name);
	std::string _MakeHome(const Service& service, const std::string& name);
	std::vector<std::string> _AppEnvironment(const Service& service, const std::string& home,
	                                         const std::vector<std::string>& audio);
	// `program` empty: the program under test (--app).
	bool _StartApp(ChildProcess& app, const Service& service, const std::string& home,
	               const std::vector<std::string>& audio, Window& window,
	               const std::string& program = {});
	bool _SignInAndChoose(ChildProcess& app, Window window, std::vector<TimedLine>& lines);
	bool _StartPeer(ChildProcess& peer, const Service& service, const std::string& url,
	                const std::string& audio);

	void _FirstFrame();
	void _IdleCpu();
	void _DecodedToAudio(Service& service);
	// The peak memory (MiB) of the program and of the peer; -1 when it did not play.
	struct Peaks
	{
		double program = -1, peer = -1;
	};
	Peaks _Playing(Service& service, const std::string& program = {});
	// Figures 3 and 4 for this build and the --compare one in turn, --rounds times.
	void _PlayingCompared(Service& service);
	void _SoundServer(Service& service);
	void _SkinModePlaying(Service& service);
	void _SkinModeEntry();

	// The program's own skin in `home`, where the file panel opens.
	bool _AddOwnSkin(const std::string& home);
	// The first window whose name matches `pattern` (xdotool's search), or 0.
	Window _FindWindow(const char* pattern, int64_t timeoutNs);
	// Opens the program's file panel with Alt+K in `window` and types the own skin's name;
	// the panel is then waiting for the Enter that _ChooseInPanel gives.
	bool _OpenSkinPanel(Window window);
	// Enter, through XTest; the instant it went to the server.
	int64_t _ChooseInPanel();
	// Presses the secondary button on the skinned player's title strip and releases it on
	// the menu item `offset` below the press (the menu opens there).
	bool _PlayerMenu(Window player, int offset);

	Options fOptions;
	Scratch fScratch;
	FirstFrameWatch fX;
	std::string fXlogo;
	std::string fXdotool;
	std::string fPulseaudio;
	std::string fMpg123;
	int fHomes = 0;
};

bool Bench::_StartService(Service& service, double trackSeconds, const std::string& name)
{
	service.ca = fScratch.Path() + "/" + name + "-ca.pem";
	service.profile = fScratch.Path() + "/" + name + "-partner";
	int64_t start = NowNs();
	if (!service.process.Start({fOptions.service, "--ca", service.ca, "--profile", service.profile,
	                            "--track-seconds", std::to_string(trackSeconds)},
	                           {}, {}, true))
		return false;
	std::vector<TimedLine> lines;
	int64_t limit = start + 300 * kSecond;
	while (NowNs() < limit && service.process.OutputFd() >= 0) {
		WaitReadable({service.process.OutputFd()}, 100 * kMs);
		service.process.ReadLines(lines);
		for (const TimedLine& line : lines) {
			size_t at = line.text.find("media ");
			if (at != std::string::npos && service.media.empty()) {
				size_t url = line.text.find("http", at);
				if (url != std::string::npos)
					service.media = line.text.substr(url);
			}
			if (line.text.rfind("Stop with Ctrl-C.", 0) == 0) {
				service.startSeconds = double(line.time - start) / kSecond;
				return !service.media.empty();
			}
		}
		lines.clear();
	}
	return false;
}

std::string Bench::_MakeHome(const Service& service, const std::string& name)
{
	std::string home = fScratch.Path() + "/" + name + "-" + std::to_string(fHomes++);
	std::string path = home;
	for (const char* part : {"", "/config", "/settings", "/Wrenfold"}) {
		path += part;
		mkdir(path.c_str(), 0700);
	}
	if (!CopyFile(service.profile, path + "/partner"))
		return {};
	return home;
}

// SDL's disk driver writing to `path`.
std::vector<std::string> DiskAudio(const std::string& path)
{
	return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + path};
}

std::vector<std::string> Bench::_AppEnvironment(const Service& service, const std::string& home,
                                                const std::vector<std::string>& audio)
{
	std::vector<std::string> environment = {"HOME=" + home, "TMPDIR=" + home,
	                                        "SSL_CERT_FILE=" + service.ca};
	environment.insert(environment.end(), audio.begin(), audio.end());
	return environment;
}

const std::vector<std::string> kUnset = {"WAYLAND_DISPLAY", "WF_DISPLAY", "WF_HEADLESS_SCREEN",
                                         "SDL_DISKAUDIODELAY"};

bool Bench::_StartApp(ChildProcess& app, const Service& service, const std::string& home,
                      const std::vector<std::string>& audio, Window& window,
                      const std::string& program)
{
	fX.Arm();
	if (!app.Start({program.empty() ? fOptions.app : program},
	               _AppEnvironment(service, home, audio), kUnset, true))
		return false;
	if (fX.WaitFirstFrame(NowNs() + 20 * kSecond) < 0)
		return false;
	window = fX.Shown();
	return true;
}

bool Bench::_SignInAndChoose(ChildProcess& app, Window window, std::vector<TimedLine>& lines)
{
	const std::string id = std::to_string(window);
	const int64_t step = 10 * kSecond;
	// One xdotool run per step: "type" takes every word after it as its text.
	const std::vector<std::vector<std::string>> signIn = {
	    {fXdotool, "mousemove", "--window", id, std::to_string(kEmailX), std::to_string(kEmailY),
	     "click", "1"},
	    {fXdotool, "type", "--delay", "5", "demo@wrenfold.test"},
	    {fXdotool, "key", "Tab"},
	    {fXdotool, "type", "--delay", "5", "demo"},
	    {fXdotool, "key", "Return"},
	};
	for (const std::vector<std::string>& command : signIn)
		if (!RunToEnd(command, step))
			return false;
	// The sign-in and the station list take their time; a click where the list will be
	// lands on empty form until then. The first queued track says the choice was taken.
	int64_t limit = NowNs() + 60 * kSecond;
	while (NowNs() < limit) {
		// The click runs beside the reading: the first track's lines are stamped as they
		// come, and the caller takes over the moment the track is queued.
		ChildProcess click;
		if (!click.Start({fXdotool, "mousemove", "--window", id, std::to_string(kStationX),
		                  std::to_string(kStationY), "click", "1"},
		                 {}, {}, false))
			return false;
		int64_t until = NowNs() + 500 * kMs;
		while (NowNs() < until) {
			WaitReadable({app.OutputFd()}, until - NowNs());
			size_t before = lines.size();
			app.ReadLines(lines);
			for (size_t i = before; i < lines.size(); i++)
				if (lines[i].text.rfind(kQueuedLine, 0) == 0)
					return true;
		}
		click.Wait(step);
	}
	return false;
}

bool Bench::_StartPeer(ChildProcess& peer, const Service& service, const std::string& url,
                       const std::string& audio)
{
	std::vector<std::string> environment = DiskAudio(audio);
	environment.push_back("SSL_CERT_FILE=" + service.ca);
	return peer.Start({fOptions.self, "--play", url}, environment, kUnset, true);
}

// Figure 1, starts+1 turns, each starting every program once in an order that rotates; the
// first turn is the cold one. With --compare, another build of the program takes its turn too.
void Bench::_FirstFrame()
{
	Service service;
	if (!_StartService(service, 3, "form")) {
		printf("1: the development service did not start\n");
		return;
	}
	std::string home = _MakeHome(service, "form");
	const char* names[] = {"wrenfold", "xlogo   ", "sdl     ", "compared"};
	const int kinds = fOptions.compare.empty() ? 3 : 4;
	std::vector<double> starts[4];
	// The program's start over the bare window's and the other build's in the same turn.
	std::vector<double> ratios[4];
	int libraries[4] = {-1, -1, -1, -1};
	int failures = 0;
	for (int run = 0; run <= fOptions.starts; run++) {
		double turn[4] = {-1, -1, -1, -1};
		for (int position = 0; position < kinds; position++) {
			const int which = (position + run) % kinds;
			ChildProcess child;
			fX.Arm();
			int64_t start = NowNs();
			bool started = false;
			if (which == 0 || which == 3)
				started = child.Start(
				    {which == 0 ? fOptions.app : fOptions.compare},
				    _AppEnvironment(service, home, DiskAudio(fScratch.Path() + "/form.raw")),
				    kUnset, false);
			else if (which == 1)
				started = child.Start({fXlogo}, {}, kUnset, false);
			else
				started = child.Start({WF_SDL_WINDOW_PATH}, {}, kUnset, false);
			int64_t frame = started ? fX.WaitFirstFrame(start + 20 * kSecond) : -1;
			if (frame >= 0 && libraries[which] < 0)
				libraries[which] = ProcessStats::MappedLibraries(child.Pid());
			child.Stop();
			if (frame < 0) {
				failures++;
				continue;
			}
			turn[which] = double(frame - start) / kMs;
		}
		if (run == 0)
			continue;
		for (int which = 0; which < kinds; which++) {
			if (turn[which] >= 0)
				starts[which].push_back(turn[which]);
			if (turn[0] >= 0 && turn[which] > 0)
				ratios[which].push_back(turn[0] / turn[which]);
		}
	}
	printf("1: each start, ms:\n");
	for (int which = 0; which < kinds; which++) {
		std::string text;
		for (double value : starts[which]) {
			char one[24];
			snprintf(one, sizeof(one), " %.1f", value);
			text += one;
		}
		printf("1:   %s%s\n", names[which], text.c_str());
	}
	printf("1: start -> first frame: wrenfold %s; xlogo %s; failed starts %d\n",
	       Range(starts[0], "ms").c_str(), Range(starts[1], "ms").c_str(), failures);
	printf("1: shared libraries mapped at the first frame: wrenfold %d, xlogo %d, sdl %d",
	       libraries[0], libraries[1], libraries[2]);
	printf(kinds > 3 ? ", compared %d\n" : "\n", libraries[3]);
	for (int which = 0; which < kinds; which++)
		printf("1: %s ms: %s\n", names[which], Spread(starts[which]).c_str());
	printf("1: wrenfold / sdl in the same turn: %s; load %s\n", Spread(ratios[2]).c_str(),
	       LoadAverage().c_str());
	if (kinds > 3)
		printf("1: wrenfold / compared in the same turn: %s\n", Spread(ratios[3]).c_str());
	PrintFigure("1 start -> first frame (median, warm)", Median(starts[0]), "xlogo",
	            Median(starts[1]), "ms", "(none)");
	PrintFigure("1 start -> first frame, against bare SDL", Median(starts[0]), "sdl  ",
	            Median(starts[2]), "ms", "ratio <= 1.15");
	if (kinds > 3)
		PrintFigure("1 start -> first frame, against --compare", Median(starts[0]), "other",
		            Median(starts[3]), "ms", "(none)");
}

// Figure 5: the sign-in form shown, nothing happening; xlogo beside it.
void Bench::_IdleCpu()
{
	Service service;
	if (!_StartService(service, 3, "idle")) {
		printf("5: the development service did not start\n");
		return;
	}
	ChildProcess app, xlogo;
	Window window = 0;
	if (!_StartApp(app, service, _MakeHome(service, "idle"),
	               DiskAudio(fScratch.Path() + "/idle.raw"), window)) {
		printf("5: the program showed no window\n");
		return;
	}
	fX.Arm();
	if (!xlogo.Start({fXlogo}, {}, kUnset, false) ||
	    fX.WaitFirstFrame(NowNs() + 20 * kSecond) < 0) {
		printf("5: xlogo showed no window\n");
		return;
	}
	usleep(1000000);
	double seconds = fOptions.seconds / 3;
	double app0 = ProcessStats::CpuSeconds(app.Pid());
	double peer0 = ProcessStats::CpuSeconds(xlogo.Pid());
	double x0 = fOptions.xserver > 0 ? ProcessStats::CpuSeconds(fOptions.xserver) : -1;
	int64_t start = NowNs();
	usleep(useconds_t(seconds * 1e6));
	double wall = double(NowNs() - start) / kSecond;
	double app1 = ProcessStats::CpuSeconds(app.Pid());
	double peer1 = ProcessStats::CpuSeconds(xlogo.Pid());
	double x1 = fOptions.xserver > 0 ? ProcessStats::CpuSeconds(fOptions.xserver) : -1;
	if (x0 >= 0 && x1 >= 0)
		printf("5: the X server used %.3f %% of a core over the same %.1f s\n",
		       100 * (x1 - x0) / wall, wall);
	PrintFigure("5 CPU at the sign-in form, idle", 100 * (app1 - app0) / wall, "xlogo",
	            100 * (peer1 - peer0) / wall, "%", "(none; idle)");
}

// Figure 2: the program plays 3-second tracks in turn; then the peer plays one track as
// often.
void Bench::_DecodedToAudio(Service& service)
{
	std::string audio = fScratch.Path() + "/short.raw";
	DiskAudioWatch watch(audio);
	ChildProcess app;
	Window window = 0;
	std::vector<TimedLine> lines;
	if (!watch.InitCheck() ||
	    !_StartApp(app, service, _MakeHome(service, "short"), DiskAudio(audio), window) ||
	    !_SignInAndChoose(app, window, lines)) {
		printf("2: the program did not get to play (sign-in or station choice failed)\n");
		return;
	}

	// Measures one process: from each "Decoded" line to the first buffer of the device that
	// follows it, `count` times.
	struct Sample
	{
		double toWrite, toOpen;
		bool sound;
	};
	auto measure = [&](ChildProcess& process, DiskAudioWatch& disk, std::vector<TimedLine>& seen,
	                   int count, std::string* url) {
		std::vector<Sample> samples;
		int64_t decoded = -1, opened = -1;
		int64_t limit =
		    NowNs() + (int64_t(count) * (int64_t(fOptions.trackSeconds) + 2) + 60) * kSecond;
		size_t next = 0;
		while (int(samples.size()) < count && NowNs() < limit) {
			process.ReadLines(seen);
			for (; next < seen.size(); next++) {
				const std::string& text = seen[next].text;
				if (url != nullptr && url->empty() && text.rfind(kAudioUrlLine, 0) == 0)
					*url =
					    text.substr(strlen(kAudioUrlLine), text.size() - strlen(kAudioUrlLine) - 1);
				if (text.rfind(kDecodedLine, 0) == 0) {
					decoded = seen[next].time;
					opened = -1;
					disk.Expect();
				} else if (text.find("SDL disk i/o audio driver") != std::string::npos &&
				           decoded >= 0 && opened < 0) {
					opened = seen[next].time;
				}
			}
			disk.Read();
			if (decoded >= 0 && disk.FirstWrite() >= 0) {
				samples.push_back({double(disk.FirstWrite() - decoded) / kMs,
				                   opened >= 0 ? double(opened - decoded) / kMs : -1,
				                   disk.FirstBufferHasSound()});
				decoded = -1;
			}
			if (process.OutputFd() < 0)
				break;
			WaitReadable({process.OutputFd(), disk.Fd()}, 100 * kMs);
		}
		return samples;
	};

	std::string url;
	std::vector<Sample> ours = measure(app, watch, lines, fOptions.tracks, &url);
	app.Stop();

	std::vector<Sample> peers;
	std::string peerAudio = fScratch.Path() + "/short-peer.raw";
	DiskAudioWatch peerWatch(peerAudio);
	for (int run = 0; run < fOptions.tracks && !url.empty() && peerWatch.InitCheck(); run++) {
		ChildProcess peer;
		std::vector<TimedLine> peerLines;
		if (!_StartPeer(peer, service, url, peerAudio))
			break;
		std::vector<Sample> one = measure(peer, peerWatch, peerLines, 1, nullptr);
		peers.insert(peers.end(), one.begin(), one.end());
	}

	auto column = [](const std::vector<Sample>& samples, bool open) {
		std::vector<double> values;
		for (const Sample& sample : samples)
			if (!open || sample.toOpen >= 0)
				values.push_back(open ? sample.toOpen : sample.toWrite);
		return values;
	};
	auto withSound = [](const std::vector<Sample>& samples) {
		int count = 0;
		for (const Sample& sample : samples)
			count += sample.sound ? 1 : 0;
		return count;
	};
	auto list = [](const std::vector<Sample>& samples) {
		std::string text;
		for (const Sample& sample : samples) {
			char one[48];
			snprintf(one, sizeof(one), " %.1f/%.1f", sample.toOpen, sample.toWrite);
			text += one;
		}
		return text;
	};
	printf("2: each track, ms to the open message / to the first buffer:\n"
	       "2:   wrenfold%s\n2:   peer    %s\n",
	       list(ours).c_str(), list(peers).c_str());
	printf("2: Decoded -> first buffer written: wrenfold %s; peer %s\n",
	       Range(column(ours, false), "ms").c_str(), Range(column(peers, false), "ms").c_str());
	printf("2: of which Decoded -> the disk driver's open message: wrenfold median %.2f ms, "
	       "peer median %.2f ms\n",
	       Median(column(ours, true)), Median(column(peers, true)));
	printf("2: first buffer already held the track's sound: wrenfold %d of %zu, peer %d of %zu "
	       "(track %s)\n",
	       withSound(ours), ours.size(), withSound(peers), peers.size(), url.c_str());
	if (ours.size() > 1) {
		// The first track has no earlier device still closing when its own opens.
		std::vector<double> later = column(ours, false);
		printf("2: wrenfold's first track %.2f ms; the later ones (the track before's device "
		       "closing meanwhile) median %.2f ms\n",
		       later.front(), Median(std::vector<double>(later.begin() + 1, later.end())));
	}
	PrintFigure("2 Dcod -> first audio buffer (median)", Median(column(ours, false)), "player",
	            Median(column(peers, false)), "ms", "<= 50 ms");
}

// Figures 3 and 4: a 5-minute track, the program and the peer playing it side by side.
Bench::Peaks Bench::_Playing(Service& service, const std::string& program)
{
	std::string audio = fScratch.Path() + "/long.raw";
	std::string peerAudio = fScratch.Path() + "/long-peer.raw";
	DiskAudioWatch watch(audio), peerWatch(peerAudio);
	ChildProcess app, peer;
	Window window = 0;
	std::vector<TimedLine> lines, peerLines;
	if (!watch.InitCheck() || !peerWatch.InitCheck() ||
	    !_StartApp(app, service, _MakeHome(service, "long"), DiskAudio(audio), window, program)) {
		printf("3: the program showed no window\n");
		return {};
	}
	// What the program holds before any track: the part of its memory that is not the PCM.
	usleep(500000);
	int64_t atForm = ProcessStats::ResidentBytes(app.Pid());
	ProcessStats::Resident formSplit = ProcessStats::ResidentSplit(app.Pid());
	if (!_SignInAndChoose(app, window, lines)) {
		printf("3: the program did not get to play (sign-in or station choice failed)\n");
		return {};
	}
	watch.Expect();
	peerWatch.Expect();
	std::string url;
	size_t pcmSamples = 0;
	size_t next = 0;
	int64_t limit = NowNs() + 120 * kSecond;
	while ((watch.FirstWrite() < 0 || peerWatch.FirstWrite() < 0) && NowNs() < limit) {
		WaitReadable({app.OutputFd(), peer.OutputFd(), watch.Fd(), peerWatch.Fd()}, 100 * kMs);
		app.ReadLines(lines);
		peer.ReadLines(peerLines);
		for (; next < lines.size(); next++) {
			const std::string& text = lines[next].text;
			if (url.empty() && text.rfind(kAudioUrlLine, 0) == 0) {
				url = text.substr(strlen(kAudioUrlLine), text.size() - strlen(kAudioUrlLine) - 1);
				if (!_StartPeer(peer, service, url, peerAudio))
					break;
			}
			if (pcmSamples == 0 && text.rfind(kDecodedLine, 0) == 0)
				pcmSamples = strtoull(text.c_str() + strlen(kDecodedLine), nullptr, 10);
		}
		watch.Read();
		peerWatch.Read();
	}
	if (watch.FirstWrite() < 0 || peerWatch.FirstWrite() < 0) {
		printf("3: the program or the peer did not start playing\n");
		return {};
	}
	usleep(2000000);
	double app0 = ProcessStats::CpuSeconds(app.Pid());
	double peer0 = ProcessStats::CpuSeconds(peer.Pid());
	double appThreads0 = ProcessStats::ThreadCpuSeconds(app.Pid());
	double peerThreads0 = ProcessStats::ThreadCpuSeconds(peer.Pid());
	double x0 = fOptions.xserver > 0 ? ProcessStats::CpuSeconds(fOptions.xserver) : -1;
	int64_t start = NowNs();
	usleep(useconds_t(fOptions.seconds * 1e6));
	double wall = double(NowNs() - start) / kSecond;
	double app1 = ProcessStats::CpuSeconds(app.Pid());
	double peer1 = ProcessStats::CpuSeconds(peer.Pid());
	double appThreads1 = ProcessStats::ThreadCpuSeconds(app.Pid());
	double peerThreads1 = ProcessStats::ThreadCpuSeconds(peer.Pid());
	double x1 = fOptions.xserver > 0 ? ProcessStats::CpuSeconds(fOptions.xserver) : -1;
	int64_t appPeak = ProcessStats::PeakResidentBytes(app.Pid());
	int64_t peerPeak = ProcessStats::PeakResidentBytes(peer.Pid());
	int64_t appNow = ProcessStats::ResidentBytes(app.Pid());
	ProcessStats::Resident appSplit = ProcessStats::ResidentSplit(app.Pid());
	int64_t peerNow = ProcessStats::ResidentBytes(peer.Pid());

	printf("3: over %.1f s of %s (service started in %.1f s); CPU seconds wrenfold %.2f, peer "
	       "%.2f (clock tick %.0f ms)\n",
	       wall, url.c_str(), service.startSeconds, app1 - app0, peer1 - peer0,
	       1000.0 / double(sysconf(_SC_CLK_TCK)));
	if (x0 >= 0 && x1 >= 0)
		printf("3: the X server used %.3f %% of a core over the same window\n",
		       100 * (x1 - x0) / wall);
	PrintFigure("3 CPU while playing, window shown", 100 * (app1 - app0) / wall, "player",
	            100 * (peer1 - peer0) / wall, "%", "<= 0.5 %");
	PrintFigure("3 the same from the threads' schedstat", 100 * (appThreads1 - appThreads0) / wall,
	            "player", 100 * (peerThreads1 - peerThreads0) / wall, "%", "<= 0.5 %");
	const double mib = 1024.0 * 1024.0;
	double pcm = double(pcmSamples) * sizeof(int16_t) / mib;
	auto split = [&](const ProcessStats::Resident& resident, double pcmMib) {
		char text[160];
		snprintf(text, sizeof(text),
		         "PCM %.1f, other anonymous (heap, stacks) %.1f, files (libraries, fonts) %.1f, "
		         "shared with the X server %.1f MiB",
		         pcmMib, double(resident.anonymous) / mib - pcmMib, double(resident.file) / mib,
		         double(resident.shared) / mib);
		return std::string(text);
	};
	printf("4: resident at the sign-in form: wrenfold %.1f MiB (%s)\n", double(atForm) / mib,
	       split(formSplit, 0).c_str());
	printf("4: resident now, split: %s\n", split(appSplit, pcm).c_str());
	printf("4: resident now: wrenfold %.1f MiB, peer %.1f MiB; the PCM %.1f MiB (%zu samples)\n",
	       double(appNow) / mib, double(peerNow) / mib, pcm, pcmSamples);
	PrintFigure("4 peak memory (VmHWM), 5-minute track", double(appPeak) / mib, "player",
	            double(peerPeak) / mib, "MiB", "<= 75 MiB");
	PrintFigure("4 peak memory (VmHWM) against the PCM", double(appPeak) / mib, "PCM   ", pcm,
	            "MiB", "<= 75 MiB");
	return {double(appPeak) / mib, double(peerPeak) / mib};
}

void Bench::_PlayingCompared(Service& service)
{
	std::vector<double> ours, theirs, oursPeer, theirsPeer;
	for (int round = 0; round < fOptions.rounds; round++) {
		for (int which = 0; which < 2; which++) {
			const std::string& program = which == 0 ? fOptions.app : fOptions.compare;
			printf("3: round %d, %s: %s\n", round + 1, which == 0 ? "this build" : "--compare",
			       program.c_str());
			Peaks peaks = _Playing(service, program);
			if (peaks.program < 0)
				continue;
			(which == 0 ? ours : theirs).push_back(peaks.program);
			(which == 0 ? oursPeer : theirsPeer).push_back(peaks.peer);
		}
	}
	printf("4: peaks of this build %s; of --compare %s\n", Range(ours, "MiB").c_str(),
	       Range(theirs, "MiB").c_str());
	PrintFigure("4 peak memory (VmHWM), median", Median(ours), "player", Median(oursPeer), "MiB",
	            "<= 75 MiB");
	PrintFigure("4 the same, --compare's median", Median(theirs), "player", Median(theirsPeer),
	            "MiB", "<= 75 MiB");
	PrintFigure("4 peak memory, against --compare", Median(ours), "other ", Median(theirs), "MiB",
	            "< 1");
}

// What a player and the sound server did over one window.
struct ServerShare
{
	double player = -1, server = -1;               // % of a core
	double playerWakeups = -1, serverWakeups = -1; // per second
};

ServerShare MeasureWithServer(pid_t player, pid_t server, double seconds)
{
	double player0 = player > 0 ? ProcessStats::ThreadCpuSeconds(player) : 0;
	double server0 = ProcessStats::ThreadCpuSeconds(server);
	int64_t playerRuns0 = player > 0 ? ProcessStats::TimesScheduled(player) : 0;
	int64_t serverRuns0 = ProcessStats::TimesScheduled(server);
	int64_t start = NowNs();
	usleep(useconds_t(seconds * 1e6));
	double wall = double(NowNs() - start) / kSecond;
	ServerShare share;
	if (player > 0) {
		share.player = 100 * (ProcessStats::ThreadCpuSeconds(player) - player0) / wall;
		share.playerWakeups = double(ProcessStats::TimesScheduled(player) - playerRuns0) / wall;
	}
	share.server = 100 * (ProcessStats::ThreadCpuSeconds(server) - server0) / wall;
	share.serverWakeups = double(ProcessStats::TimesScheduled(server) - serverRuns0) / wall;
	return share;
}

// Figure 6: the program, then mpg123, playing a 5-minute track into a private sound server.
void Bench::_SoundServer(Service& service)
{
	if (fPulseaudio.empty() || fMpg123.empty()) {
		printf("6: needs pulseaudio and mpg123 (scripts/bootstrap installs them)\n");
		return;
	}
	std::string folder = fScratch.Path() + "/pulse";
	mkdir(folder.c_str(), 0700);
	SoundServer server;
	if (!server.Start(fPulseaudio, folder)) {
		printf("6: the sound server did not start\n");
		return;
	}
	const std::vector<std::string> audio = {"SDL_AUDIODRIVER=pulseaudio", server.Environment()};
	usleep(1000000);
	ServerShare alone = MeasureWithServer(-1, server.Pid(), fOptions.seconds / 3);
	printf("6: the server alone: %.3f %% of a core, %.1f wake-ups/s\n", alone.server,
	       alone.serverWakeups);

	std::vector<ServerShare> ours, peers;
	std::string mp3Path = fScratch.Path() + "/long.mp3";
	for (int round = 0; round < fOptions.rounds; round++) {
		ChildProcess app;
		Window window = 0;
		std::vector<TimedLine> lines;
		if (!_StartApp(app, service, _MakeHome(service, "server"), audio, window) ||
		    !_SignInAndChoose(app, window, lines)) {
			printf("6: the program did not get to play (sign-in or station choice failed)\n");
			return;
		}
		// Playing from the "Decoded" line on; the track's address is for the peer.
		std::string url;
		bool decoded = false;
		int64_t limit = NowNs() + 120 * kSecond;
		for (size_t next = 0; !decoded && NowNs() < limit && app.OutputFd() >= 0;) {
			WaitReadable({app.OutputFd()}, 100 * kMs);
			app.ReadLines(lines);
			for (; next < lines.size(); next++) {
				const std::string& text = lines[next].text;
				if (url.empty() && text.rfind(kAudioUrlLine, 0) == 0)
					url =
					    text.substr(strlen(kAudioUrlLine), text.size() - strlen(kAudioUrlLine) - 1);
				decoded = decoded || text.rfind(kDecodedLine, 0) == 0;
			}
		}
		if (!decoded || url.empty()) {
			printf("6: the program did not decode its first track\n");
			return;
		}
		usleep(3000000);
		ours.push_back(MeasureWithServer(app.Pid(), server.Pid(), fOptions.seconds));
		app.Stop();

		if (round == 0) {
			// The driver trusts the service's own authority as the program does.
			setenv("SSL_CERT_FILE", service.ca.c_str(), 1);
			std::vector<uint8_t> mp3 = Fetch(url);
			FILE* file = fopen(mp3Path.c_str(), "wbe");
			if (mp3.empty() || file == nullptr ||
			    fwrite(mp3.data(), 1, mp3.size(), file) != mp3.size()) {
				if (file != nullptr)
					fclose(file);
				printf("6: the track could not be fetched for mpg123 (%s)\n", url.c_str());
				return;
			}
			fclose(file);
		}
		ChildProcess peer;
		if (!peer.Start({fMpg123, "-q", "-o", "pulse", mp3Path}, {server.Environment()}, kUnset,
		                false)) {
			printf("6: mpg123 did not start\n");
			return;
		}
		usleep(3000000);
		peers.push_back(MeasureWithServer(peer.Pid(), server.Pid(), fOptions.seconds));
		peer.Stop();
	}

	auto column = [](const std::vector<ServerShare>& shares, double ServerShare::*member) {
		std::vector<double> values;
		for (const ServerShare& share : shares)
			values.push_back(share.*member);
		return values;
	};
	auto both = [](const std::vector<ServerShare>& shares) {
		std::vector<double> values;
		for (const ServerShare& share : shares)
			values.push_back(share.player + share.server);
		return values;
	};
	for (const auto& [name, shares] : {std::pair{"wrenfold", &ours}, std::pair{"mpg123  ", &peers}})
		printf("6: %s player %s; server %s; server wake-ups %s\n", name,
		       Range(column(*shares, &ServerShare::player), "%").c_str(),
		       Range(column(*shares, &ServerShare::server), "%").c_str(),
		       Range(column(*shares, &ServerShare::serverWakeups), "/s").c_str());
	PrintFigure("6 CPU playing into a sound server", Median(column(ours, &ServerShare::player)),
	            "mpg123", Median(column(peers, &ServerShare::player)), "%", "(see below)");
	PrintFigure("6 the sound server meanwhile", Median(column(ours, &ServerShare::server)),
	            "mpg123", Median(column(peers, &ServerShare::server)), "%", "(see below)");
	PrintFigure("6 player + server", Median(both(ours)), "mpg123", Median(both(peers)), "%",
	            "<= mpg123's");
	PrintFigure("6 server wake-ups per second", Median(column(ours, &ServerShare::serverWakeups)),
	            "mpg123", Median(column(peers, &ServerShare::serverWakeups)), "/s", "<= mpg123's");
	PrintFigure("6 player wake-ups per second", Median(column(ours, &ServerShare::playerWakeups)),
	            "mpg123", Median(column(peers, &ServerShare::playerWakeups)), "/s", "(none)");
}

bool Bench::_AddOwnSkin(const std::string& home)
{
	return !home.empty() && CopyFile(WF_OWN_SKIN, home + "/Wrenfold.wsz");
}

Window Bench::_FindWindow(const char* pattern, int64_t timeoutNs)
{
	ChildProcess search;
	if (!search.Start({fXdotool, "search", "--sync", "--name", pattern}, {}, {}, true))
		return 0;
	std::vector<TimedLine> lines;
	int64_t limit = NowNs() + timeoutNs;
	while (lines.empty() && search.OutputFd() >= 0 && NowNs() < limit) {
		WaitReadable({search.OutputFd()}, limit - NowNs());
		search.ReadLines(lines);
	}
	return lines.empty() ? 0 : Window(strtoul(lines.front().text.c_str(), nullptr, 10));
}

bool Bench::_OpenSkinPanel(Window window)
{
	const int64_t step = 10 * kSecond;
	if (!RunToEnd({fXdotool, "windowfocus", "--sync", std::to_string(window)}, step) ||
	    !RunToEnd({fXdotool, "key", "alt+k"}, step))
		return false;
	Window panel = _FindWindow("^Open$", step);
	return panel != 0 &&
	       RunToEnd({fXdotool, "windowfocus", "--sync", std::to_string(panel)}, step) &&
	       RunToEnd({fXdotool, "type", "--delay", "5", "Wrenfold.wsz"}, step);
}

int64_t Bench::_ChooseInPanel()
{
	Display* display = fX.XDisplay();
	KeyCode enter = XKeysymToKeycode(display, XK_Return);
	int64_t chosen = NowNs();
	XTestFakeKeyEvent(display, enter, True, CurrentTime);
	XTestFakeKeyEvent(display, enter, False, CurrentTime);
	XFlush(display);
	return chosen;
}

bool Bench::_PlayerMenu(Window player, int offset)
{
	// One xdotool run: the menu opens while the button is held, and the release chooses.
	return RunToEnd({fXdotool, "mousemove", "--window", std::to_string(player), "150", "6",
	                 "mousedown", "3", "sleep", "0.5", "mousemove_relative", "--sync", "40",
	                 std::to_string(offset), "sleep", "0.3", "mouseup", "3"},
	                10 * kSecond);
}

// Figure 7: the standard window and skin mode playing side by side.
void Bench::_SkinModePlaying(Service& service)
{
	struct Player
	{
		const char* name = nullptr;
		ChildProcess app;
		Window window = 0;
		std::vector<TimedLine> lines;
		bool decoded = false;
	};
	Player players[2];
	players[0].name = "standard";
	players[1].name = "skin";
	for (Player& player : players) {
		std::string home = _MakeHome(service, std::string("skin-") + player.name);
		std::string audio = fScratch.Path() + "/skin-" + player.name + ".raw";
		// The second starts on top of the first, where the clicks of its sign-in land.
		if (!_AddOwnSkin(home) ||
		    !_StartApp(player.app, service, home, DiskAudio(audio), player.window) ||
		    !_SignInAndChoose(player.app, player.window, player.lines)) {
			printf("7: the %s program did not get to play\n", player.name);
			return;
		}
	}
	Player& standard = players[0];
	Player& skin = players[1];
	if (!_OpenSkinPanel(skin.window)) {
		printf("7: the file panel did not open\n");
		return;
	}
	_ChooseInPanel();
	Window player = _FindWindow("^Wrenfold Player$", 20 * kSecond);
	if (player == 0 || _FindWindow("^Wrenfold EQ$", 20 * kSecond) == 0) {
		printf("7: the skinned windows did not come\n");
		return;
	}
	int64_t limit = NowNs() + 120 * kSecond;
	while (!(standard.decoded && skin.decoded) && NowNs() < limit) {
		WaitReadable({standard.app.OutputFd(), skin.app.OutputFd()}, 100 * kMs);
		for (Player* one : {&standard, &skin}) {
			one->app.ReadLines(one->lines);
			for (const TimedLine& line : one->lines)
				one->decoded = one->decoded || line.text.rfind(kDecodedLine, 0) == 0;
		}
	}
	if (!standard.decoded || !skin.decoded) {
		printf("7: a program did not start playing\n");
		return;
	}

	// The floor beside them: the least program that puts the analyser's area 25 times a
	// second, at the scale of the skinned one, in a corner where nothing covers it.
	ChildProcess floor;
	auto startFloor = [&](int scale) {
		floor.Stop();
		if (!floor.Start(
		        {fOptions.floor, "--scale", std::to_string(scale), "--x", "1800", "--y", "1000"},
		        {}, kUnset, true))
			return false;
		std::vector<TimedLine> lines;
		int64_t until = NowNs() + 10 * kSecond;
		while (lines.empty() && floor.OutputFd() >= 0 && NowNs() < until) {
			WaitReadable({floor.OutputFd()}, until - NowNs());
			floor.ReadLines(lines);
		}
		return !lines.empty() && lines.front().text == "shown";
	};
	if (!startFloor(1)) {
		printf("7: the floor (%s) did not show its window\n", fOptions.floor.c_str());
		return;
	}
	usleep(2000000);

	// CPU share of the three over one window of --skin-seconds, from utime + stime and from
	// the threads' schedstat (nanoseconds, where utime + stime counts 10 ms ticks: the floor
	// and the difference of the two programs are a few of those).
	auto measure = [&](const char* label, const char* overLabel) {
		const pid_t pids[] = {standard.app.Pid(), skin.app.Pid(), floor.Pid(), fOptions.xserver};
		double ticks[2][4], threads[2][4];
		auto sample = [&](int at) {
			for (int i = 0; i < 4; i++) {
				ticks[at][i] = pids[i] > 0 ? ProcessStats::CpuSeconds(pids[i]) : -1;
				threads[at][i] = pids[i] > 0 ? ProcessStats::ThreadCpuSeconds(pids[i]) : -1;
			}
		};
		sample(0);
		int64_t start = NowNs();
		usleep(useconds_t(fOptions.skinSeconds * 1e6));
		double wall = double(NowNs() - start) / kSecond;
		sample(1);
		auto share = [&](double(&seconds)[2][4], int i) {
			return seconds[0][i] >= 0 && seconds[1][i] >= 0
			           ? 100 * (seconds[1][i] - seconds[0][i]) / wall
			           : -1;
		};
		if (share(ticks, 3) >= 0)
			printf("7: the X server used %.3f %% of a core over the %.1f s (all three)\n",
			       share(ticks, 3), wall);
		PrintFigure(label, share(ticks, 1), "stdwin", share(ticks, 0), "%",
		            "<= 0.7 %, ratio <= 1.5");
		PrintFigure("7 the same from the threads' schedstat", share(threads, 1), "stdwin",
		            share(threads, 0), "%", "<= 0.7 %, ratio <= 1.5");
		PrintFigure(overLabel, share(threads, 1) - share(threads, 0), "floor ", share(threads, 2),
		            "%", "(none)");
	};
	measure("7 CPU playing, skin mode 1x, analyser on",
	        "7 skin 1x over stdwin (schedstat); the floor");

	// "Smooth Scaling", then "Double Size (2×)": the tenth and the ninth item of the menu.
	if (!_PlayerMenu(player, 157) || !_PlayerMenu(player, 137)) {
		printf("7: the player's menu did not answer\n");
		return;
	}
	usleep(1000000);
	XWindowAttributes attributes = {};
	if (!XGetWindowAttributes(fX.XDisplay(), player, &attributes) || attributes.width != 550) {
		printf("7: the player did not double (%d pixels wide)\n", attributes.width);
		return;
	}
	if (!startFloor(2)) {
		printf("7: the floor did not show its window at 2x\n");
		return;
	}
	usleep(1000000);
	measure("7 CPU playing, skin mode 2x smoothed", "7 skin 2x over stdwin (schedstat); the floor");
	const double mib = 1024.0 * 1024.0;
	PrintFigure("7 peak memory (VmHWM), skin mode 2x smoothed",
	            double(ProcessStats::PeakResidentBytes(skin.app.Pid())) / mib, "stdwin",
	            double(ProcessStats::PeakResidentBytes(standard.app.Pid())) / mib, "MiB", "(none)");
}

// Figure 8: a program at its sign-in form enters skin mode, runs times.
void Bench::_SkinModeEntry()
{
	Service service;
	if (!_StartService(service, 3, "entry")) {
		printf("8: the development service did not start\n");
		return;
	}
	std::vector<double> entries, starts;
	int failures = 0;
	for (int run = 0; run <= fOptions.runs; run++) {
		std::string home = _MakeHome(service, "entry");
		ChildProcess app;
		Window window = 0;
		int64_t start = NowNs();
		if (!_AddOwnSkin(home) ||
		    !_StartApp(app, service, home, DiskAudio(fScratch.Path() + "/entry.raw"), window)) {
			failures++;
			continue;
		}
		int64_t started = NowNs() - start;
		int64_t presented = -1, chosen = -1;
		if (_OpenSkinPanel(window)) {
			usleep(200000);
			fX.Arm();
			chosen = _ChooseInPanel();
			presented = fX.WaitFrames(3, chosen + 20 * kSecond);
		}
		app.Stop();
		if (presented < 0) {
			failures++;
			continue;
		}
		// The first of each is the cold one.
		if (run > 0) {
			entries.push_back(double(presented - chosen) / kMs);
			starts.push_back(double(started) / kMs);
		}
	}
	printf("8: choice -> three windows presented: %s; start -> first frame: %s; failed %d\n",
	       Range(entries, "ms").c_str(), Range(starts, "ms").c_str(), failures);
	PrintFigure("8 file panel's choice -> three windows", Median(entries), "start", Median(starts),
	            "ms", "(none)");
}

int Bench::Run()
{
	if (fScratch.Path().empty() || !fX.InitCheck()) {
		fprintf(stderr, "wf_app_bench: needs a writable /tmp and an X display with Damage\n");
		return 1;
	}
	// A session bus address that leads nowhere: no key store for the program, and nothing
	// (SDL, GDBus) autolaunches a bus of its own, which would outlive the run.
	if (!fOptions.sessionBus || getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
		setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + fScratch.Path() + "/no-bus").c_str(), 1);
	fXlogo = FindInPath("xlogo");
	fXdotool = FindInPath("xdotool");
	fPulseaudio = FindInPath("pulseaudio");
	fMpg123 = FindInPath("mpg123");
	if (fXlogo.empty() || fXdotool.empty()) {
		fprintf(stderr, "wf_app_bench: needs xlogo (x11-apps) and xdotool\n");
		return 1;
	}
	long cores = sysconf(_SC_NPROCESSORS_ONLN);
	printf("wf_app_bench: %ld cores, load %s, display %s, %d runs, %d tracks, %.0f s windows\n",
	       cores, LoadAverage().c_str(), getenv("DISPLAY"), fOptions.runs, fOptions.tracks,
	       fOptions.seconds);
	fflush(stdout);
	auto wanted = [&](char figure) { return fOptions.figures.find(figure) != std::string::npos; };
	if (wanted('1'))
		_FirstFrame();
	if (wanted('5'))
		_IdleCpu();
	if (wanted('2')) {
		Service service;
		if (_StartService(service, fOptions.trackSeconds, "short"))
			_DecodedToAudio(service);
		else
			printf("2: the development service did not start\n");
	}
	if (wanted('3') || wanted('4') || wanted('6') || wanted('7')) {
		Service service;
		if (_StartService(service, 300, "long")) {
			printf("3: the service with 5-minute tracks started in %.1f s\n", service.startSeconds);
			if ((wanted('3') || wanted('4')) && fOptions.compare.empty())
				_Playing(service);
			if ((wanted('3') || wanted('4')) && !fOptions.compare.empty())
				_PlayingCompared(service);
			if (wanted('6'))
				_SoundServer(service);
			if (wanted('7'))
				_SkinModePlaying(service);
		} else {
			printf("3: the development service did not start\n");
		}
	}
	if (wanted('8'))
		_SkinModeEntry();
	return 0;
}

void Usage()
{
	fprintf(stderr, "usage: wf_app_bench [--app PATH] [--service PATH] [--runs N] [--tracks N]\n"
	                "           [--seconds S] [--track-seconds S] [--figures 12345678]\n"
	                "           [--rounds N] [--skin-seconds S] [--compare PATH]\n"
	                "           [--starts N] [--xserver-pid PID] [--bus none|session]\n");
}

} // namespace

int main(int argc, char** argv)
{
	Options options;
	char self[4096];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return 1;
	options.self.assign(self, size_t(length));
	for (int i = 1; i < argc; i++) {
		std::string flag = argv[i];
		if (i + 1 >= argc) {
			Usage();
			return 2;
		}
		std::string value = argv[++i];
		if (flag == "--play")
			return PeerPlayer::Run(value);
		if (flag == "--app")
			options.app = value;
		else if (flag == "--service")
			options.service = value;
		else if (flag == "--runs")
			options.runs = std::max(1, atoi(value.c_str()));
		else if (flag == "--tracks")
			options.tracks = std::max(1, atoi(value.c_str()));
		else if (flag == "--seconds")
			options.seconds = std::max(1.0, atof(value.c_str()));
		else if (flag == "--track-seconds")
			options.trackSeconds = std::max(1.0, atof(value.c_str()));
		else if (flag == "--skin-seconds")
			options.skinSeconds = std::max(1.0, atof(value.c_str()));
		else if (flag == "--figures")
			options.figures = value;
		else if (flag == "--compare")
			options.compare = value;
		else if (flag == "--starts")
			options.starts = std::max(1, atoi(value.c_str()));
		else if (flag == "--rounds")
			options.rounds = std::max(1, atoi(value.c_str()));
		else if (flag == "--xserver-pid")
			options.xserver = pid_t(atoi(value.c_str()));
		else if (flag == "--bus" && (value == "none" || value == "session"))
			options.sessionBus = value == "session";
		else {
			Usage();
			return 2;
		}
	}
	Bench bench(options);
	return bench.Run();
}
