// Private to the kits: whether the session bus answers, asked before SDL opens the display.
//
// SDL's video init connects to the session bus on the main thread through libdbus (for the
// D-Bus input methods and the screen saver), and libdbus waits without end for a bus that
// takes the connection but never answers: a wedged dbus-daemon, or a stale
// DBUS_SESSION_BUS_ADDRESS naming a socket that something else listens on. The probe opens
// the socket that libdbus would reach, sends the first line of the handshake and waits a
// bounded time for any reply. It makes no thread; any thread may call it.
#ifndef WF_HOST_SESSION_BUS_PROBE_H
#define WF_HOST_SESSION_BUS_PROBE_H

#include <OS.h>

namespace wf {

enum class SessionBusProbe
{
	kAnswers, // something replied or hung up, or the address is of a kind not probed here
	kAbsent,  // no socket takes the connection: libdbus fails at once by itself
	kSilent,  // the connection is taken and nothing replies within the limit
};

SessionBusProbe ProbeSessionBus(bigtime_t limit);

} // namespace wf

#endif
