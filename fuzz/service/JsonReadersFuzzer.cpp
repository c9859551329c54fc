// The reply readers, and the decoding of the texts they read, over arbitrary text. Input: a key, a
// zero byte, then the text; without a zero byte one of the keys the client reads is chosen by the
// first byte.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "JsonEscapes.h"
#include "JsonReaders.h"

namespace {

const char* const kKeys[] = {
    "stat",        "message",   "syncTime",   "partnerId", "stations", "items", "songName",
    "trackLength", "allowSkip", "isQuickMix", "artists",   "songs",    ""};

void Check(bool condition)
{
	if (!condition)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view input(reinterpret_cast<const char*>(data), size);
	std::string_view key, text;
	size_t zero = input.find('\0');
	if (zero != std::string_view::npos) {
		key = input.substr(0, zero);
		text = input.substr(zero + 1);
	} else if (!input.empty()) {
		key = kKeys[static_cast<uint8_t>(input[0]) % std::size(kKeys)];
		text = input.substr(1);
	}

	std::string value = JsonStr(text, key);
	Check(value.empty() || text.find(value) != std::string_view::npos);
	std::string number = JsonNum(text, key);
	Check(number.find_first_not_of("0123456789-") == std::string::npos);
	JsonInt(number);
	JsonInt(text);
	for (const std::string& object : JsonArrayObjects(text, key))
		Check(object.size() >= 2 && object.front() == '{' && object.back() == '}' &&
		      text.find(object) != std::string_view::npos);
	JsonFlag(text, key, true);
	// Decoding never grows a text beyond three bytes per byte (U+FFFD for a lone
	// backslash) and, without a backslash, changes nothing.
	std::string shown = DecodeJsonEscapes(text);
	Check(shown.size() <= 3 * text.size());
	Check(text.find('\\') != std::string_view::npos || shown == text);
	return 0;
}
