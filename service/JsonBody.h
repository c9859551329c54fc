#pragma once

// Builds a request body: one JSON object without spaces or line breaks, members in the
// order they are added. Text values are quoted with a backslash before each quote and
// backslash and bytes below 32 as \u00XX; every other byte, UTF-8 included, is copied.

#include <cstdint>
#include <string>
#include <string_view>

class JsonBody
{
public:
	JsonBody& String(std::string_view key, std::string_view value);
	JsonBody& Bool(std::string_view key, bool value);
	JsonBody& Unsigned(std::string_view key, uint64_t value);

	std::string Text() const { return fText + "}"; }

	static void AppendQuoted(std::string& out, std::string_view value);

private:
	void _Key(std::string_view key);

	std::string fText = "{";
};
