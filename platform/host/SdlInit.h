// Private to the kits: SDL_InitSubSystem for the display server and the audio device.
//
// Whatever part it is asked for, SDL's init first connects to the session bus (libdbus, on
// the calling thread), and libdbus waits without end for a bus that takes the connection and
// never answers. So the first call probes the bus (SessionBusProbe.h) and, when it is silent,
// hides it from SDL for that one init: SDL then does without the bus for the rest of the run
// (its D-Bus input methods, the screen saver), while the key store and the media session
// still try the bus, each within a limit of its own. Hiding changes the environment for the
// moment, so the first call should come while the process has one thread: the display
// server's, made on the main thread before any other (in a headless run the first sound
// player's, which comes later).
//
// Threads: any; calls are serialised by the caller (SDL's own counting is not thread-safe).
#ifndef WF_HOST_SDL_INIT_H
#define WF_HOST_SDL_INIT_H

#include <stdint.h>

namespace wf {

// SDL_InitSubSystem's result: 0 on success.
int InitSdlSubSystem(uint32_t flags);

} // namespace wf

#endif
