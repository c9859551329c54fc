#pragma once

// Fetch downloads one resource with a single HTTP/1.1 GET over TCP or verified TLS and
// returns its body; empty on any failure (there is no other error value).
//
// Blocking, on the calling thread; reentrant (calls share nothing). Redirects (301, 302,
// 303, 307, 308) are followed, at most 10 in a row. Connecting is limited to 15 s and
// every wait for the peer to 30 s: a stalled server fails the fetch. A body past 256 MiB
// fails it too. When `stop` is given and becomes true, the download is abandoned within
// about 0.1 s and the result is empty. Each completed exchange (every hop) writes its
// "[DEBUG] raw[0..N]: " line to standard error.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kFetchMaxBody = size_t(256) << 20;

std::vector<uint8_t> Fetch(const std::string& url, const std::atomic<bool>* stop = nullptr);
// The same with a tighter bound on the body's bytes as they arrive (before chunked
// decoding); a longer body fails the fetch.
std::vector<uint8_t> Fetch(const std::string& url, const std::atomic<bool>* stop, size_t maxBody);
