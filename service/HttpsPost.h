#pragma once

// The transport of the service's requests: one HTTP/1.1 POST over verified TLS per call,
// "Connection: close", no reuse. Blocks the calling thread for the whole exchange; keeps
// no state, so any number of calls may run on different threads.
//
// Every failure is an empty result: no address, no connection within the connect limit, a
// failed handshake or certificate check, a failed write, or no byte from the peer within
// the read limit (NetConnection's limits), or a reply whose body is shorter than its
// Content-Length says (cut off). A reply without a length that the peer cuts short is
// processed as far as it arrived. The status line is not examined: an error page is
// returned like a success.

#include <cstdint>
#include <string>
#include <string_view>

// `host` is the service host as configured: "name" (port 443) or "name:port" (an IPv6
// address in brackets). The Host header carries it as given; server name indication and
// the certificate check use the name alone.
std::string HttpsPost(const std::string& host, const std::string& path, const std::string& body,
                      const std::string& contentType);

// Splits "name[:port]"; false for an empty name or a port that is not 1 to 65535.
bool SplitHostPort(std::string_view host, std::string& name, uint16_t& port);

// What HttpsPost makes of the raw bytes it received: empty when the header's
// Content-Length exceeds the body that arrived; otherwise the body after the first blank
// line (all of it when there is none), chunk-decoded when the header declares
// "Transfer-Encoding: chunked" or the body begins like a chunk size line.
std::string ProcessHttpReply(std::string_view reply);

// Chunked decoding as far as it goes: stops at a size line without CR LF, a size of 0, or
// a size that reads as negative or beyond the signed 32-bit range. Returns what was decoded,
// possibly empty (ProcessHttpReply then keeps the body undecoded).
std::string DecodeChunked(std::string_view body);
