#pragma once

// One HTTP reply of the service before it goes out: the connection adds the framing
// (Content-Length or chunks) and "Connection: close". The odd forms (chunked, cut off,
// stalled, lower-case header names, no blank line) are what the fault paths ask for.
// A plain value.

#include <string>
#include <utility>
#include <vector>

#include "DevService.h"

namespace devservice {

struct Reply
{
	int status = 200;
	std::string contentType;
	std::vector<std::pair<std::string, std::string>> headers; // further headers
	std::string body;

	Fault framing = Fault::None; // Chunked, CutOff or Stall
	bool lowercaseHeaders = false;
	bool omitBlankLine = false; // the headers, then the connection closes

	static Reply Text(int status, std::string text)
	{
		Reply reply;
		reply.status = status;
		reply.contentType = "text/plain; charset=utf-8";
		reply.body = std::move(text);
		return reply;
	}
};

} // namespace devservice
