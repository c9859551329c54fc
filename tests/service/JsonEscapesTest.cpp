/*
 * Checks that DecodeJsonEscapes turns the raw inside of a JSON string into UTF-8 text for display.
 * Valid escapes become their characters, and a malformed one becomes U+FFFD while the text after
 * it is kept, so a bad title still shows.
 */
#include "JsonEscapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase
{
	const char* name;
	std::string text;
	// For the surrogate pair, D83C gives 3C and DFB5 gives 3B5, so the character is 10000 + 3C *
	// 400 + 3B5 = 1F3B5 in hex, four bytes in UTF-8.
	std::string shown;
};

TEST(JsonEscapesTest, DecodesWhatTheUserSees)
{
	const std::string kBad = "\xEF\xBF\xBD"; // U+FFFD
	const EscapeCase cases[] = {
	    {"no escapes", "Night Owls Radio", "Night Owls Radio"},
	    {"quotes", R"(The \"Quoted\" Station)", R"(The "Quoted" Station)"},
	    {"backslash and slash", R"(AC\\DC \/ live)", R"(AC\DC / live)"},
	    {"control letters", R"(a\tb\nc\rd\be\ff)", "a\tb\nc\rd\be\ff"},
	    {"bmp character", R"(Now \u2014 then)", "Now \xE2\x80\x94 then"},
	    {"upper-case hex, two bytes", R"(Caf\u00C9)", "Caf\xC3\x89"},
	    {"surrogate pair", R"(\ud83c\udfb5 Tunes)", "\xF0\x9F\x8E\xB5 Tunes"},
	    {"utf-8 passes through", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
	    {"unknown letter", R"(a\qb)", "a" + kBad + "b"},
	    {"short \\u", R"(x\u12)", "x" + kBad + "12"},
	    {"non-hex \\u", R"(\u12G4z)", kBad + "12G4z"},
	    {"lone high surrogate", R"(\ud83cx)", kBad + "x"},
	    {"high surrogate before a plain \\u", R"(\ud83c\u0041)", kBad + "A"},
	    {"lone low surrogate", R"(\udfb5!)", kBad + "!"},
	    {"nul", R"(a\u0000b)", "a" + kBad + "b"},
	    {"trailing backslash", "end\\", "end" + kBad},
	    {"empty", "", ""},
	};
	for (const EscapeCase& c : cases)
		EXPECT_EQ(DecodeJsonEscapes(c.text), c.shown) << c.name;
}

} // namespace
