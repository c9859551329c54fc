#include "Fetch.h"

#include <chrono>
#include <cstdio>

#include "FetchReply.h"
#include "NetConnection.h"

namespace {

constexpr int kMaxRedirects = 10;
constexpr size_t kReceiveBuffer = 32768;

bool ParsePort(const std::string& text, uint16_t& port)
{
	if (text.empty() || text.size() > 5)
		return false;
	unsigned value = 0;
	for (char c : text) {
		if (c < '0' || c > '9')
			return false;
		value = value * 10 + (c - '0');
	}
	if (value == 0 || value > 65535)
		return false;
	port = static_cast<uint16_t>(value);
	return true;
}

// One request and its whole reply. False when the exchange failed outright: no
// connection, a refused handshake, a stalled peer, a stop request or an oversized body.
// A read error otherwise just ends the reply, as the server closing the connection does.
bool Exchange(const FetchUrl& url, const std::atomic<bool>* stop, size_t maxBody,
              std::vector<uint8_t>& reply)
{
	uint16_t port = 0;
	if (url.host.empty() || !ParsePort(url.port, port))
		return false;
	NetConnection connection;
	if (!connection.Open(url.host, port, url.tls, stop))
		return false;
	if (!connection.WriteAll(FetchRequest(url)))
		return false;

	std::vector<uint8_t> buffer(kReceiveBuffer);
	size_t headerEnd = 0; // 0 until the blank line has arrived
	// Read reports a stall like an error; a failed wait that lasted (nearly) the idle limit
	// was a stall. The margin covers the clock's and poll's rounding.
	const auto idleLimit = std::chrono::milliseconds(NetConnection::IoTimeoutMs() * 9 / 10);
	for (;;) {
		auto before = std::chrono::steady_clock::now();
		ssize_t got = connection.Read(buffer.data(), buffer.size());
		if (got <= 0) {
			if (got == 0)
				break;
			if (stop != nullptr && *stop)
				return false;
			if (std::chrono::steady_clock::now() - before >= idleLimit)
				return false;
			break;
		}
		size_t searchFrom = reply.size() < 3 ? 0 : reply.size() - 3;
		reply.insert(reply.end(), buffer.begin(), buffer.begin() + got);
		if (headerEnd == 0) {
			for (size_t i = searchFrom; i + 4 <= reply.size(); i++) {
				if (reply[i] == '\r' && reply[i + 1] == '\n' && reply[i + 2] == '\r' &&
				    reply[i + 3] == '\n') {
					headerEnd = i + 4;
					break;
				}
			}
		}
		if (reply.size() - headerEnd > maxBody)
			return false;
	}
	connection.Close();
	return true;
}

} // namespace

std::vector<uint8_t> Fetch(const std::string& url, const std::atomic<bool>* stop)
{
	return Fetch(url, stop, kFetchMaxBody);
}

std::vector<uint8_t> Fetch(const std::string& url, const std::atomic<bool>* stop, size_t maxBody)
{
	std::string current = url;
	for (int hop = 0; hop <= kMaxRedirects; hop++) {
		FetchUrl parts;
		if (!SplitFetchUrl(current, parts))
			return {};
		std::vector<uint8_t> reply;
		if (!Exchange(parts, stop, maxBody, reply))
			return {};
		std::string dump = RawReplyDump(reply.data(), reply.size());
		fputs(dump.c_str(), stderr);

		std::string location;
		FetchReplyKind kind = ProcessFetchReply(reply, location);
		if (kind != FetchReplyKind::kRedirect)
			return reply;
		current = location;
	}
	return {};
}
