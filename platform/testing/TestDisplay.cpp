/*
 * Reads the test display's name from the environment and puts an SDL display server on a given
 * display, installing it only if it initialised.
 */
#include "TestDisplay.h"

#include "host/DisplaySdl.h"

#include <cstdlib>

namespace wf::testing {

const char* TestDisplayName()
{
	const char* display = getenv("WF_TEST_DISPLAY");
	return display != nullptr && *display != '\0' ? display : nullptr;
}

DisplaySdl* InstallSdlOnTestDisplay(const char* display)
{
	// Both variables must be settled before DisplaySdl is constructed, since SDL reads them when
	// it picks its video driver.
	setenv("DISPLAY", display, 1);
	unsetenv("WAYLAND_DISPLAY");
	DisplaySdl* sdl = new DisplaySdl;
	if (sdl->InitCheck() != B_OK) {
		delete sdl;
		return nullptr;
	}
	DisplayServer::Install(sdl);
	return sdl;
}

} // namespace wf::testing
