#pragma once

// Fetch downloads one resource with a single HTTP/1.1 GET over TCP or verified TLS and
// returns its body; empty on any failure, with the reason in `failure` when asked.
//
// Blocking, on the calling thread; reentrant (calls share nothing). Redirects (301, 302,
// 303, 307, 308) are followed, at most 10 in a row. Connecting is limited to 15 s and
// every wait for the peer to 30 s (NetConnection's limits); the limits of the kind of
// download (FetchLimits: body and header caps, a deadline, a low-speed limit) bound the
// rest. When `stop` is given and becomes true, the download is abandoned within about
// 0.1 s and the result is empty. Each completed exchange (every hop) writes its
// "[DEBUG] raw[0..N]: " line to standard error.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FetchReply.h"

// A track's download (FetchLimits::Track()).
std::vector<uint8_t> Fetch(const std::string& url, const std::atomic<bool>* stop = nullptr);
std::vector<uint8_t> Fetch(const std::string& url, const FetchLimits& limits,
                           const std::atomic<bool>* stop, TransportError* failure = nullptr);

// Opens one hop's exchange: connects to `url`, sends `request` and hands out the reader
// of the reply, which stays usable while `reader` lives; false with the reason when that
// fails. The deadline is the whole fetch's.
using FetchOpener = std::function<bool(const FetchUrl& url, const std::string& request,
                                       ByteReader& reader, TransportError& failure)>;

// Fetch's hops with the connections `open` makes: the request, the reply read within
// `limits`, the dump line, and the redirect or the body.
std::vector<uint8_t> FetchWith(const std::string& url, const FetchLimits& limits,
                               const FetchOpener& open, TransportError* failure);
