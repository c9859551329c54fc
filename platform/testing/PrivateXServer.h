// An X server of a test's own: Xvfb on a free display number, and Debian's openbox on it when
// the test wants a real window manager. Nothing else draws or moves the pointer there, so
// the test needs no lock on the shared test display. Both end with the object.
#ifndef WF_TESTING_PRIVATE_X_SERVER_H
#define WF_TESTING_PRIVATE_X_SERVER_H

#include <SupportDefs.h>

#include <sys/types.h>

#include <string>

namespace wf::testing {

class PrivateXServer
{
public:
	PrivateXServer(bool windowManager, int32 width = 1280, int32 height = 800);
	~PrivateXServer();

	// The display's name (":N"), or null when Xvfb or the window manager did not start.
	const char* Display() const { return fDisplay.empty() ? nullptr : fDisplay.c_str(); }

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
