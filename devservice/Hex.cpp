/*
 * Converts between bytes and hexadecimal text, one digit at a time when reading and high half
 * first when writing: byte 63 becomes "3f".
 */
#include "Hex.h"

namespace devservice {

int HexDigitValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

void AppendHex(std::string& text, const unsigned char* bytes, size_t size)
{
	static const char kDigits[] = "0123456789abcdef";
	for (size_t i = 0; i < size; i++) {
		text += kDigits[bytes[i] >> 4];
		text += kDigits[bytes[i] & 0xf];
	}
}

} // namespace devservice
