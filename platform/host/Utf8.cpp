/*
 * Takes a character's length from its lead byte: 0xe2 means three bytes, fewer if the text ends.
 */
#include "Utf8.h"

namespace wf {

size_t CopyUtf8Character(const char* text, char* bytes)
{
	const uint8 lead = static_cast<uint8>(text[0]);
	const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
	size_t n = 0;
	while (n < length && text[n] != '\0') {
		bytes[n] = text[n];
		n++;
	}
	bytes[n] = '\0';
	return n;
}

} // namespace wf
