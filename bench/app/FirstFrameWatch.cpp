#include "FirstFrameWatch.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>

#include "ChildProcess.h"

namespace {

// Windows vanish under us (a process stopped, a damage on a dead window): such errors are
// expected and only mean "no picture".
int IgnoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

} // namespace

FirstFrameWatch::FirstFrameWatch()
{
	fDisplay = XOpenDisplay(nullptr);
	if (fDisplay == nullptr)
		return;
	XSetErrorHandler(IgnoreErrors);
	int error = 0;
	fHasDamage = XDamageQueryExtension(fDisplay, &fDamageEvent, &error);
	XSelectInput(fDisplay, DefaultRootWindow(fDisplay), SubstructureNotifyMask);
	XSync(fDisplay, False);
}

FirstFrameWatch::~FirstFrameWatch()
{
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
}

void FirstFrameWatch::Arm()
{
	for (auto& [window, damage] : fWatched)
		XDamageDestroy(fDisplay, damage);
	fWatched.clear();
	fTree.clear();
	fShown = 0;
	XSync(fDisplay, False);
	// Events of the windows of earlier runs are of no interest.
	while (XPending(fDisplay) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
	}
}

bool FirstFrameWatch::_NotUniform(Window window)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(fDisplay, window, &attributes) || attributes.map_state != IsViewable)
		return false;
	XImage* image = XGetImage(fDisplay, window, 0, 0, unsigned(attributes.width),
	                          unsigned(attributes.height), AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	unsigned long first = XGetPixel(image, 0, 0);
	bool varied = false;
	for (int y = 0; y < image->height && !varied; y++)
		for (int x = 0; x < image->width && !varied; x++)
			varied = XGetPixel(image, x, y) != first;
	XDestroyImage(image);
	return varied;
}

void FirstFrameWatch::_Watch(Window window, bool inTree)
{
	bool known = false;
	for (auto& [watched, damage] : fWatched)
		known = known || watched == window;
	if (!known)
		fWatched.push_back({window, XDamageCreate(fDisplay, window, XDamageReportNonEmpty)});
	if (!inTree || _InShown(window))
		return;
	fTree.push_back(window);
	// Children made from now on are reported; those that exist are taken here.
	XSelectInput(fDisplay, window, SubstructureNotifyMask);
	Window root = 0, parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(fDisplay, window, &root, &parent, &children, &count)) {
		for (unsigned int i = 0; i < count; i++)
			_Watch(children[i], true);
		if (children != nullptr)
			XFree(children);
	}
}

bool FirstFrameWatch::_InShown(Window window) const
{
	for (Window member : fTree)
		if (member == window)
			return true;
	return false;
}

int64_t FirstFrameWatch::WaitFirstFrame(int64_t deadline)
{
	int64_t lastDamage = -1;
	for (;;) {
		bool damaged = false;
		while (XPending(fDisplay) > 0) {
			XEvent event;
			XNextEvent(fDisplay, &event);
			int64_t now = NowNs();
			if (event.type == CreateNotify) {
				Window parent = event.xcreatewindow.parent;
				Window window = event.xcreatewindow.window;
				if (parent == DefaultRootWindow(fDisplay) &&
				    !event.xcreatewindow.override_redirect) {
					_Watch(window, false);
				} else if (_InShown(parent)) {
					_Watch(window, true);
				}
			} else if (event.type == MapNotify && fShown == 0 && !event.xmap.override_redirect &&
			           event.xmap.event == DefaultRootWindow(fDisplay)) {
				for (auto& [window, damage] : fWatched)
					if (window == event.xmap.window)
						fShown = window;
				if (fShown != 0) {
					// Drawing into the window's children (an Xt program draws in a child
					// widget's window) counts as its frame too; what they drew before their
					// damage existed is seen by looking once now. A window of its own is
					// not looked at on mapping: without a background it shows the root.
					_Watch(fShown, true);
					if (fTree.size() > 1) {
						lastDamage = now;
						damaged = true;
					}
				}
			} else if (event.type == fDamageEvent + XDamageNotify) {
				const XDamageNotifyEvent* notify =
				    reinterpret_cast<const XDamageNotifyEvent*>(&event);
				// Re-arms the report for the next drawing.
				XDamageSubtract(fDisplay, notify->damage, None, None);
				if (_InShown(notify->drawable)) {
					lastDamage = now;
					damaged = true;
				}
			}
		}
		// All drawing reported so far is in: the picture now is what it made.
		if (damaged && _NotUniform(fShown))
			return lastDamage;
		if (!_WaitForEvents(deadline))
			return -1;
	}
}

int64_t FirstFrameWatch::WaitFrames(size_t count, int64_t deadline)
{
	std::vector<Window> mapped, framed;
	auto contains = [](const std::vector<Window>& windows, Window window) {
		return std::find(windows.begin(), windows.end(), window) != windows.end();
	};
	for (;;) {
		while (XPending(fDisplay) > 0) {
			XEvent event;
			XNextEvent(fDisplay, &event);
			int64_t now = NowNs();
			Window damaged = 0;
			if (event.type == CreateNotify &&
			    event.xcreatewindow.parent == DefaultRootWindow(fDisplay) &&
			    !event.xcreatewindow.override_redirect) {
				_Watch(event.xcreatewindow.window, false);
			} else if (event.type == MapNotify && !event.xmap.override_redirect &&
			           event.xmap.event == DefaultRootWindow(fDisplay)) {
				for (auto& [window, damage] : fWatched)
					if (window == event.xmap.window && !contains(mapped, window))
						mapped.push_back(window);
			} else if (event.type == fDamageEvent + XDamageNotify) {
				const XDamageNotifyEvent* notify =
				    reinterpret_cast<const XDamageNotifyEvent*>(&event);
				XDamageSubtract(fDisplay, notify->damage, None, None);
				damaged = notify->drawable;
			}
			if (damaged != 0 && contains(mapped, damaged) && !contains(framed, damaged) &&
			    _NotUniform(damaged)) {
				framed.push_back(damaged);
				if (framed.size() >= count)
					return now;
			}
		}
		if (!_WaitForEvents(deadline))
			return -1;
	}
}

bool FirstFrameWatch::_WaitForEvents(int64_t deadline)
{
	int64_t left = deadline - NowNs();
	if (left <= 0)
		return false;
	// The round trips of the look read events into Xlib's queue, where poll cannot see them.
	if (XPending(fDisplay) > 0)
		return true;
	pollfd wait = {ConnectionNumber(fDisplay), POLLIN, 0};
	poll(&wait, 1, int(left / 1000000) + 1);
	return true;
}
