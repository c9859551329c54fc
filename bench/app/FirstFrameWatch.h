#pragma once
// An X client that sees a program's first frame arrive: it listens for the top-level windows
// created on the root (SubstructureNotify), puts a Damage object on each as it is created,
// so that no drawing goes unseen, and once one of them is mapped (and its subwindows, where a
// toolkit draws) reads its content after every damage until the content is not one uniform
// colour. The instant of that damage is the first frame presented.
//
// Owned by one thread. InitCheck() is false without a display or the Damage extension.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <vector>

class FirstFrameWatch
{
public:
	FirstFrameWatch();
	~FirstFrameWatch();
	FirstFrameWatch(const FirstFrameWatch&) = delete;
	FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

	bool InitCheck() const { return fDisplay != nullptr && fHasDamage; }
	Display* XDisplay() const { return fDisplay; }

	// Forgets earlier windows; call right before starting the program.
	void Arm();
	// Handles X events until the first frame of the first top-level window mapped since
	// Arm(), or until `deadline` (monotonic ns). The frame's time, or -1.
	int64_t WaitFirstFrame(int64_t deadline);
	// The window that frame belongs to (0 before one).
	Window Shown() const { return fShown; }
	// Handles X events until `count` top-level windows mapped since Arm() have each shown a
	// frame that is not one uniform colour, or until `deadline`. The time of the damage
	// that completed the last of them, or -1. (Windows that draw into their own top level,
	// as SDL's do; subwindows are not followed.)
	int64_t WaitFrames(size_t count, int64_t deadline);

private:
	bool _NotUniform(Window window);
	// Puts a Damage on `window` (once); with `inTree`, the window joins the shown one's tree
	// and its subwindows follow.
	void _Watch(Window window, bool inTree);
	bool _InShown(Window window) const;
	// Waits until X events may be there to read; false once `deadline` has passed.
	bool _WaitForEvents(int64_t deadline);

	Display* fDisplay = nullptr;
	bool fHasDamage = false;
	int fDamageEvent = 0;
	std::vector<std::pair<Window, Damage>> fWatched;
	std::vector<Window> fTree; // the shown window and its subwindows
	Window fShown = 0;
};
