// HttpsPost's read loop and reply processing over an in-memory connection: the header and
// reply caps (set small so that they are reached), a declared length, the peer's ending,
// then the header split and chunked decoding. Input: a byte choosing the limits and the
// ending, 8 bytes of piece sizes, then the reply.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "HttpsPost.h"
#include "MemoryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 9)
		return 0;
	std::string_view input(reinterpret_cast<const char*>(data), size);
	HttpsPostLimits limits;
	limits.maxHeader = 16 + (data[0] & 0x0f) * 64;
	limits.maxReply = 64 + ((data[0] >> 4) & 0x0f) * 256;
	std::string_view reply = input.substr(9);
	std::string raw;
	TransportError failure =
	    ReadHttpReply(MemoryReader(reply, input.substr(1, 8), data[0] / 3), limits, raw);
	if (raw.size() > reply.size())
		abort();
	if (failure == TransportError::kNone) {
		if (raw != reply || raw.size() > limits.maxReply)
			abort();
		std::string body;
		failure = ProcessHttpReply(raw, body);
		if (body.size() > raw.size() || (failure != TransportError::kNone && !body.empty()))
			abort();
	}
	return 0;
}
