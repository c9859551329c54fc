// The loop of a private libdbus connection (BusLoop.h): poll() on its enabled watches and on
// an eventfd for Wake(), with the nearest enabled timeout as the limit.
#include "BusLoop.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace wf {

namespace {

// The monotonic clock does not jump when the system time is set, so stored deadlines stay
// comparable.
int64_t NowMs()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

// Non-blocking, so neither the write in Wake() nor the read in Iterate() can stall its thread.
BusLoop::BusLoop() : fWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

BusLoop::~BusLoop()
{
	// libdbus holds `this` as callback data, so the callbacks go before the object does.
	Detach();
	if (fWake >= 0)
		close(fWake);
}

void BusLoop::Attach(DBusConnection* connection)
{
	Detach();
	fConnection = connection;
	// libdbus calls the add functions at once for watches and timeouts the connection already has,
	// so the lists start complete.
	dbus_connection_set_watch_functions(connection, AddWatch, RemoveWatch, ToggleWatch, this,
	                                    nullptr);
	dbus_connection_set_timeout_functions(connection, AddTimeout, RemoveTimeout, ToggleTimeout,
	                                      this, nullptr);
}

void BusLoop::Detach()
{
	if (fConnection == nullptr)
		return;
	dbus_connection_set_watch_functions(fConnection, nullptr, nullptr, nullptr, nullptr, nullptr);
	dbus_connection_set_timeout_functions(fConnection, nullptr, nullptr, nullptr, nullptr, nullptr);
	fConnection = nullptr;
	fWatches.clear();
	fTimeouts.clear();
}

void BusLoop::Wake()
{
	// The eventfd adds up what is written: several calls before the next read make a single
	// wake-up.
	const uint64_t one = 1;
	// A full counter is a wake-up still pending: nothing is lost.
	(void)!write(fWake, &one, sizeof(one));
}

bool BusLoop::Iterate()
{
	// Messages already in libdbus's queue do not make the socket readable, so they are dispatched
	// before poll() can sleep on them.
	Dispatch();

	// Slot 0 is the wake descriptor. Disabled watches enter neither vector, so polled[i] always
	// belongs to fds[i + 1].
	std::vector<pollfd> fds = {{fWake, POLLIN, 0}};
	std::vector<DBusWatch*> polled;
	for (DBusWatch* watch : fWatches) {
		if (!dbus_watch_get_enabled(watch))
			continue;
		const unsigned flags = dbus_watch_get_flags(watch);
		short events = 0;
		if (flags & DBUS_WATCH_READABLE)
			events |= POLLIN;
		if (flags & DBUS_WATCH_WRITABLE)
			events |= POLLOUT;
		fds.push_back({dbus_watch_get_unix_fd(watch), events, 0});
		polled.push_back(watch);
	}
	// -1 makes poll() wait without limit. Timeouts with 500 and 200 ms left give 200; one already
	// overdue gives 0, so poll() returns at once.
	int64_t limit = -1;
	const int64_t now = NowMs();
	for (const Timeout& timeout : fTimeouts) {
		if (dbus_timeout_get_enabled(timeout.timeout)) {
			const int64_t left = std::max<int64_t>(0, timeout.deadline - now);
			limit = limit < 0 ? left : std::min(limit, left);
		}
	}
	// A signal is not a failure: the entries keep their zero revents, and the pass goes on to the
	// due timeouts. Any other error returns false without handling anything.
	if (poll(fds.data(), fds.size(), int(std::min<int64_t>(limit, INT_MAX))) < 0 && errno != EINTR)
		return false;

	bool woken = false;
	if (fds[0].revents & POLLIN) {
		uint64_t count;
		// Reading resets the counter to 0; otherwise the next poll() would return immediately.
		woken = read(fWake, &count, sizeof(count)) == sizeof(count);
	}
	// Handling one watch may remove others (a hang-up closes the connection).
	for (size_t i = 0; i < polled.size(); i++) {
		const short revents = fds[i + 1].revents;
		// The pointer may be stale after an earlier handler ran, so it is looked up in fWatches
		// before libdbus sees it.
		if (revents == 0 || !Watched(polled[i]))
			continue;
		unsigned flags = 0;
		if (revents & POLLIN)
			flags |= DBUS_WATCH_READABLE;
		if (revents & POLLOUT)
			flags |= DBUS_WATCH_WRITABLE;
		if (revents & POLLHUP)
			flags |= DBUS_WATCH_HANGUP;
		if (revents & (POLLERR | POLLNVAL))
			flags |= DBUS_WATCH_ERROR;
		dbus_watch_handle(polled[i], flags);
	}
	// Due timeouts are collected first because a handler may add or remove entries, which would
	// invalidate an iteration over fTimeouts. Each is looked up again before its turn.
	std::vector<DBusTimeout*> due;
	const int64_t after = NowMs();
	for (const Timeout& timeout : fTimeouts) {
		if (dbus_timeout_get_enabled(timeout.timeout) && timeout.deadline <= after)
			due.push_back(timeout.timeout);
	}
	for (DBusTimeout* timeout : due) {
		// A timeout fires again after its interval until libdbus removes it.
		if (Timeout* found = Find(timeout)) {
			// Set before the handler runs: the handler may remove the timeout, after which neither
			// `found` nor `timeout` may be used.
			found->deadline = after + dbus_timeout_get_interval(timeout);
			dbus_timeout_handle(timeout);
		}
	}

	Dispatch();
	return woken;
}

void BusLoop::Dispatch()
{
	if (fConnection == nullptr)
		return;
	// Each call dispatches at most one message, so the loop repeats until no more are reported as
	// remaining.
	while (dbus_connection_dispatch(fConnection) == DBUS_DISPATCH_DATA_REMAINS) {
	}
}

bool BusLoop::Watched(DBusWatch* watch) const
{
	return std::find(fWatches.begin(), fWatches.end(), watch) != fWatches.end();
}

// The pointer is into fTimeouts and holds only until that vector next changes.
BusLoop::Timeout* BusLoop::Find(DBusTimeout* timeout)
{
	for (Timeout& entry : fTimeouts) {
		if (entry.timeout == timeout)
			return &entry;
	}
	return nullptr;
}

dbus_bool_t BusLoop::AddWatch(DBusWatch* watch, void* data)
{
	static_cast<BusLoop*>(data)->fWatches.push_back(watch);
	// FALSE would tell libdbus that memory ran out.
	return TRUE;
}

void BusLoop::RemoveWatch(DBusWatch* watch, void* data)
{
	std::vector<DBusWatch*>& watches = static_cast<BusLoop*>(data)->fWatches;
	watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
}

void BusLoop::ToggleWatch(DBusWatch*, void*)
{
	// Iterate() reads whether a watch is enabled each time it polls.
}

dbus_bool_t BusLoop::AddTimeout(DBusTimeout* timeout, void* data)
{
	static_cast<BusLoop*>(data)->fTimeouts.push_back(
	    {timeout, NowMs() + dbus_timeout_get_interval(timeout)});
	return TRUE;
}

void BusLoop::RemoveTimeout(DBusTimeout* timeout, void* data)
{
	std::vector<Timeout>& timeouts = static_cast<BusLoop*>(data)->fTimeouts;
	timeouts.erase(std::remove_if(timeouts.begin(), timeouts.end(),
	                              [&](const Timeout& entry) { return entry.timeout == timeout; }),
	               timeouts.end());
}

void BusLoop::ToggleTimeout(DBusTimeout* timeout, void* data)
{
	// The full interval starts again from the moment of the toggle, whatever was left before.
	if (Timeout* found = static_cast<BusLoop*>(data)->Find(timeout))
		found->deadline = NowMs() + dbus_timeout_get_interval(timeout);
}

} // namespace wf
