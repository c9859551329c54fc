// Private to the desktop-bus module: the loop that serves one private libdbus connection
// on the thread that runs it. It polls the connection's sockets (its watches) and waits for
// its timeouts (replies that never come), handles what is ready and dispatches what was
// read; Wake() lets another thread interrupt the wait.
//
// Threads: Wake() from any thread; everything else on the loop's thread only.
#ifndef WF_HOST_BUS_LOOP_H
#define WF_HOST_BUS_LOOP_H

#include <dbus/dbus.h>

#include <cstdint>
#include <vector>

namespace wf {

class BusLoop
{
public:
	BusLoop();
	~BusLoop();
	BusLoop(const BusLoop&) = delete;
	BusLoop& operator=(const BusLoop&) = delete;

	// Serves `connection` from now on (at most one; null: none), which libdbus tells of its
	// sockets and timeouts through the loop's callbacks.
	void Attach(DBusConnection* connection);
	void Detach();

	// Waits until the connection has something to handle or Wake() is called, handles it and
	// dispatches what the connection has read. True when woken.
	bool Iterate();
	void Wake();

private:
	struct Timeout
	{
		DBusTimeout* timeout;
		int64_t deadline; // CLOCK_MONOTONIC, milliseconds
	};

	void Dispatch();
	bool Watched(DBusWatch* watch) const;
	Timeout* Find(DBusTimeout* timeout);

	static dbus_bool_t AddWatch(DBusWatch* watch, void* data);
	static void RemoveWatch(DBusWatch* watch, void* data);
	static void ToggleWatch(DBusWatch* watch, void* data);
	static dbus_bool_t AddTimeout(DBusTimeout* timeout, void* data);
	static void RemoveTimeout(DBusTimeout* timeout, void* data);
	static void ToggleTimeout(DBusTimeout* timeout, void* data);

	int fWake;
	DBusConnection* fConnection = nullptr;
	std::vector<DBusWatch*> fWatches;
	std::vector<Timeout> fTimeouts;
};

} // namespace wf

#endif
