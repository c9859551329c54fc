#pragma once

// The transport of the service's requests: one HTTP/1.1 POST over verified TLS per call,
// "Connection: close", no reuse. Blocks the calling thread for the whole exchange; keeps
// no state, so any number of calls may run on different threads.
//
// Every failure is an empty result: no address, no connection within the connect limit, a
// failed handshake or certificate check, a failed write, no byte from the peer within
// the read limit (NetConnection's limits), the call running past its deadline, a header
// or reply past its cap, a declared length past the cap or beyond any number, or a reply
// whose body is shorter than its Content-Length says (cut off). A reply without a length
// that the peer cuts short is processed as far as it arrived. The status line is not
// examined: an error page is returned like a success. `failure`, when given, receives why
// (kNone on success).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Transport.h"

struct HttpsPostLimits
{
	// The whole call, counted from before name resolution (which itself cannot be cut
	// short: the system resolver bounds it) to the last byte. A service reply is small and
	// quick; this bounds how long a call can hold sign-in and sign-out back.
	int deadlineMs = 30000;
	// The header, until its blank line has arrived.
	size_t maxHeader = 64 * 1024;
	// The whole reply as it arrives (header, body and chunk framing). A station list of a
	// hundred stations is some tens of KiB.
	size_t maxReply = 4 * 1024 * 1024;
};

// The limits every call uses from now on; tests set tighter ones. Any thread.
void SetHttpsPostLimits(const HttpsPostLimits& limits);
HttpsPostLimits CurrentHttpsPostLimits();

// `host` is the service host as configured: "name" (port 443) or "name:port" (an IPv6
// address in brackets). The Host header carries it as given; server name indication and
// the certificate check use the name alone.
std::string HttpsPost(const std::string& host, const std::string& path, const std::string& body,
                      const std::string& contentType, TransportError* failure = nullptr);

// Splits "name[:port]"; false for an empty name or a port that is not 1 to 65535.
bool SplitHostPort(std::string_view host, std::string& name, uint16_t& port);

// HttpsPost's read loop: reads with `read` until the peer ends the reply, into `reply`.
// Fails with the reader's kTimedOut or kStopped, or kTooLarge for a header without its
// blank line past maxHeader, a reply past maxReply or a Content-Length past maxReply; a
// broken connection ends the reply like an orderly close.
TransportError ReadHttpReply(const ByteReader& read, const HttpsPostLimits& limits,
                             std::string& reply);

// What HttpsPost makes of the raw bytes it received, into `body`: the body after the
// first blank line (all of it when there is none), chunk-decoded when the header declares
// "Transfer-Encoding: chunked" or the body begins like a chunk size line. Fails with
// kCutOff when the header's Content-Length exceeds the body that arrived, kTooLarge when
// it is beyond any number (`body` is then empty).
TransportError ProcessHttpReply(std::string_view reply, std::string& body);

// Chunked decoding as far as it goes: each size is read like strtol with base 16 (leading
// white space skipped) and its data follows the CR LF that ends its line. Stops at a size
// line without CR LF, a size of 0, or a size that reads as negative or beyond the signed
// 32-bit range. Returns what was decoded, possibly empty (ProcessHttpReply then keeps the
// body undecoded).
std::string DecodeChunked(std::string_view body);
