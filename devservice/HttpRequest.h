#pragma once

// The head of one HTTP/1.1 request as the service receives it, and the query of its
// target. Parsing is strict where a wrong client should be told (a malformed request line
// or header, a Content-Length that is not a plain decimal number) and never fails on
// size: callers bound the bytes they collect. A plain value; no threads involved.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devservice {

class HttpRequest
{
public:
	using Parameters = std::vector<std::pair<std::string, std::string>>;

	// `head` is everything before the blank line (without the final CR LF CR LF).
	bool ParseHead(std::string_view head);

	const std::string& Method() const { return fMethod; }
	const std::string& Target() const { return fTarget; } // path with query
	std::string Path() const;                             // target without the query
	// The query's name=value pairs in order, taken as sent (no percent-decoding: the
	// client appends its tokens unchanged). A name without "=" has an empty value.
	Parameters Query() const;

	// The value of the first header of that name (case-insensitive), empty if absent.
	std::string Header(std::string_view name) const;
	bool HasHeader(std::string_view name) const;
	// False when the header is present but not a decimal number; 0 when absent.
	bool ContentLength(size_t& length) const;

	std::string body;

private:
	std::string fMethod;
	std::string fTarget;
	std::string fVersion;
	std::vector<std::pair<std::string, std::string>> fHeaders;
};

} // namespace devservice
