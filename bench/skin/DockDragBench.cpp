// The docked skinned windows dragged by the pointer on a real X server, without a window
// manager: the main player, the station list and the equaliser, docked, in the program's
// own skin, through the SDL display server. The pointer is pressed on the main player's
// title strip and then warped a pixel at a time (a warp reaches the windows as a real
// motion would); each step is timed from the warp until the X server has all three windows
// at their new places (their ConfigureNotify events). Then a burst of moves is sent back to
// back, to see the group keep up: the time until all three stand at the last place, and how
// many places each window passed through on the way (fewer than the moves: stale ones were
// dropped).
//
// The peer, in the same run and measured the same way: a bare Xlib client with three plain
// windows that moves all three on each motion event it receives (the least any program can
// do for a docked drag).
//
//     scripts/session-run sh -c 'build/default/bench/skin/bench_dock_drag [SCALE] [STEPS]'
//
// It uses the session's Xvfb ($WF_TEST_DISPLAY); nothing else may draw there meanwhile.
#include <OS.h>
#include <Window.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "EqView.h"
#include "EqWindow.h"
#include "PlaylistView.h"
#include "PlaylistWindow.h"
#include "SkinDock.h"
#include "SkinMainView.h"
#include "SkinWindow.h"
#include "TestDisplay.h"
#include "WinampSkin.h"
#include "host/DisplaySdl.h"

// Last: Xlib defines names (KeyPress, None) that the kits' headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* const kNames[3] = {"Wrenfold Player", "Wrenfold Stations", "Wrenfold EQ"};
const BPoint kGroupAt(300, 100);

struct Figures
{
	bool ok = false;
	std::vector<double> latencies; // microseconds, one per step
	double burstTime = 0;          // microseconds from the first move to all three settled
	int burstMoves = 0;
	int placesSeen[3] = {}; // during the burst, per window
};

double Median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double p)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

Window FindByName(Display* display, Window parent, const char* name)
{
	Window root, up, *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, parent, &root, &up, &children, &count))
		return 0;
	Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* title = nullptr;
		if (XFetchName(display, children[i], &title) && title != nullptr) {
			if (std::strcmp(title, name) == 0)
				found = children[i];
			XFree(title);
		}
		if (found == 0)
			found = FindByName(display, children[i], name);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

void Xdotool(const char* display, const std::string& command)
{
	std::string line = "DISPLAY=" + std::string(display) + " xdotool " + command;
	if (std::system(line.c_str()) != 0)
		std::fprintf(stderr, "bench_dock_drag: %s failed\n", line.c_str());
}

// Drags the three windows named kNames (the first one pressed at grab, in its own
// coordinates) step by step and then in a burst, as described at the top.
Figures Measure(const char* displayName, BPoint grab, int steps)
{
	Figures figures;
	Display* display = XOpenDisplay(displayName);
	if (display == nullptr)
		return figures;
	const Window root = DefaultRootWindow(display);
	Window windows[3] = {};
	for (int tries = 0; tries < 500; tries++) {
		bool all = true;
		for (int i = 0; i < 3; i++) {
			if (windows[i] == 0)
				windows[i] = FindByName(display, root, kNames[i]);
			all &= windows[i] != 0;
		}
		if (all)
			break;
		snooze(10000);
	}
	BPoint start[3];
	for (int i = 0; i < 3; i++) {
		if (windows[i] == 0) {
			XCloseDisplay(display);
			return figures;
		}
		XSelectInput(display, windows[i], StructureNotifyMask);
		XWindowAttributes attributes;
		XGetWindowAttributes(display, windows[i], &attributes);
		start[i] = BPoint(attributes.x, attributes.y);
	}

	// A click first gives the window the keyboard, so that no focus change comes during
	// the hold (the platform takes the pointer again on one).
	const BPoint press = start[0] + grab;
	const std::string at = std::to_string(int(press.x)) + " " + std::to_string(int(press.y));
	Xdotool(displayName, "mousemove --sync " + at + " click 1");
	snooze(200000);
	Xdotool(displayName, "mousedown 1");
	snooze(100000);
	XSync(display, True); // forget the events so far

	// Waits until every window has been configured at start + offset; counts the places.
	auto settle = [&](BPoint offset, int* places) {
		bool at[3] = {};
		const bigtime_t limit = system_time() + 2000000;
		while (!(at[0] && at[1] && at[2])) {
			if (system_time() > limit)
				return false;
			if (XPending(display) == 0) {
				snooze(20);
				continue;
			}
			XEvent event;
			XNextEvent(display, &event);
			if (event.type != ConfigureNotify)
				continue;
			for (int i = 0; i < 3; i++) {
				if (event.xconfigure.window != windows[i])
					continue;
				if (places != nullptr)
					places[i]++;
				at[i] = BPoint(event.xconfigure.x, event.xconfigure.y) == start[i] + offset;
			}
		}
		return true;
	};

	figures.ok = true;
	for (int step = 1; step <= steps && figures.ok; step++) {
		const BPoint offset(step, step % 2);
		const bigtime_t begin = system_time();
		XWarpPointer(display, None, root, 0, 0, 0, 0, int(press.x + offset.x),
		             int(press.y + offset.y));
		XFlush(display);
		figures.ok = settle(offset, nullptr);
		figures.latencies.push_back(double(system_time() - begin));
	}

	figures.burstMoves = 30;
	const bigtime_t begin = system_time();
	BPoint offset;
	for (int move = 1; move <= figures.burstMoves && figures.ok; move++) {
		offset = BPoint(steps + move, 0);
		XWarpPointer(display, None, root, 0, 0, 0, 0, int(press.x + offset.x),
		             int(press.y + offset.y));
	}
	XFlush(display);
	figures.ok = figures.ok && settle(offset, figures.placesSeen);
	figures.burstTime = double(system_time() - begin);

	Xdotool(displayName, "mouseup 1");
	XCloseDisplay(display);
	return figures;
}

// The peer: three plain override-redirect windows of the same sizes, moved together on
// each motion event of a press in the first one.
class Peer
{
public:
	Peer(const char* displayName, const BRect frames[3]) : fDisplay(XOpenDisplay(displayName))
	{
		if (fDisplay == nullptr)
			return;
		XSetWindowAttributes attributes = {};
		attributes.override_redirect = True;
		attributes.background_pixel = BlackPixel(fDisplay, DefaultScreen(fDisplay));
		for (int i = 0; i < 3; i++) {
			fWindows[i] =
			    XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), int(frames[i].left),
			                  int(frames[i].top), unsigned(frames[i].Width() + 1),
			                  unsigned(frames[i].Height() + 1), 0, CopyFromParent, InputOutput,
			                  CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
			XStoreName(fDisplay, fWindows[i], kNames[i]);
			fAt[i] = frames[i].LeftTop();
		}
		XSelectInput(fDisplay, fWindows[0],
		             ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
		for (Window window : fWindows)
			XMapWindow(fDisplay, window);
		XSync(fDisplay, False);
		fThread = std::thread([this] { _Run(); });
	}

	~Peer()
	{
		if (fDisplay == nullptr)
			return;
		fQuit = true;
		fThread.join();
		for (Window window : fWindows)
			XDestroyWindow(fDisplay, window);
		XCloseDisplay(fDisplay);
	}

private:
	void _Run()
	{
		BPoint pressed, from[3];
		bool held = false;
		while (!fQuit) {
			if (XPending(fDisplay) == 0) {
				snooze(20);
				continue;
			}
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (event.type == ButtonPress) {
				held = true;
				pressed = BPoint(event.xbutton.x_root, event.xbutton.y_root);
				std::copy(std::begin(fAt), std::end(fAt), from);
			} else if (event.type == ButtonRelease) {
				held = false;
			} else if (event.type == MotionNotify && held) {
				const BPoint delta = BPoint(event.xmotion.x_root, event.xmotion.y_root) - pressed;
				for (int i = 0; i < 3; i++) {
					fAt[i] = from[i] + delta;
					XMoveWindow(fDisplay, fWindows[i], int(fAt[i].x), int(fAt[i].y));
				}
				XFlush(fDisplay);
			}
		}
	}

	Display* fDisplay;
	Window fWindows[3] = {};
	BPoint fAt[3];
	std::thread fThread;
	std::atomic<bool> fQuit{false};
};

void Print(const char* who, const Figures& figures)
{
	if (!figures.ok) {
		std::printf("%-22s did not settle\n", who);
		return;
	}
	std::printf("%-22s step median %7.1f us  p95 %7.1f us  burst of %d: %7.1f us, places seen "
	            "%d/%d/%d\n",
	            who, Median(figures.latencies), Percentile(figures.latencies, 0.95),
	            figures.burstMoves, figures.burstTime, figures.placesSeen[0], figures.placesSeen[1],
	            figures.placesSeen[2]);
}

} // namespace

int main(int argc, char** argv)
{
	const int scale = argc > 1 ? std::atoi(argv[1]) : 2;
	const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
	const char* display = wf::testing::TestDisplayName();
	if (display == nullptr) {
		std::fprintf(stderr,
		             "bench_dock_drag: no test display (run through scripts/session-run)\n");
		return 1;
	}
	wf::DisplaySdl* sdl = wf::testing::InstallSdlOnTestDisplay(display);
	WinampSkin skin;
	if (sdl == nullptr || !skin.Load(WF_OWN_SKIN)) {
		std::fprintf(stderr, "bench_dock_drag: no SDL display or no own skin\n");
		return 1;
	}
	skin.SetScale(scale, true);

	// Docked as a drag would leave them: each on the bottom row of the one above.
	const int s = skin.scale;
	auto* player = new SkinWindow(kGroupAt, &skin, BMessenger(), s);
	auto* playlist = new PlaylistWindow(kGroupAt + BPoint(0, 116 * s - 1), &skin, BMessenger(), s);
	auto* equaliser = new EqWindow(kGroupAt + BPoint(0, 232 * s - 2), &skin, BMessenger(), s);
	BWindow* windows[3] = {player, playlist, equaliser};
	BRect frames[3];
	for (int i = 0; i < 3; i++) {
		windows[i]->Show();
		frames[i] = windows[i]->Frame();
	}
	SkinDock dock;
	dock.Build(player, playlist, equaliser);
	for (BWindow* window : windows) {
		window->Lock();
		if (window == player)
			player->view->dock = &dock;
		else if (window == playlist)
			playlist->view->dock = &dock;
		else
			equaliser->view->dock = &dock;
		window->Unlock();
	}

	const BPoint grab(120 * s, 7 * s); // the title text, between the title buttons
	std::atomic<bool> done{false};
	Figures ours;
	std::thread measuring([&] {
		ours = Measure(display, grab, steps);
		done = true;
	});
	while (!done)
		sdl->Pump(2000);
	measuring.join();
	for (BWindow* window : windows) {
		if (window->Lock())
			window->Quit();
	}
	for (int i = 0; i < 200; i++)
		sdl->Pump(2000);

	Figures peer;
	{
		Peer bare(display, frames);
		peer = Measure(display, grab, steps);
	}

	std::printf("docked drag at %dx, %d steps of one pixel, then a burst\n", s, steps);
	Print("Wrenfold (3 windows)", ours);
	Print("bare Xlib peer", peer);
	if (ours.ok && peer.ok)
		std::printf("ratio of step medians: %.2f\n",
		            Median(ours.latencies) / Median(peer.latencies));
	return ours.ok && peer.ok ? 0 : 1;
}
