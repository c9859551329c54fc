// Fetch's hops over in-memory connections: each hop's reply read within small limits (so
// the header and body caps are reached), redirects followed to the next hop, the dump
// line, header split and chunked decoding. Input: a byte choosing the limits and the
// endings, 8 bytes of piece sizes, then the replies of successive hops separated by
// "\xff\xfe\xfd\xfc". Every hop writes its dump line: run with -close_fd_mask=2.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Fetch.h"
#include "MemoryReader.h"

namespace {

const std::string_view kHop("\xff\xfe\xfd\xfc", 4);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 9)
		return 0;
	std::string_view input(reinterpret_cast<const char*>(data), size);
	std::vector<std::string_view> hops;
	for (std::string_view rest = input.substr(9);;) {
		size_t cut = rest.find(kHop);
		hops.push_back(rest.substr(0, cut));
		if (cut == std::string_view::npos)
			break;
		rest = rest.substr(cut + kHop.size());
	}
	FetchLimits limits;
	limits.maxHeader = 16 + (data[0] & 0x0f) * 64;
	limits.maxBody = 16 + ((data[0] >> 4) & 0x0f) * 512;
	size_t next = 0;
	auto open = [&](const FetchUrl& url, const std::string& request, ByteReader& reader,
	                TransportError& failure) {
		// A location cannot smuggle a header in: the request ends at its only blank line.
		if (request.find("\r\n\r\n") != request.size() - 4 ||
		    url.host.find('\n') != std::string::npos)
			__builtin_trap();
		if (next == hops.size()) {
			failure = TransportError::kUnreachable;
			return false;
		}
		reader = MemoryReader(hops[next], input.substr(1, 8), data[0] + next);
		next++;
		return true;
	};
	TransportError failure = TransportError::kNone;
	std::vector<uint8_t> body = FetchWith("http://media.test/track.mp3", limits, open, &failure);
	if (!body.empty() && failure != TransportError::kNone)
		__builtin_trap();
	if (body.size() > limits.maxBody || body.capacity() > limits.maxHeader + limits.maxBody + 65536)
		__builtin_trap();
	return 0;
}
