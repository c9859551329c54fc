/*
 * Turns the bytes of an HTTP exchange into a result without touching a socket. SplitFetchUrl and
 * FetchRequest prepare what is sent; ReadFetchReply gathers header and body into one array under
 * the caller's limits; ProcessFetchReply then reduces that array to the body or extracts a
 * redirect target. Header removal and chunk decoding both work inside the array, so they need no
 * second buffer for the body.
 */
#include "FetchReply.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "LowSpeedWatch.h"

namespace {

constexpr size_t kDumpBytes = 256;
constexpr size_t kReceiveBuffer = 32768;
constexpr size_t kSizeLineDigits = 16;
const char kHeaderEnd[] = "\r\n\r\n";

bool StartsWith(const std::string& text, const char* prefix)
{
	return text.compare(0, strlen(prefix), prefix) == 0;
}

// The number after the first space, read as atoi reads it (a non-number reads as 0).
int StatusOf(const std::string& window)
{
	size_t space = window.find(' ');
	if (space == std::string::npos)
		return 0;
	// "HTTP/1.1 302 Found" gives 302; the clamp below keeps a huge number from wrapping into a
	// valid status when narrowed to int.
	long value = strtol(window.c_str() + space + 1, nullptr, 10);
	return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool IsRedirect(int status)
{
	return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Room for `needed` bytes, growing by doubling as a vector does but never past `bound`.
void MakeRoom(std::vector<uint8_t>& reply, size_t needed, size_t bound)
{
	if (needed <= reply.capacity())
		return;
	// With a bound near 96 MiB, a full 60 MiB array grows to the bound and not to 120 MiB;
	// `needed` still wins when it is the larger.
	reply.reserve(std::max(needed, std::min(reply.capacity() * 2, bound)));
}

} // namespace

FetchLimits FetchLimits::Track()
{
	FetchLimits limits;
	limits.maxBody = size_t(96) << 20;
	limits.lowSpeedBytesPerSecond = 500;
	limits.lowSpeedWindowMs = 30000;
	return limits;
}

FetchLimits FetchLimits::Art()
{
	FetchLimits limits;
	limits.maxBody = size_t(4) << 20;
	limits.deadlineMs = 20000;
	return limits;
}

TransportError ReadFetchReply(const ByteReader& read, const FetchLimits& limits,
                              std::vector<uint8_t>& reply)
{
	reply.clear();
	LowSpeedWatch watch(limits.lowSpeedBytesPerSecond, limits.lowSpeedWindowMs,
	                    LowSpeedWatch::Clock::now());
	size_t headerEnd = 0; // 0 until the blank line has arrived
	// The caps are tested only after a read has been appended, so the bound leaves room for one
	// buffer beyond them.
	size_t bound = limits.maxHeader + limits.maxBody + kReceiveBuffer;
	std::vector<uint8_t> buffer(kReceiveBuffer);
	for (;;) {
		TransportError failure = TransportError::kNone;
		ssize_t got = read(buffer.data(), buffer.size(), failure);
		if (got == 0)
			break;
		if (got < 0) {
			if (failure == TransportError::kTimedOut || failure == TransportError::kStopped)
				return failure;
			break; // a read error ends the reply, as the server closing does
		}
		size_t have = reply.size();
		MakeRoom(reply, have + size_t(got), bound);
		reply.insert(reply.end(), buffer.begin(), buffer.begin() + got);
		if (watch.TooSlow(LowSpeedWatch::Clock::now(), reply.size()))
			return TransportError::kTooSlow;
		if (headerEnd == 0) {
			// The blank line may straddle two reads, so the search backs up three bytes: with 100
			// bytes held that end in CR LF CR, it starts at 97 and finds the match once the LF
			// arrives.
			size_t from = have < 3 ? 0 : have - 3;
			for (size_t i = from; i + 4 <= reply.size(); i++) {
				if (memcmp(reply.data() + i, kHeaderEnd, 4) == 0) {
					headerEnd = i + 4;
					break;
				}
			}
			if (headerEnd == 0) {
				if (reply.size() > limits.maxHeader)
					return TransportError::kTooLarge;
				continue;
			}
			std::string_view header(reinterpret_cast<const char*>(reply.data()), headerEnd - 4);
			int64_t declared = DeclaredContentLength(header);
			if (declared >= 0 && uint64_t(declared) > limits.maxBody)
				return TransportError::kTooLarge;
			// A sane length is reserved at once, so the array is never copied on growing.
			if (declared > 0)
				reply.reserve(headerEnd + size_t(declared));
		}
		if (reply.size() - headerEnd > limits.maxBody)
			return TransportError::kTooLarge;
	}
	return TransportError::kNone;
}

bool SplitFetchUrl(const std::string& url, FetchUrl& out)
{
	out = FetchUrl();
	std::string rest;
	if (StartsWith(url, "https://")) {
		out.tls = true;
		rest = url.substr(8);
	} else if (StartsWith(url, "http://")) {
		rest = url.substr(7);
	} else {
		return false;
	}
	for (unsigned char c : url) {
		if (c < 0x20 || c == 0x7F)
			return false;
	}
	size_t slash = rest.find('/');
	out.path = slash == std::string::npos ? "/" : rest.substr(slash);
	std::string hostPort = rest.substr(0, slash);
	size_t colon = hostPort.find(':');
	if (colon != std::string::npos) {
		out.host = hostPort.substr(0, colon);
		out.port = hostPort.substr(colon + 1);
	} else {
		out.host = hostPort;
		out.port = out.tls ? "443" : "80";
	}
	return true;
}

std::string FetchRequest(const FetchUrl& url)
{
	// ReadFetchReply stops normally only when the peer ends the reply, hence Connection: close;
	// identity is asked for because the body is not decompressed here.
	return "GET " + url.path + " HTTP/1.1\r\nHost: " + url.host +
	       "\r\nUser-Agent: Wrenfold/1.0\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

FetchReplyKind ProcessFetchReply(std::vector<uint8_t>& reply, std::string& location)
{
	// Copied before the header is erased, because the chunked test further down still needs the
	// header's text.
	std::string window(reply.begin(), reply.begin() + std::min(reply.size(), kFetchHeaderWindow));
	if (IsRedirect(StatusOf(window))) {
		size_t label = window.find("Location: ");
		if (label == std::string::npos)
			label = window.find("location: ");
		if (label != std::string::npos) {
			size_t start = label + 10;
			size_t end = window.find("\r\n", start);
			location = window.substr(start, end == std::string::npos ? end : end - start);
			return FetchReplyKind::kRedirect;
		}
	}

	// A redirect status without a Location line falls through to here and yields its body.
	auto headerEnd = std::search(reply.begin(), reply.end(), kHeaderEnd, kHeaderEnd + 4);
	if (headerEnd == reply.end()) {
		reply.clear();
		return FetchReplyKind::kFailed;
	}
	reply.erase(reply.begin(), headerEnd + 4);
	if (window.find("Transfer-Encoding: chunked") != std::string::npos ||
	    window.find("transfer-encoding: chunked") != std::string::npos) {
		reply.resize(DecodeChunkedInPlace(reply.data(), reply.size()));
	}
	return FetchReplyKind::kBody;
}

std::vector<uint8_t> DecodeChunked(const uint8_t* body, size_t size)
{
	std::vector<uint8_t> out(body, body + size);
	out.resize(DecodeChunkedInPlace(out.data(), out.size()));
	return out;
}

// For 5 CR LF hello CR LF 0 CR LF CR LF, the first size line's LF is at index 2, five bytes move
// from 3 to 0, p becomes 10, and the zero size there ends the loop with 5 returned.
size_t DecodeChunkedInPlace(uint8_t* body, size_t size)
{
	size_t out = 0;
	size_t p = 0;
	while (p < size) {
		// The first LF at or after p + 1 whose preceding byte is a CR.
		size_t lf = p + 1;
		while (lf < size && !(body[lf] == '\n' && body[lf - 1] == '\r'))
			lf++;
		if (lf >= size)
			break;
		size_t lineLength = std::min(lf - 1 - p, kSizeLineDigits);
		char line[kSizeLineDigits + 1];
		memcpy(line, body + p, lineLength);
		line[lineLength] = '\0';
		unsigned long chunk = strtoul(line, nullptr, 16);
		if (chunk == 0)
			break;
		size_t data = lf + 1;
		// lf is below size, so size - data cannot wrap, and comparing this way avoids adding a
		// huge chunk size to an offset.
		size_t take = chunk > size - data ? size - data : chunk;
		// Source and target may overlap, which rules out memcpy; out stays behind data, so no
		// unread byte is overwritten.
		memmove(body + out, body + data, take);
		out += take;
		if (take < chunk)
			break;
		p = data + chunk + 2;
	}
	return out;
}

std::string RawReplyDump(const uint8_t* reply, size_t size)
{
	size_t count = std::min(size, kDumpBytes);
	char prefix[48];
	snprintf(prefix, sizeof(prefix), "[DEBUG] raw[0..%zu]: ", count);
	std::string line = prefix;
	// Escaping CR and LF too keeps the dump on one line: a CR comes out as the four characters
	// \x0d.
	for (size_t i = 0; i < count; i++) {
		uint8_t c = reply[i];
		if (c >= 32 && c <= 126) {
			line += static_cast<char>(c);
		} else {
			char escaped[8];
			snprintf(escaped, sizeof(escaped), "\\x%02x", c);
			line += escaped;
		}
	}
	line += '\n';
	return line;
}
