#pragma once

// Readers of the service's replies. They are text scanners, not a JSON parser: each finds
// the first occurrence of the quoted key anywhere in the text (inside nested objects and
// string values too) and cuts a value out of the text around it. Values are returned as
// the bytes stand in the reply; JSON escapes are not decoded. Nothing here fails: what is
// not found reads as an empty text, an empty list or the given default. Pure functions,
// safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The raw content of the first quoted text after the key's colon. For a value that is not
// a string that is some later string of the reply (often the next key's name). The closing
// quote is the first one not directly preceded by a backslash.
std::string JsonStr(std::string_view text, std::string_view key);

// The run of digits and "-" after the key's colon, skipping only colons and spaces before
// it: "3.5" reads "3"; a line break after the colon reads empty.
std::string JsonNum(std::string_view text, std::string_view key);

// The objects of the array after the key, each from its "{" to its matching "}". Braces
// and brackets inside strings count like structural ones; non-object elements are
// skipped.
std::vector<std::string> JsonArrayObjects(std::string_view text, std::string_view key);

// A flag member: true for the literal true or the string "true", false for false or
// "false" (spaces allowed after the colon), `fallback` for anything else or no key.
bool JsonFlag(std::string_view text, std::string_view key, bool fallback);

// A number as JsonNum gives it, converted like stoi: the sign and leading digits are taken
// and conversion stops at the first other byte. No digits, or a value beyond the signed
// 32-bit range, reads 0.
int32_t JsonInt(std::string_view number);
