#pragma once

// What the two transports (HttpsPost for the service, Fetch for media and art) share: why
// a transfer failed, and the reader their reply loops read from.
//
// TransportError is a small value for whoever reports a failure: both transports can
// hand it out beside their empty result. TransportErrorText gives a short lower-case
// phrase for it ("timed out", "reply too large"), empty for kNone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include <sys/types.h>

enum class TransportError : uint8_t
{
	kNone,
	kBadAddress,       // a URL, host or port that cannot be used
	kUnresolved,       // name resolution gave no address
	kUnreachable,      // no address accepted a connection
	kCertificate,      // the peer's certificate failed verification
	kHandshake,        // TLS failed otherwise
	kTimedOut,         // the peer fell silent, or the call ran past its deadline
	kTooSlow,          // less than the low-speed limit arrived over its window
	kTooLarge,         // header, reply or declared length past its cap
	kCutOff,           // the reply ended short of its declared length
	kNoReply,          // the connection broke, or the reply had no header
	kTooManyRedirects, // more redirects in a row than are followed
	kStopped,          // the caller's stop flag was set
};

const char* TransportErrorText(TransportError error);

// Fills `buffer` with up to `size` bytes and returns how many; 0 at the orderly end of
// the stream; <0 when reading failed, with the reason in `failure` (kTimedOut, kStopped,
// or kNoReply for a connection that broke).
using ByteReader = std::function<ssize_t(void* buffer, size_t size, TransportError& failure)>;

// What DeclaredContentLength gives for a length at the edge of 64 bits or past it: no
// reply is that long, so it is too large rather than absent.
constexpr int64_t kLengthBeyondAny = INT64_MAX;

// The value of the first "Content-Length:" line (any case) of a header (the text before
// its blank line); -1 when there is none or it is not a decimal number.
int64_t DeclaredContentLength(std::string_view header);
