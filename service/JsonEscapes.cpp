/*
 * Decodes JSON escapes in one pass from left to right, copying plain bytes and turning each escape
 * into UTF-8. Damaged escapes yield a replacement character and the scan goes on, so no input
 * makes it fail.
 */
#include "JsonEscapes.h"

#include <cstdint>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, uint32_t c)
{
	if (c < 0x80) {
		out += char(c);
	} else if (c < 0x800) {
		// The lead byte takes the high bits and each following byte six more: U+00E9 becomes C3
		// A9.
		out += char(0xC0 | (c >> 6));
		out += char(0x80 | (c & 0x3F));
	} else if (c < 0x10000) {
		out += char(0xE0 | (c >> 12));
		out += char(0x80 | ((c >> 6) & 0x3F));
		out += char(0x80 | (c & 0x3F));
	} else {
		out += char(0xF0 | (c >> 18));
		out += char(0x80 | ((c >> 12) & 0x3F));
		out += char(0x80 | ((c >> 6) & 0x3F));
		out += char(0x80 | (c & 0x3F));
	}
}

// The four hex digits of a \u escape whose "u" is at text[at]; -1 when they are not there.
int32_t HexUnit(std::string_view text, size_t at)
{
	// The last digit sits at at + 4, so that index must exist.
	if (at + 4 >= text.size())
		return -1;
	int32_t value = 0;
	for (size_t i = at + 1; i <= at + 4; i++) {
		const char c = text[i];
		int digit;
		if (c >= '0' && c <= '9')
			digit = c - '0';
		else if (c >= 'a' && c <= 'f')
			digit = c - 'a' + 10;
		else if (c >= 'A' && c <= 'F')
			digit = c - 'A' + 10;
		else
			return -1;
		value = value * 16 + digit;
	}
	return value;
}

} // namespace

std::string DecodeJsonEscapes(std::string_view text)
{
	std::string out;
	out.reserve(text.size());
	size_t i = 0;
	while (i < text.size()) {
		if (text[i] != '\\') {
			out += text[i++];
			continue;
		}
		if (i + 1 == text.size()) {
			AppendUtf8(out, kReplacement);
			break;
		}
		const char letter = text[i + 1];
		if (letter != 'u') {
			// Pairs of escape letter and decoded byte, walked two at a time; decoded stays 0 for
			// an unknown letter.
			const char* const kSimple = "\"\"\\\\//b\bf\fn\nr\rt\t";
			char decoded = 0;
			for (const char* pair = kSimple; *pair != '\0'; pair += 2)
				if (pair[0] == letter)
					decoded = pair[1];
			if (decoded != 0)
				out += decoded;
			else
				AppendUtf8(out, kReplacement);
			i += 2;
			continue;
		}
		const int32_t unit = HexUnit(text, i + 1);
		if (unit < 0) {
			// The backslash and the "u" go; the bytes after them are read as text.
			AppendUtf8(out, kReplacement);
			i += 2;
			continue;
		}
		// Past the backslash, the "u" and four digits, so i now stands where a low surrogate's
		// escape would begin.
		i += 6;
		if (unit >= 0xD800 && unit <= 0xDBFF) {
			const int32_t low = i + 1 < text.size() && text[i] == '\\' && text[i + 1] == 'u'
			                        ? HexUnit(text, i + 1)
			                        : -1;
			if (low >= 0xDC00 && low <= 0xDFFF) {
				// D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. Only a valid
				// pair consumes the second escape; otherwise i stays and the next turn decodes it.
				AppendUtf8(out,
				           0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00));
				i += 6;
			} else {
				// A lone high surrogate; whatever follows is decoded on its own.
				AppendUtf8(out, kReplacement);
			}
		} else if ((unit >= 0xDC00 && unit <= 0xDFFF) || unit == 0) {
			AppendUtf8(out, kReplacement);
		} else {
			AppendUtf8(out, uint32_t(unit));
		}
	}
	return out;
}
