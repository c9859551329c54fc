#include "SessionBusProbe.h"

#include <ctype.h>
#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace wf {

namespace {

// One value of an address entry ("unix:path=/run/user/1000/bus,guid=…"), %xx escapes undone;
// empty when the entry has no such key.
std::string Value(const std::string& entry, const char* key)
{
	const std::string wanted = std::string(key) + "=";
	size_t start = entry.find(':');
	while (start != std::string::npos) {
		start++;
		const size_t end = std::min(entry.find(',', start), entry.size());
		if (entry.compare(start, wanted.size(), wanted) == 0) {
			std::string value;
			for (size_t i = start + wanted.size(); i < end; i++) {
				if (entry[i] == '%' && i + 2 < end && isxdigit((unsigned char)entry[i + 1]) &&
				    isxdigit((unsigned char)entry[i + 2])) {
					value += char(strtol(entry.substr(i + 1, 2).c_str(), nullptr, 16));
					i += 2;
				} else {
					value += entry[i];
				}
			}
			return value;
		}
		start = end < entry.size() ? end : std::string::npos;
	}
	return std::string();
}

std::string RuntimeBusPath()
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || runtime[0] != '/')
		return std::string();
	return std::string(runtime) + "/bus";
}

// The socket an entry names; false for transports other than unix sockets, which are not
// probed.
bool SocketOf(const std::string& entry, sockaddr_un* address, socklen_t* length)
{
	if (entry.compare(0, 5, "unix:") != 0)
		return false;
	std::string path = Value(entry, "path");
	const std::string abstract = Value(entry, "abstract");
	if (path.empty() && abstract.empty() && Value(entry, "runtime") == "yes")
		path = RuntimeBusPath();
	const std::string& name = path.empty() ? abstract : path;
	if (name.empty() || name.size() >= sizeof(address->sun_path))
		return false;
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	// A path ends with a zero byte; an abstract name starts with one and is not terminated.
	const bool isAbstract = path.empty();
	memcpy(address->sun_path + (isAbstract ? 1 : 0), name.data(), name.size());
	*length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
	return true;
}

enum class Reached
{
	kNo,      // refused or not there: libdbus goes on to the next entry
	kAnswers, // the peer replied or hung up
	kSilent,
};

Reached Probe(const sockaddr_un& address, socklen_t length, bigtime_t deadline)
{
	const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return Reached::kNo;
	Reached result = Reached::kSilent;
	if (connect(fd, (const sockaddr*)&address, length) != 0) {
		// A full backlog: libdbus's blocking connect would wait on it.
		if (errno != EAGAIN)
			result = Reached::kNo;
	} else {
		// The handshake's first byte and an AUTH without a mechanism, which a bus answers at
		// once with the mechanisms it takes.
		static const char kHello[] = "\0AUTH\r\n";
		if (send(fd, kHello, sizeof(kHello) - 1, MSG_NOSIGNAL) != ssize_t(sizeof(kHello) - 1)) {
			result = errno == EAGAIN ? Reached::kSilent : Reached::kAnswers;
		} else {
			for (;;) {
				const bigtime_t left = deadline - system_time();
				if (left <= 0)
					break;
				pollfd wait = {fd, POLLIN, 0};
				const int ready = poll(&wait, 1, int((left + 999) / 1000));
				if (ready > 0) {
					result = Reached::kAnswers;
					break;
				}
				if (ready == 0 || errno != EINTR)
					break;
			}
		}
	}
	close(fd);
	return result;
}

} // namespace

SessionBusProbe ProbeSessionBus(bigtime_t limit)
{
	const bigtime_t deadline = system_time() + limit;
	// As libdbus finds the bus: the variable, else the bus socket of the user's runtime
	// folder.
	const char* variable = getenv("DBUS_SESSION_BUS_ADDRESS");
	std::string addresses = variable != nullptr ? variable : "";
	if (variable == nullptr) {
		const std::string path = RuntimeBusPath();
		struct stat info;
		if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
			return SessionBusProbe::kAbsent;
		addresses = "unix:path=" + path;
	}
	// libdbus tries the entries in turn until one connects.
	size_t start = 0;
	while (start < addresses.size()) {
		const size_t end = std::min(addresses.find(';', start), addresses.size());
		const std::string entry = addresses.substr(start, end - start);
		start = end + 1;
		sockaddr_un address;
		socklen_t length;
		if (entry.empty())
			continue;
		if (!SocketOf(entry, &address, &length))
			return SessionBusProbe::kAnswers;
		switch (Probe(address, length, deadline)) {
		case Reached::kNo:
			continue;
		case Reached::kAnswers:
			return SessionBusProbe::kAnswers;
		case Reached::kSilent:
			return SessionBusProbe::kSilent;
		}
	}
	return SessionBusProbe::kAbsent;
}

} // namespace wf
