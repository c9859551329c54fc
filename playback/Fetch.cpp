/*
 * Runs a download as a chain of exchanges: each hop splits the URL, opens a connection, reads the
 * whole reply and then either returns the body or goes round again with the redirect's target.
 * Fetch supplies an opener built on NetConnection, while FetchWith holds the loop and works with
 * any opener. Failures come back as an empty vector, with the reason in a TransportError.
 */
#include "Fetch.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "NetConnection.h"

namespace {

constexpr int kMaxRedirects = 10;

// Takes decimal digits only, and at most five, so the sum stays below 100000 and cannot overflow;
// `port` is written only on success.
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

} // namespace

std::vector<uint8_t> Fetch(const std::string& url, const std::atomic<bool>* stop)
{
	return Fetch(url, FetchLimits::Track(), stop);
}

std::vector<uint8_t> Fetch(const std::string& url, const FetchLimits& limits,
                           const std::atomic<bool>* stop, TransportError* failure)
{
	// Fixed once before the first hop and captured by the opener, so redirects share one time
	// budget instead of each starting a new one.
	NetConnection::Deadline deadline = NetConnection::kNoDeadline;
	if (limits.deadlineMs > 0)
		deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.deadlineMs);
	auto open = [stop, deadline](const FetchUrl& url, const std::string& request,
	                             ByteReader& reader, TransportError& why) {
		uint16_t port = 0;
		if (url.host.empty() || !ParsePort(url.port, port)) {
			why = TransportError::kBadAddress;
			return false;
		}
		auto connection = std::make_shared<NetConnection>();
		if (!connection->Open(url.host, port, url.tls, stop, deadline) ||
		    !connection->WriteAll(request)) {
			why = connection->Failure();
			return false;
		}
		// The reader keeps its connection open; dropping it closes the connection.
		reader = [connection, read = connection->Reader()](void* buffer, size_t size,
		                                                   TransportError& readFailure) {
			return read(buffer, size, readFailure);
		};
		return true;
	};
	return FetchWith(url, limits, open, failure);
}

std::vector<uint8_t> FetchWith(const std::string& url, const FetchLimits& limits,
                               const FetchOpener& open, TransportError* failure)
{
	TransportError ignored;
	TransportError& why = failure != nullptr ? *failure : ignored;
	why = TransportError::kNone;
	std::string current = url;
	// Hop 0 is the original URL, so up to 11 exchanges run; a redirect in the eleventh leaves the
	// loop as kTooManyRedirects.
	for (int hop = 0; hop <= kMaxRedirects; hop++) {
		FetchUrl parts;
		if (!SplitFetchUrl(current, parts)) {
			why = TransportError::kBadAddress;
			return {};
		}
		ByteReader reader;
		if (!open(parts, FetchRequest(parts), reader, why))
			return {};
		std::vector<uint8_t> reply;
		why = ReadFetchReply(reader, limits, reply);
		reader = nullptr; // closes the connection
		if (why != TransportError::kNone)
			return {};
		// Taken before ProcessFetchReply, which cuts the header off the same array.
		std::string dump = RawReplyDump(reply.data(), reply.size());
		fputs(dump.c_str(), stderr);

		std::string location;
		FetchReplyKind kind = ProcessFetchReply(reply, location);
		if (kind == FetchReplyKind::kFailed)
			why = TransportError::kNoReply;
		if (kind != FetchReplyKind::kRedirect)
			return reply;
		current = location;
	}
	why = TransportError::kTooManyRedirects;
	return {};
}
