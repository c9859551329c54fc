/*
 * Relays D-Bus traffic between clients and a bus over Unix sockets and shows each whole message to
 * a hook before forwarding it. The constructor takes the bus path from the address, listens on a
 * socket in a fresh temporary folder and starts an accept thread, which starts one relay thread
 * per connection. A relay opens its own connection to the bus, forwards the authentication lines,
 * then cuts both byte streams into messages by the lengths in their headers. The threads check
 * fStopping between polls of at most 50 ms; the destructor sets it and joins them before it closes
 * the listener and removes the socket.
 */
#include "BusProxy.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

namespace wftest {

namespace {

// The value of `key` in a D-Bus address ("unix:path=/x,guid=..."), empty when not there.
std::string AddressValue(const std::string& address, const std::string& key)
{
	size_t start = address.find(key + "=");
	if (start == std::string::npos)
		return "";
	start += key.size() + 1;
	// With no comma after the value, find() gives npos and the count stays huge, so substr() runs
	// to the end of the address.
	return address.substr(start, address.find(',', start) - start);
}

int Connect(const std::string& path)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// Leaves room for the closing NUL, which the zeroed address supplies.
	if (path.size() >= sizeof(address.sun_path))
		return -1;
	memcpy(address.sun_path, path.data(), path.size());
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	// An abstract name is exactly the bytes counted, so an added NUL would name another socket; a
	// file path counts its closing NUL.
	socklen_t length = offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '\0' ? 0 : 1);
	if (fd >= 0 && connect(fd, (sockaddr*)&address, length) != 0) {
		close(fd);
		fd = -1;
	}
	return fd;
}

bool WriteAll(int fd, const char* data, size_t length)
{
	while (length > 0) {
		// MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE would
		// end the whole test process. A short send is carried on by the loop.
		ssize_t written = send(fd, data, length, MSG_NOSIGNAL);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		data += written;
		length -= written;
	}
	return true;
}

size_t Align(size_t offset, size_t alignment)
{
	// Rounds up to a multiple: Align(13, 8) is 20 / 8 * 8 = 16, and Align(16, 8) stays 16.
	return (offset + alignment - 1) / alignment * alignment;
}

// Reads the wire format of one message's header, in the message's own byte order.
class Reader
{
public:
	Reader(const std::string& data, bool big) : fData(data), fBig(big) {}

	// Moves the offset to the next multiple of 4 first. Offsets count from the start of the
	// message, so fData must begin with one. On failure the value is left as it was.
	bool U32(size_t* offset, uint32_t* value) const
	{
		*offset = Align(*offset, 4);
		if (*offset + 4 > fData.size())
			return false;
		const uint8_t* bytes = (const uint8_t*)fData.data() + *offset;
		*value = fBig ? (uint32_t)bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]
		              : (uint32_t)bytes[3] << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
		*offset += 4;
		return true;
	}

	bool String(size_t* offset, std::string* value) const
	{
		uint32_t length;
		if (!U32(offset, &length) || *offset + length + 1 > fData.size())
			return false;
		*value = fData.substr(*offset, length);
		*offset += length + 1;
		return true;
	}

	bool Signature(size_t* offset, std::string* value) const
	{
		if (*offset >= fData.size())
			return false;
		// A signature has a single length byte and no alignment, then its text and a NUL, hence
		// the length + 2 below.
		size_t length = (uint8_t)fData[*offset];
		if (*offset + 1 + length + 1 > fData.size())
			return false;
		*value = fData.substr(*offset + 1, length);
		*offset += length + 2;
		return true;
	}

private:
	const std::string& fData;
	bool fBig;
};

// The length of the message at the start of data, 0 while it is not all there.
size_t MessageLength(const std::string& data)
{
	if (data.size() < 16)
		return 0;
	Reader reader(data, data[0] == 'B');
	size_t offset = 4;
	uint32_t body;
	uint32_t fields;
	reader.U32(&offset, &body);
	offset = 12;
	reader.U32(&offset, &fields);
	// The header is padded to 8 bytes, the body is not: with 61 bytes of fields and a body of 10,
	// Align(77, 8) + 10 = 90.
	size_t length = Align(16 + fields, 8) + body;
	return data.size() >= length ? length : 0;
}

// Needs a buffer for which MessageLength() gave a length; bytes of later messages may follow, so
// the field loop is bounded by the header's own length.
BusProxy::Message Parse(const std::string& data, bool toBus)
{
	BusProxy::Message message;
	message.toBus = toBus;
	message.type = (uint8_t)data[1];
	Reader reader(data, data[0] == 'B');
	// The serial is at 8 and the length of the fields at 12; reading both leaves the offset at 16,
	// the first field.
	size_t offset = 8;
	uint32_t fields;
	reader.U32(&offset, &message.serial);
	reader.U32(&offset, &fields);
	size_t end = 16 + fields;
	std::string signature;
	while (offset < end) {
		// Each field starts on a multiple of 8 and holds a code byte, the signature of its value,
		// then the value.
		offset = Align(offset, 8);
		if (offset >= end)
			break;
		uint8_t code = (uint8_t)data[offset++];
		std::string type;
		if (!reader.Signature(&offset, &type))
			break;
		std::string text;
		if (type == "u") {
			uint32_t value = 0;
			reader.U32(&offset, &value);
			if (code == 5)
				message.replySerial = value;
		} else if (type == "g") {
			reader.Signature(&offset, &text);
			if (code == 8)
				signature = text;
		} else if (type == "s" || type == "o") {
			reader.String(&offset, &text);
			if (code == 1)
				message.path = text;
			else if (code == 2)
				message.interface = text;
			else if (code == 3)
				message.member = text;
		} else {
			break; // a field this proxy does not know: nothing after it is read
		}
	}
	size_t body = Align(end, 8);
	if (!signature.empty() && signature[0] == 's')
		reader.String(&body, &message.firstString);
	return message;
}

} // namespace

BusProxy::BusProxy(const std::string& bus, Hook hook) : fHook(std::move(hook))
{
	fBusPath = AddressValue(bus, "path");
	// Linux marks an abstract socket by a NUL as the first byte of its name, which Connect()
	// relies on.
	if (fBusPath.empty() && !AddressValue(bus, "abstract").empty())
		fBusPath = std::string(1, '\0') + AddressValue(bus, "abstract");
	char folder[] = "/tmp/wf-bus-proxy-XXXXXX";
	if (fBusPath.empty() || mkdtemp(folder) == nullptr)
		return;
	fSocketPath = std::string(folder) + "/bus";
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strncpy(address.sun_path, fSocketPath.c_str(), sizeof(address.sun_path) - 1);
	fListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fListener < 0 || bind(fListener, (sockaddr*)&address, sizeof(address)) != 0 ||
	    listen(fListener, 16) != 0)
		return;
	// Set only once the socket listens, so a non-empty Address() can be connected to even before
	// the accept thread runs.
	fAddress = "unix:path=" + fSocketPath;
	fAcceptor = std::thread(&BusProxy::Accept, this);
}

BusProxy::~BusProxy()
{
	fStopping = true;
	// The acceptor goes first: it alone adds to fRelays, so after this join the list can no longer
	// change under the loop. A hook that blocks holds up its relay's join.
	if (fAcceptor.joinable())
		fAcceptor.join();
	for (std::thread& relay : fRelays)
		relay.join();
	if (fListener >= 0)
		close(fListener);
	if (!fSocketPath.empty()) {
		// rmdir() removes only an empty folder, so the socket file has to go first.
		unlink(fSocketPath.c_str());
		rmdir(fSocketPath.substr(0, fSocketPath.rfind('/')).c_str());
	}
}

void BusProxy::Accept()
{
	while (!fStopping) {
		pollfd waiting = {fListener, POLLIN, 0};
		if (poll(&waiting, 1, 50) <= 0)
			continue;
		int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			continue;
		std::lock_guard<std::mutex> guard(fLock);
		// A relay that has finished stays in the list until the destructor joins it.
		fRelays.emplace_back(&BusProxy::Relay, this, client);
	}
}

void BusProxy::Relay(int client)
{
	int bus = Connect(fBusPath);
	if (bus < 0) {
		close(client);
		return;
	}
	// Authentication passes as it is, line by line, up to the client's BEGIN; messages follow.
	bool begun = false;
	std::string fromClient;
	std::string fromBus;
	// Serials of the client's calls that expect a reply and have had none; they decide how long
	// the relay outlives the client.
	std::vector<uint32_t> unanswered;
	bool clientOpen = true;
	std::chrono::steady_clock::time_point lingerEnd;

	// Forwards what is complete in the buffer and leaves an unfinished line or message for the
	// next read.
	auto pass = [&](std::string* buffer, bool toBus) {
		// The client's lines pass whole, so that BEGIN is seen wherever a read ends.
		while (toBus && !begun) {
			size_t end = buffer->find("\r\n");
			if (end == std::string::npos)
				return;
			begun = buffer->compare(0, end, "BEGIN") == 0;
			WriteAll(bus, buffer->data(), end + 2);
			buffer->erase(0, end + 2);
		}
		// Only bus data gets here, as the loop above returns or sets begun for the client's. The
		// buffer is emptied each time, so after BEGIN the first bytes kept from the bus start a
		// message.
		if (!begun) {
			WriteAll(client, buffer->data(), buffer->size());
			buffer->clear();
			return;
		}
		while (size_t length = MessageLength(*buffer)) {
			Message message = Parse(*buffer, toBus);
			fHook(message);
			// Flag 0x1 in the third header byte says that no reply is expected, so waiting for one
			// would only use up the linger time.
			if (toBus && message.type == 1 && ((uint8_t)(*buffer)[2] & 0x1) == 0)
				unanswered.push_back(message.serial);
			if (!toBus && (message.type == 2 || message.type == 3)) {
				std::erase(unanswered, message.replySerial);
			}
			WriteAll(toBus ? bus : client, buffer->data(), length);
			buffer->erase(0, length);
		}
	};

	while (!fStopping) {
		if (!clientOpen && (unanswered.empty() || std::chrono::steady_clock::now() > lingerEnd))
			break;
		// The bus comes first so that a closed client can be dropped by polling one entry; its
		// hang-up would otherwise wake poll() at once on every round.
		pollfd fds[2] = {{bus, POLLIN, 0}, {client, (short)(clientOpen ? POLLIN : 0), 0}};
		if (poll(fds, clientOpen ? 2 : 1, 50) <= 0)
			continue;
		char chunk[65536];
		// Any event counts, not just POLLIN: after a hang-up or error recv() returns 0 or less,
		// which ends the relay.
		if (fds[0].revents != 0) {
			ssize_t got = recv(bus, chunk, sizeof(chunk), 0);
			if (got <= 0)
				break;
			fromBus.append(chunk, got);
			pass(&fromBus, false);
		}
		if (clientOpen && fds[1].revents != 0) {
			ssize_t got = recv(client, chunk, sizeof(chunk), 0);
			if (got <= 0) {
				clientOpen = false;
				lingerEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
				continue;
			}
			fromClient.append(chunk, got);
			pass(&fromClient, true);
		}
	}
	close(bus);
	close(client);
}

} // namespace wftest
