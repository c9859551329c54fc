/*
 * Feeds request heads as plain strings to the parser, with no socket involved. Well-formed input
 * is checked through the accessors after ParseHead succeeds, and malformed input must make
 * ParseHead fail. Content-Length is judged separately, when it is asked for.
 */
#include <gtest/gtest.h>

#include "HttpRequest.h"

namespace {

using devservice::HttpRequest;

TEST(HttpRequestTest, ReadsRequestLineHeadersAndQuery)
{
	HttpRequest request;
	ASSERT_TRUE(request.ParseHead("POST /services/json/?method=auth.userLogin&partner_id=42"
	                              "&auth_token=a%2Fb&flag HTTP/1.1\r\n"
	                              "Host: localhost\r\ncontent-length:  12 \r\nX-Empty:"));
	EXPECT_EQ(request.Method(), "POST");
	EXPECT_EQ(request.Path(), "/services/json/");
	// Values stay percent-encoded, so "a%2Fb" is not turned into "a/b", and a parameter without an
	// equals sign gets an empty value.
	const HttpRequest::Parameters expected = {
	    {"method", "auth.userLogin"}, {"partner_id", "42"}, {"auth_token", "a%2Fb"}, {"flag", ""}};
	EXPECT_EQ(request.Query(), expected);
	EXPECT_EQ(request.Header("HOST"), "localhost");
	EXPECT_TRUE(request.HasHeader("x-empty"));
	size_t length = 0;
	EXPECT_TRUE(request.ContentLength(length));
	EXPECT_EQ(length, 12u);
}

TEST(HttpRequestTest, RefusesMalformedHeads)
{
	const char* cases[] = {
	    "",
	    "GET",
	    "GET /",
	    "GET / HTTP/2",
	    "GET  / HTTP/1.1",
	    "GET relative HTTP/1.1",
	    "G(T / HTTP/1.1",
	    "GET / HTTP/1.1 extra",
	    "GET / HTTP/1.1\r\nNo colon here",
	    "GET / HTTP/1.1\r\n: no name",
	    "GET / HTTP/1.1\r\nBad Name: x",
	    "GET / HTTP/1.1\r\nX: a\x01z",
	};
	for (const char* head : cases) {
		HttpRequest request;
		EXPECT_FALSE(request.ParseHead(head)) << head;
	}
}

TEST(HttpRequestTest, ContentLengthMustBeAPlainNumber)
{
	struct Case
	{
		const char* value;
		bool ok;
		size_t length;
	};
	// The last value has 20 digits and exceeds the 64-bit maximum of 18446744073709551615, so it
	// must be refused and not wrapped.
	const Case cases[] = {{"0", true, 0},
	                      {"4096", true, 4096},
	                      {"-1", false, 0},
	                      {"12abc", false, 0},
	                      {"0x10", false, 0},
	                      {"", false, 0},
	                      {"99999999999999999999", false, 0}};
	for (const Case& c : cases) {
		HttpRequest request;
		// A bad length does not make the head itself malformed: parsing succeeds and only
		// ContentLength refuses.
		ASSERT_TRUE(
		    request.ParseHead(std::string("POST / HTTP/1.1\r\nContent-Length: ") + c.value));
		size_t length = 7;
		EXPECT_EQ(request.ContentLength(length), c.ok) << c.value;
		if (c.ok) {
			EXPECT_EQ(length, c.length);
		}
	}
	HttpRequest none;
	ASSERT_TRUE(none.ParseHead("GET / HTTP/1.1"));
	// Starting from 7 shows that a missing header really sets the length to 0, unlike an empty
	// value, which is refused.
	size_t length = 7;
	EXPECT_TRUE(none.ContentLength(length));
	EXPECT_EQ(length, 0u);
}

} // namespace
