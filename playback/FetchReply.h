#pragma once

// The parts of a media download that need no network: splitting the URL, the request
// bytes, and reading the reply (status, redirect, header/body split, chunked transfer
// coding) from the bytes that arrived. Pure functions over their arguments; any thread.
//
// Status, redirect and transfer-coding decisions look only at the header window, a copy of
// the reply's first 4096 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kFetchHeaderWindow = 4096;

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

// The download's diagnostic line: "[DEBUG] raw[0..N]: ", the first N <= 256 bytes
// (printable ASCII as itself, any other byte as "\xhh"), a newline.
std::string RawReplyDump(const uint8_t* reply, size_t size);
