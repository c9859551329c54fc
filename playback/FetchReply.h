#pragma once

// The parts of a media download that need no network: splitting the URL, the request
// bytes, the loop that reads a reply within its limits, and making sense of the reply
// (status, redirect, header/body split, chunked transfer coding) from the bytes that
// arrived. Functions over their arguments; any thread.
//
// Status, redirect and transfer-coding decisions look only at the header window, a copy of
// the reply's first 4096 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Transport.h"

constexpr size_t kFetchHeaderWindow = 4096;

// What one download may take. Each kind of download has its own.
struct FetchLimits
{
	// The body's bytes as they arrive (before chunked decoding).
	size_t maxBody = 0;
	// The whole fetch, redirects included, from the first name resolution on; 0 for none.
	int deadlineMs = 0;
	// Given up when fewer than this many bytes per second arrived, on average, over the
	// last window; 0 for no such limit.
	int lowSpeedBytesPerSecond = 0;
	int lowSpeedWindowMs = 0;
	// The header, until its blank line has arrived.
	size_t maxHeader = 64 * 1024;

	// A track: room for half an hour at 320 kbit/s (72 MB) with tags; no deadline, since
	// a long track over a slow link takes its time, but a link that delivers less than
	// 500 bytes a second over 30 s (a trickle no track plays from) is given up.
	static FetchLimits Track();
	// Cover art: a picture of a few hundred KiB at most, so 4 MiB and 20 s for it all.
	static FetchLimits Art();
};

struct FetchUrl
{
	bool tls = false;
	std::string host;
	std::string port; // as written in the URL, or "443" / "80"
	std::string path; // from the first "/" on, query included; "/" when there is none
};

// False when the URL begins with neither "https://" nor "http://" (case-sensitive), or
// holds a control character (a CR LF would otherwise end the request line early and
// smuggle headers in).
bool SplitFetchUrl(const std::string& url, FetchUrl& out);

// "GET <path> HTTP/1.1" with the fixed Host, User-Agent, Accept-Encoding and Connection
// lines.
std::string FetchRequest(const FetchUrl& url);

// One hop's read loop: reads with `read` until the peer ends the reply, into `reply`.
// Fails with the reader's kTimedOut or kStopped; kTooSlow under the low-speed limit;
// kTooLarge for a header without its blank line past maxHeader, a body past maxBody, or a
// Content-Length past maxBody (or beyond any number). A broken connection ends the reply
// like an orderly close. The array grows at most to the header and maxBody (reserved
// from a Content-Length within the bound), never to twice the bound by doubling.
// The deadline is not its business: the reader enforces it.
TransportError ReadFetchReply(const ByteReader& read, const FetchLimits& limits,
                              std::vector<uint8_t>& reply);

enum class FetchReplyKind
{
	kBody,     // `reply` now holds the body
	kRedirect, // `location` holds the next URL, unchanged
	kFailed,   // no CR LF CR LF: `reply` is emptied
};

// Reads a complete reply in place: a redirect status (301, 302, 303, 307, 308) with a
// "Location: " or "location: " line in the window gives kRedirect; otherwise the header is
// cut off (the body moved to the front of the same array) and a chunked body decoded.
// Every other status, errors included, gives its body.
FetchReplyKind ProcessFetchReply(std::vector<uint8_t>& reply, std::string& location);

// Undoes chunked transfer coding. Stops at the last chunk, at the end of the data, or at
// a size line without its CR LF; a chunk cut off by the end of the data gives what is
// there. Chunk extensions after ";" are ignored; trailers are not read.
std::vector<uint8_t> DecodeChunked(const uint8_t* body, size_t size);
// The same within the body's own bytes (the data only ever moves towards the front);
// returns the decoded length.
size_t DecodeChunkedInPlace(uint8_t* body, size_t size);

// The download's diagnostic line: "[DEBUG] raw[0..N]: ", the first N <= 256 bytes
// (printable ASCII as itself, any other byte as "\xhh"), a newline.
std::string RawReplyDump(const uint8_t* reply, size_t size);
