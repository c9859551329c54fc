#include "SdlInit.h"

#include <SDL.h>

#include "SessionBusProbe.h"

#include <stdlib.h>

#include <mutex>
#include <string>

namespace wf {

namespace {

// How long the session bus may take to answer before SDL does without it. A bus answers in
// well under a millisecond; one that misses this costs SDL only its own use of the bus.
constexpr bigtime_t kBusAnswerLimit = 250000;

const char* const kBusVariable = "DBUS_SESSION_BUS_ADDRESS";

} // namespace

int InitSdlSubSystem(uint32_t flags)
{
	static std::once_flag first;
	int result = 0;
	bool done = false;
	std::call_once(first, [&] {
		if (ProbeSessionBus(kBusAnswerLimit) != SessionBusProbe::kSilent)
			return;
		const char* address = getenv(kBusVariable);
		const bool wasSet = address != nullptr;
		const std::string saved = wasSet ? address : "";
		// A path that can never exist: libdbus fails at once, and SDL does not try again.
		setenv(kBusVariable, "unix:path=/dev/null/no-bus", 1);
		result = SDL_InitSubSystem(flags);
		done = true;
		if (wasSet)
			setenv(kBusVariable, saved.c_str(), 1);
		else
			unsetenv(kBusVariable);
	});
	return done ? result : SDL_InitSubSystem(flags);
}

} // namespace wf
