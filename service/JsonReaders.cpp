/*
 * Cuts values out of reply text by searching for a quoted key and scanning on from there. The
 * string, number and flag readers share ValueStart, while the array reader needs only the key and
 * the next opening bracket. JsonNum returns text, which JsonInt turns into a number, so a missing
 * key ends up as 0.
 */
#include "JsonReaders.h"

namespace {

size_t FindKey(std::string_view text, std::string_view key)
{
	// With the quotes included, a search for id does not stop at "stationId".
	std::string needle;
	needle.reserve(key.size() + 2);
	needle += '"';
	needle += key;
	needle += '"';
	return text.find(needle);
}

// The position just after the colon that follows the key, or npos.
size_t ValueStart(std::string_view text, std::string_view key)
{
	size_t at = FindKey(text, key);
	if (at == std::string_view::npos)
		return at;
	// Starts past the key and both its quotes, so a colon within the key is not taken for the
	// separator.
	size_t colon = text.find(':', at + key.size() + 2);
	return colon == std::string_view::npos ? colon : colon + 1;
}

} // namespace

std::string JsonStr(std::string_view text, std::string_view key)
{
	size_t start = ValueStart(text, key);
	if (start == std::string_view::npos)
		return std::string();
	size_t open = text.find('"', start);
	if (open == std::string_view::npos)
		return std::string();
	size_t close = open + 1;
	for (;;) {
		close = text.find('"', close);
		if (close == std::string_view::npos)
			return std::string();
		// The search begins just after the opening quote, so close - 1 is at least open. An empty
		// string therefore ends at once, with nothing between the quotes.
		if (text[close - 1] != '\\')
			break;
		close++;
	}
	return std::string(text.substr(open + 1, close - open - 1));
}

std::string JsonNum(std::string_view text, std::string_view key)
{
	size_t start = ValueStart(text, key);
	if (start == std::string_view::npos)
		return std::string();
	// Cannot wrap below zero, since a found value start is always just after a colon.
	start--; // skipping starts at the colon itself
	while (start < text.size() && (text[start] == ':' || text[start] == ' '))
		start++;
	size_t end = start;
	while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '-'))
		end++;
	return std::string(text.substr(start, end - start));
}

std::vector<std::string> JsonArrayObjects(std::string_view text, std::string_view key)
{
	std::vector<std::string> objects;
	size_t at = FindKey(text, key);
	if (at == std::string_view::npos)
		return objects;
	size_t bracket = text.find('[', at);
	if (bracket == std::string_view::npos)
		return objects;
	// Counts open braces. In [{"a":{"b":1}},{"c":2}] the inner object only raises the depth to 2,
	// so two objects come out. An object the text cuts off never returns to 0 and is left out.
	long depth = 0;
	size_t objectStart = 0;
	for (size_t i = bracket; i < text.size(); i++) {
		char c = text[i];
		if (c == '{') {
			if (depth == 0)
				objectStart = i;
			depth++;
		} else if (c == '}') {
			depth--;
			if (depth == 0)
				objects.emplace_back(text.substr(objectStart, i - objectStart + 1));
		} else if (c == ']' && depth == 0)
			break;
	}
	return objects;
}

bool JsonFlag(std::string_view text, std::string_view key, bool fallback)
{
	size_t start = ValueStart(text, key);
	if (start == std::string_view::npos)
		return fallback;
	while (start < text.size() && text[start] == ' ')
		start++;
	std::string_view value = text.substr(start);
	if (value.starts_with("true") || value.starts_with("\"true\""))
		return true;
	if (value.starts_with("false") || value.starts_with("\"false\""))
		return false;
	return fallback;
}

int32_t JsonInt(std::string_view number)
{
	size_t i = 0;
	while (i < number.size() && (number[i] == ' ' || (number[i] >= '\t' && number[i] <= '\r')))
		i++;
	bool negative = false;
	if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
		negative = number[i] == '-';
		i++;
	}
	int64_t value = 0;
	size_t digits = 0;
	for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; i++, digits++) {
		value = value * 10 + (number[i] - '0');
		// Checking at every digit keeps the 64-bit value from overflowing on long input. The bound
		// is one above INT32_MAX so that -2147483648 gets through; the range check after negation
		// turns away the positive 2147483648.
		if (value > int64_t(INT32_MAX) + 1)
			return 0;
	}
	if (digits == 0)
		return 0;
	if (negative)
		value = -value;
	if (value > INT32_MAX || value < INT32_MIN)
		return 0;
	return static_cast<int32_t>(value);
}
