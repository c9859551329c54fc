#pragma once

// A proxy between the programs under test and a D-Bus bus: it listens on a socket of its own
// (Address(), for DBUS_SESSION_BUS_ADDRESS) and passes each connection on to the bus, seeing
// every message either way. The hook runs on the proxy's thread for each whole message
// before it is passed on, so it can hold the message back (by blocking) or act first; all
// the connection's traffic waits meanwhile.
//
// When a client hangs up with calls still unanswered, the proxy keeps its side of the bus
// connection open until the answers come (up to 30 s), so that a late answer still arrives
// as far as the client's socket and the hook sees it.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wftest {

class BusProxy
{
public:
	struct Message
	{
		bool toBus = false; // from the client, else from the bus
		uint8_t type = 0;   // 1 method call, 2 method return, 3 error, 4 signal
		uint32_t serial = 0;
		uint32_t replySerial = 0;
		std::string path;
		std::string interface;
		std::string member;
		std::string firstString; // the body's first argument when it is a string
	};
	typedef std::function<void(const Message&)> Hook;

	// bus: a "unix:path=" or "unix:abstract=" address.
	BusProxy(const std::string& bus, Hook hook);
	~BusProxy();
	BusProxy(const BusProxy&) = delete;
	BusProxy& operator=(const BusProxy&) = delete;

	// Empty when the proxy could not start.
	const std::string& Address() const { return fAddress; }

private:
	void Accept();
	void Relay(int client);

	std::string fBusPath; // a leading NUL for an abstract socket
	std::string fSocketPath;
	std::string fAddress;
	Hook fHook;
	int fListener = -1;
	std::atomic<bool> fStopping{false};
	std::thread fAcceptor;
	std::mutex fLock;
	std::vector<std::thread> fRelays;
};

} // namespace wftest
