#pragma once

// Hexadecimal text as the service reads and writes it: request bodies, tokens and
// percent-escapes. Pure functions; any thread.

#include <cstddef>
#include <string>

namespace devservice {

// The value of one hex digit of either case, or -1 for any other character.
int HexDigitValue(char c);
// Appends `size` bytes as lowercase hex, two digits a byte.
void AppendHex(std::string& text, const unsigned char* bytes, size_t size);

} // namespace devservice
