/*
 * Pins down how the Json readers behave on good and odd input. They scan the text for a quoted key
 * instead of building a tree, so nesting is not seen and the first match counts. JsonStr and
 * JsonNum return raw text, with escapes left undecoded, and JsonInt turns such digits into a
 * number. JsonArrayObjects cuts an array into object texts that can be read in the same way.
 * Missing values give an empty result, or the caller's fallback in JsonFlag.
 */
#include "JsonReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by the JsonStr and JsonNum tables, as both return text and use "" for nothing found.
struct TextCase
{
	const char* name;
	std::string text;
	const char* key;
	std::string expected;
};

// The value is whatever stands between the next quotes after the key's colon. In
// {"a":true,"next":"x"} the first quote after the colon opens "next", so that is returned. When
// "id" first occurs as a value, the next colon is the one after "b", which leads to "wrong".
TEST(JsonReadersTest, JsonStr)
{
	const TextCase cases[] = {
	    {"plain string", R"({"stat":"fail","message":"Bad \"pw\" \u00e9"})", "message",
	     R"(Bad \"pw\" \u00e9)"},
	    {"space after colon", R"({"a" : "b"})", "a", "b"},
	    {"empty string", R"({"a":"","b":"c"})", "a", ""},
	    {"bare literal reads the next key", R"({"a":true,"next":"x"})", "a", "next"},
	    {"number reads a later string", R"({"n":5,"s":"t"})", "n", "s"},
	    {"escaped quote kept", R"({"a":"say \"hi\" now"})", "a", R"(say \"hi\" now)"},
	    // Only the single byte before a quote is looked at.
	    {"escaped backslash does not end it", R"({"a":"x\\","b":"y"})", "a", R"(x\\",)"},
	    {"first occurrence wins, nested", R"({"o":{"id":"inner"},"id":"outer"})", "id", "inner"},
	    {"occurrence as a string value", R"({"a":"id","b":"wrong","id":"real"})", "id", "wrong"},
	    {"absent key", R"({"a":"b"})", "z", ""},
	    {"key without colon", R"("a")", "a", ""},
	    {"no quote after colon", R"({"a":1})", "a", ""},
	    {"unterminated string", R"({"a":"open)", "a", ""},
	    {"key must be quoted", R"({a:"b"})", "a", ""},
	    {"utf-8 passes through", "{\"n\":\"Caf\xc3\xa9\"}", "n", "Caf\xc3\xa9"},
	    {"empty text", "", "a", ""},
	};
	for (const TextCase& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(JsonStr(c.text, c.key), c.expected);
	}
}

// After the key, spaces and colons are skipped, but not tabs or line breaks. Then digits and
// dashes are collected up to the first other character, so 3.5 gives "3" and 1e5 gives "1".
TEST(JsonReadersTest, JsonNum)
{
	const TextCase cases[] = {
	    {"integer", R"({"trackLength":245})", "trackLength", "245"},
	    {"space after colon", R"({"n": 12})", "n", "12"},
	    {"several spaces and colons", R"({"n":: : 7})", "n", "7"},
	    {"line break after colon", "{\"n\":\n12}", "n", ""},
	    {"tab after colon", "{\"n\":\t12}", "n", ""},
	    {"decimal point ends it", R"({"n":3.5})", "n", "3"},
	    {"negative", R"({"n":-12})", "n", "-12"},
	    {"dashes are taken as they come", R"({"n":1-2-})", "n", "1-2-"},
	    {"plus sign", R"({"n":+4})", "n", ""},
	    {"exponent ends it", R"({"n":1e5})", "n", "1"},
	    {"string value", R"({"n":"5"})", "n", ""},
	    {"absent", R"({"m":5})", "n", ""},
	    {"colon at the end", R"({"n":)", "n", ""},
	    {"no colon", R"({"n")", "n", ""},
	};
	for (const TextCase& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(JsonNum(c.text, c.key), c.expected);
	}
}

// Objects are found by counting braces: {"b":{"c":2}} ends only when the count is back at zero.
// Braces inside strings count as well, and an object still open at the end of the text is dropped.
TEST(JsonReadersTest, JsonArrayObjects)
{
	struct Case
	{
		const char* name;
		std::string text;
		std::vector<std::string> expected;
	} cases[] = {
	    {"two objects", R"({"items":[{"a":1},{"b":{"c":2}}]})", {R"({"a":1})", R"({"b":{"c":2}})"}},
	    {"empty array", R"({"items":[],"other":[{"x":1}]})", {}},
	    {"absent key", R"({"other":[{"x":1}]})", {}},
	    {"no bracket after key", R"({"items":{"x":1}})", {}},
	    {"non-object elements skipped", R"({"items":[1,"s",{"a":1},[2]]})", {R"({"a":1})"}},
	    {"brace in a string closes early", R"({"items":[{"s":"}","t":1}]})", {R"({"s":"})"}},
	    {"bracket inside an object ignored",
	     R"({"items":[{"l":[1]},{"m":2}]})",
	     {R"({"l":[1]})", R"({"m":2})"}},
	    {"bracket searched from the key on", R"({"items":5,"later":[{"z":1}]})", {R"({"z":1})"}},
	    {"unclosed object dropped", R"({"items":[{"a":1},{"b":)", {R"({"a":1})"}},
	    {"stray closing brace", R"({"items":[}{"a":1}]})", {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(JsonArrayObjects(c.text, "items"), c.expected);
	}
}

TEST(JsonReadersTest, JsonFlag)
{
	struct Case
	{
		std::string text;
		// Returned when the key is absent or its value is neither true nor false. {"f":1} appears
		// with both fallbacks to show that the result comes from here and not from the 1.
		bool fallback;
		bool expected;
	} cases[] = {
	    {R"({"f":true})", false, true},    {R"({"f":"true"})", false, true},
	    {R"({"f":  true})", false, true},  {R"({"f":false})", true, false},
	    {R"({"f":"false"})", true, false}, {R"({"f":1})", true, true},
	    {R"({"f":1})", false, false},      {"{\"f\":\ntrue}", false, false},
	    {R"({"g":true})", false, false},   {R"({"g":false})", true, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(JsonFlag(c.text, "f", c.fallback), c.expected);
	}
}

TEST(JsonReadersTest, JsonInt)
{
	struct Case
	{
		const char* text;
		// 0 stands for unreadable and out of range as well as for a real zero, so callers cannot
		// tell them apart. The rows sit on both sides of each int32 limit: 2147483647 is kept and
		// 2147483648 gives 0. Reading stops at a later dash, so "12-3" is 12.
		int32_t expected;
	} cases[] = {
	    {"245", 245},
	    {"-12", -12},
	    {"0", 0},
	    {"", 0},
	    {"-", 0},
	    {"--5", 0},
	    {"12-3", 12},
	    {"2147483647", 2147483647},
	    {"-2147483648", INT32_MIN},
	    {"2147483648", 0},
	    {"-2147483649", 0},
	    {"99999999999999999999999", 0},
	    {"007", 7},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(JsonInt(c.text), c.expected);
	}
}

} // namespace
