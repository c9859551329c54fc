/*
 * Runs tables of raw text through three helpers that need no socket: ProcessHttpReply, which takes
 * the body out of a whole reply, DecodeChunked, which joins chunk data, and SplitHostPort, which
 * parses a server address. Each table row is a name or input with its expected result, and a loop
 * puts the row into the failure trace. ProcessHttpReply and SplitHostPort hand results back
 * through reference arguments, so the loops also control what those hold before the call.
 */
#include "HttpsPost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HttpReplyTest, ProcessesReplies)
{
	struct Case
	{
		const char* name;
		std::string reply;
		// Empty in the kCutOff and kTooLarge rows: a reply that breaks its declared length yields
		// no partial text. A chunk cut short is treated differently: size A asks for 10 bytes, 5
		// arrive, and those 5 are returned with kNone.
		std::string expected;
		// Rows that leave this out expect success.
		TransportError failure = TransportError::kNone;
	} cases[] = {
	    {"plain body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{\"stat\":1}", "{\"stat\":1}"},
	    {"body cut short of its length fails",
	     "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"stat\":\"ok\",\"res", "",
	     TransportError::kCutOff},
	    {"length in another case still counts",
	     "HTTP/1.1 200 OK\r\ncontent-length: 40\r\n\r\n{\"stat\":\"ok\"}", "",
	     TransportError::kCutOff},
	    {"a length beyond any number is too large, not absent",
	     "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775800\r\n\r\n{\"stat\":\"ok\"}", "",
	     TransportError::kTooLarge},
	    {"the largest length that fits is merely more than arrived",
	     "HTTP/1.1 200 OK\r\nContent-Length: 922337203685477579\r\n\r\n{}", "",
	     TransportError::kCutOff},
	    {"bytes past the length are kept", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}\r\n",
	     "{}\r\n"},
	    {"no blank line: all body", "{\"stat\":\"ok\"}", "{\"stat\":\"ok\"}"},
	    {"error status returned like success", "HTTP/1.1 500 Oops\r\n\r\n{\"x\":1}", "{\"x\":1}"},
	    {"declared chunked",
	     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "hello"},
	    {"chunked by its look", "HTTP/1.1 200 OK\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
	     "hello world"},
	    {"object not decoded without the header", "HTTP/1.1 200 OK\r\n\r\n{\"a\":\"5\r\nhello\"}",
	     "{\"a\":\"5\r\nhello\"}"},
	    {"other spelling of the header is not chunked",
	     "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n{\"a\":1}", "{\"a\":1}"},
	    {"first size 0 leaves the body", "HTTP/1.1 200 OK\r\n\r\n0\r\n\r\n", "0\r\n\r\n"},
	    {"a single digit is not chunked", "HTTP/1.1 200 OK\r\n\r\n7", "7"},
	    {"empty body", "HTTP/1.1 204 No Content\r\n\r\n", ""},
	    {"cut off inside a chunk", "H\r\n\r\nA\r\n01234", "01234"},
	    {"a line break before the first size is skipped",
	     "HTTP/1.1 200 OK\r\n\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "hello"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Starts non-empty so that the rows expecting "" prove the call overwrites old content, on
		// failure too.
		std::string body = "left over";
		EXPECT_EQ(ProcessHttpReply(c.reply, body), c.failure);
		EXPECT_EQ(body, c.expected);
	}
}

TEST(HttpReplyTest, DecodesChunks)
{
	struct Case
	{
		const char* name;
		std::string body;
		// The two bytes after a chunk's data are skipped whatever they are: in
		// "2\r\nabXY3\r\ncde\r\n" size 2 takes "ab", "XY" is passed over, and size 3 takes "cde".
		// Hex 100000005 would become 5 if cut to 32 bits, so that row shows decoding stops
		// instead.
		std::string expected;
	} cases[] = {
	    {"one chunk", "5\r\nhello\r\n0\r\n\r\n", "hello"},
	    {"extension ignored", "5;name=v\r\nhello\r\n0\r\n\r\n", "hello"},
	    {"0x prefix and spaces", "  0x5\r\nhello\r\n0\r\n\r\n", "hello"},
	    {"upper-case digits", "A\r\n0123456789\r\n0\r\n\r\n", "0123456789"},
	    {"trailing bytes skipped unexamined", "2\r\nabXY3\r\ncde\r\n", "abcde"},
	    {"no terminating chunk", "3\r\nabc\r\n", "abc"},
	    {"size line without CR LF", "3\r\nabc\r\n4", "abc"},
	    {"no digits reads 0", "zz\r\nabc\r\n", ""},
	    {"white space before the size, line breaks included", "\r\n5\r\nhello\r\n", "hello"},
	    {"white space before every size", "3\r\nabc\r\n \r\n\t2\r\nde\r\n0\r\n\r\n", "abcde"},
	    {"negative size stops", "3\r\nabc\r\n-5\r\nhello\r\n", "abc"},
	    {"size beyond 32 bits stops", "3\r\nabc\r\n100000005\r\nhello\r\n", "abc"},
	    {"size just beyond int32 stops", "3\r\nabc\r\n80000000\r\nhello\r\n", "abc"},
	    {"huge size takes what is there", "7fffffff\r\nabc", "abc"},
	    {"minus zero ends", "-0\r\nabc\r\n", ""},
	    {"empty", "", ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(DecodeChunked(c.body), c.expected);
	}
}

TEST(HttpReplyTest, SplitsHostAndPort)
{
	struct Case
	{
		const char* host;
		bool ok;
		const char* name;
		// 443 when the address names no port. An explicit port must be a whole number from 1 to
		// 65535, so a bare trailing colon is refused too. "::1" without brackets is taken whole as
		// a host, not split at a colon.
		uint16_t port;
	} cases[] = {
	    {"tuner.example.com", true, "tuner.example.com", 443},
	    {"localhost:8443", true, "localhost", 8443},
	    {"[::1]:8443", true, "::1", 8443},
	    {"[::1]", true, "::1", 443},
	    {"::1", true, "::1", 443},
	    {"localhost:", false, "", 0},
	    {"localhost:0", false, "", 0},
	    {"localhost:65536", false, "", 0},
	    {"localhost:44x", false, "", 0},
	    {":443", false, "", 0},
	    {"", false, "", 0},
	    {"[::1", false, "", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.host);
		std::string name;
		uint16_t port = 0;
		ASSERT_EQ(SplitHostPort(c.host, name, port), c.ok);
		// The name and port columns of refused rows are not compared.
		if (c.ok) {
			EXPECT_EQ(name, c.name);
			EXPECT_EQ(port, c.port);
		}
	}
}

} // namespace
