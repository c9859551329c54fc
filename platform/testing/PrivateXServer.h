// An X server of a test's own: Xvfb on a free display number, and Debian's openbox on it when
// the test wants a real window manager. Nothing else draws or moves the pointer there, so
// the test needs no lock on the shared test display. Both end with the object.
#ifndef WF_TESTING_PRIVATE_X_SERVER_H
#define WF_TESTING_PRIVATE_X_SERVER_H

#include <Point.h>
#include <SupportDefs.h>

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace wf::testing {

// Runs a shell command on a thread of its own, calling pump meanwhile so the program's
// display server goes on answering it (X selections, xdotool's queries); returns what the
// command printed. Stops pumping after 20 seconds and waits for the command.
std::string RunWhilePumping(const std::string& command, const std::function<void()>& pump);

class PrivateXServer
{
public:
	PrivateXServer(bool windowManager, int32 width = 1280, int32 height = 800);
	~PrivateXServer();

	// The display's name (":N"), or null when Xvfb or the window manager did not start.
	const char* Display() const { return fDisplay.empty() ? nullptr : fDisplay.c_str(); }

	// Runs a shell command (xdotool, say) against the display, its standard error dropped,
	// calling pump meanwhile so the program's display server goes on answering it; returns
	// what the command printed. Stops pumping after 20 seconds and waits for the command.
	std::string Run(const std::string& command, const std::function<void()>& pump) const;
	// Where the X server has the left-top corner of the window whose title is exactly
	// title; (-1, -1) when it cannot tell.
	BPoint WindowPosition(const std::string& title, const std::function<void()>& pump) const;
	// An xdotool chain moving the pointer through points, waiting for each to arrive.
	static std::string Moves(std::initializer_list<BPoint> points);

private:
	PrivateXServer(const PrivateXServer&) = delete;
	PrivateXServer& operator=(const PrivateXServer&) = delete;

	bool _StartServer(int32 width, int32 height);
	bool _StartWindowManager();

	std::string fDisplay;
	std::string fScratch;
	pid_t fServer = -1;
	pid_t fManager = -1;
};

} // namespace wf::testing

#endif
