/*
 * Appends each member straight onto one growing text that starts as an open brace. Text() closes a
 * copy, so members can still be added afterwards.
 */
#include "JsonBody.h"

void JsonBody::AppendQuoted(std::string& out, std::string_view value)
{
	static const char kDigits[] = "0123456789abcdef";
	out += '"';
	for (char c : value) {
		// Where char is signed, UTF-8 bytes would be negative and pass for control characters.
		unsigned char byte = static_cast<unsigned char>(c);
		if (c == '"' || c == '\\') {
			out += '\\';
			out += c;
		} else if (byte < 32) {
			out += "\\u00";
			out += kDigits[byte >> 4];
			out += kDigits[byte & 0xf];
		} else
			out += c;
	}
	out += '"';
}

void JsonBody::_Key(std::string_view key)
{
	// Longer than the opening brace means a member precedes this one.
	if (fText.size() > 1)
		fText += ',';
	AppendQuoted(fText, key);
	fText += ':';
}

JsonBody& JsonBody::String(std::string_view key, std::string_view value)
{
	_Key(key);
	AppendQuoted(fText, value);
	return *this;
}

JsonBody& JsonBody::Bool(std::string_view key, bool value)
{
	_Key(key);
	fText += value ? "true" : "false";
	return *this;
}

JsonBody& JsonBody::Unsigned(std::string_view key, uint64_t value)
{
	_Key(key);
	fText += std::to_string(value);
	return *this;
}
