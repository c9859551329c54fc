#include "HttpsPost.h"

#include <chrono>
#include <mutex>

#include "NetConnection.h"

namespace {

constexpr size_t kReadBufferSize = 4096;
std::mutex gLimitsLock;
HttpsPostLimits gLimits;

bool IsHexDigit(char c)
{
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return c - 'A' + 10;
}

bool IsSpace(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// The chunk size of one line, read like strtol with base 16: white space, a sign and a
// "0x" prefix are accepted, reading stops at the first non-digit (so an extension after
// ";" is ignored), and no digits read as 0. False when the value is negative or does not
// fit in a signed 32-bit size.
bool ReadChunkSize(std::string_view line, int64_t& size)
{
	size_t i = 0;
	while (i < line.size() && IsSpace(line[i]))
		i++;
	bool negative = false;
	if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
		negative = line[i] == '-';
		i++;
	}
	if (i + 2 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') &&
	    IsHexDigit(line[i + 2]))
		i += 2;
	int64_t value = 0;
	for (; i < line.size() && IsHexDigit(line[i]); i++) {
		value = value * 16 + HexValue(line[i]);
		if (value > INT32_MAX)
			return false;
	}
	if (negative && value != 0)
		return false;
	size = value;
	return true;
}

} // namespace

bool SplitHostPort(std::string_view host, std::string& name, uint16_t& port)
{
	std::string_view portText;
	if (!host.empty() && host.front() == '[') {
		size_t close = host.find(']');
		if (close == std::string_view::npos)
			return false;
		name = std::string(host.substr(1, close - 1));
		std::string_view rest = host.substr(close + 1);
		if (!rest.empty()) {
			if (rest.front() != ':')
				return false;
			portText = rest.substr(1);
			if (portText.empty())
				return false;
		}
	} else {
		size_t colon = host.rfind(':');
		if (colon != std::string_view::npos && host.find(':') != colon)
			colon = std::string_view::npos; // a bare IPv6 address has no port
		name = std::string(host.substr(0, colon));
		if (colon != std::string_view::npos) {
			portText = host.substr(colon + 1);
			if (portText.empty())
				return false;
		}
	}
	if (name.empty())
		return false;
	if (portText.empty()) {
		port = 443;
		return true;
	}
	uint32_t value = 0;
	for (char c : portText) {
		if (c < '0' || c > '9')
			return false;
		value = value * 10 + (c - '0');
		if (value > 65535)
			return false;
	}
	if (value == 0)
		return false;
	port = static_cast<uint16_t>(value);
	return true;
}

void SetHttpsPostLimits(const HttpsPostLimits& limits)
{
	std::lock_guard<std::mutex> hold(gLimitsLock);
	gLimits = limits;
}

HttpsPostLimits CurrentHttpsPostLimits()
{
	std::lock_guard<std::mutex> hold(gLimitsLock);
	return gLimits;
}

std::string DecodeChunked(std::string_view body)
{
	std::string output;
	size_t p = 0;
	while (p < body.size()) {
		// strtol skips leading white space, CR LF included, so the size line is the one
		// that holds the digits.
		while (p < body.size() && IsSpace(body[p]))
			p++;
		size_t lineEnd = body.find("\r\n", p);
		if (lineEnd == std::string_view::npos)
			break;
		int64_t size = 0;
		if (!ReadChunkSize(body.substr(p, lineEnd - p), size) || size == 0)
			break;
		size_t dataStart = lineEnd + 2;
		size_t available = body.size() - dataStart;
		size_t take = static_cast<size_t>(size) < available ? static_cast<size_t>(size) : available;
		output.append(body.substr(dataStart, take));
		// The two bytes after the data are skipped unexamined.
		p = dataStart + static_cast<size_t>(size) + 2;
	}
	return output;
}

TransportError ProcessHttpReply(std::string_view reply, std::string& body)
{
	body.clear();
	std::string_view header;
	std::string_view content = reply;
	size_t blank = reply.find("\r\n\r\n");
	if (blank != std::string_view::npos) {
		header = reply.substr(0, blank);
		content = reply.substr(blank + 4);
	}
	// A body shorter than its header declares was cut off: a failure, not a short success
	// (half a search reply would read as "no results").
	int64_t declared = DeclaredContentLength(header);
	if (declared == kLengthBeyondAny)
		return TransportError::kTooLarge;
	if (declared >= 0 && content.size() < static_cast<uint64_t>(declared))
		return TransportError::kCutOff;
	bool chunked = header.find("Transfer-Encoding: chunked") != std::string_view::npos ||
	               (!content.empty() && content[0] == '\r') ||
	               (content.size() >= 2 && IsHexDigit(content[0]));
	if (chunked)
		body = DecodeChunked(content);
	if (body.empty())
		body = content;
	return TransportError::kNone;
}

TransportError ReadHttpReply(const ByteReader& read, const HttpsPostLimits& limits,
                             std::string& reply)
{
	reply.clear();
	char buffer[kReadBufferSize];
	bool headerDone = false;
	for (;;) {
		TransportError failure = TransportError::kNone;
		ssize_t got = read(buffer, sizeof(buffer), failure);
		if (got == 0)
			break;
		if (got < 0) {
			// A peer that falls silent fails the request; one that closes or breaks off
			// has said what it will say.
			if (failure == TransportError::kTimedOut || failure == TransportError::kStopped)
				return failure;
			break;
		}
		size_t searchFrom = reply.size() < 3 ? 0 : reply.size() - 3;
		reply.append(buffer, got);
		if (reply.size() > limits.maxReply)
			return TransportError::kTooLarge;
		if (headerDone)
			continue;
		size_t blank = reply.find("\r\n\r\n", searchFrom);
		if (blank == std::string::npos) {
			if (reply.size() > limits.maxHeader)
				return TransportError::kTooLarge;
			continue;
		}
		headerDone = true;
		int64_t declared = DeclaredContentLength(std::string_view(reply).substr(0, blank));
		if (declared >= 0 && static_cast<uint64_t>(declared) > limits.maxReply - (blank + 4))
			return TransportError::kTooLarge;
	}
	return TransportError::kNone;
}

std::string HttpsPost(const std::string& host, const std::string& path, const std::string& body,
                      const std::string& contentType, TransportError* failure)
{
	const HttpsPostLimits limits = CurrentHttpsPostLimits();
	const NetConnection::Deadline deadline =
	    std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.deadlineMs);
	TransportError ignored;
	TransportError& why = failure != nullptr ? *failure : ignored;
	why = TransportError::kNone;
	std::string name;
	uint16_t port = 0;
	if (!SplitHostPort(host, name, port)) {
		why = TransportError::kBadAddress;
		return std::string();
	}

	NetConnection connection;
	if (!connection.Open(name, port, true, nullptr, deadline)) {
		why = connection.Failure();
		return std::string();
	}

	std::string request;
	request.reserve(path.size() + host.size() + contentType.size() + body.size() + 128);
	request += "POST ";
	request += path;
	request += " HTTP/1.1\r\nHost: ";
	request += host;
	request += "\r\nContent-Type: ";
	request += contentType;
	request += "\r\nContent-Length: ";
	request += std::to_string(body.size());
	request += "\r\nConnection: close\r\n\r\n";
	request += body;
	if (!connection.WriteAll(request)) {
		why = connection.Failure();
		return std::string();
	}

	std::string reply;
	why = ReadHttpReply(connection.Reader(), limits, reply);
	connection.Close();
	if (why != TransportError::kNone)
		return std::string();
	std::string result;
	why = ProcessHttpReply(reply, result);
	return result;
}
