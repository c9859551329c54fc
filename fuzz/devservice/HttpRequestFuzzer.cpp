// The service's request-head parser over arbitrary bytes: it must neither crash nor
// accept a head whose pieces break the invariants the service relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	devservice::HttpRequest request;
	const std::string_view head((const char*)data, size);
	if (!request.ParseHead(head))
		return 0;
	if (request.Target().empty() || request.Target()[0] != '/' || request.Method().empty())
		abort();
	if (request.Path().size() > request.Target().size())
		abort();
	for (const auto& [name, value] : request.Query()) {
		if (name.find('&') != std::string::npos || value.find('&') != std::string::npos)
			abort();
	}
	size_t length = 0;
	if (request.ContentLength(length) && request.HasHeader("Content-Length") &&
	    length > 999999999999ull)
		abort();
	return 0;
}
