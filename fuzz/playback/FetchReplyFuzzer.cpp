// Arbitrary bytes as a download's reply: the header window, status and redirect decision,
// the header/body split and chunked decoding, and the diagnostic dump.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FetchReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::vector<uint8_t> reply(data, data + size);
	std::string location;
	FetchReplyKind kind = ProcessFetchReply(reply, location);
	if (kind == FetchReplyKind::kRedirect) {
		FetchUrl next;
		if (SplitFetchUrl(location, next))
			FetchRequest(next);
	} else if (kind == FetchReplyKind::kFailed && !reply.empty()) {
		__builtin_trap();
	} else if (reply.size() > size) {
		__builtin_trap(); // a body never grows past the reply
	}
	std::vector<uint8_t> chunked = DecodeChunked(data, size);
	if (chunked.size() > size)
		__builtin_trap();
	std::string dump = RawReplyDump(data, size);
	if (dump.empty() || dump.back() != '\n')
		__builtin_trap();
	return 0;
}
