#pragma once

// One HTTP reply of the service before it goes out: the connection adds the framing
// (Content-Length or chunks) and "Connection: close". A plain value.

#include <string>

namespace devservice {

struct Reply
{
	int status = 200;
	std::string reason; // empty: the usual phrase for the status
	std::string contentType;
	std::string headers; // further header lines, each ending in CR LF
	std::string body;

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
