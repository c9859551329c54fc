// HttpsPost's processing of the raw bytes a service sends back: header split and chunked
// decoding. Input: the raw reply.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "HttpsPost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view reply(reinterpret_cast<const char*>(data), size);
	std::string body;
	TransportError failure = ProcessHttpReply(reply, body);
	if (body.size() > size || (failure != TransportError::kNone && !body.empty()) ||
	    DecodeChunked(reply).size() > size)
		abort();
	return 0;
}
