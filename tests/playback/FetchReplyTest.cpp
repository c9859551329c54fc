/*
 * Checks the parts of a download that need no network: splitting a URL, building the request,
 * turning a raw reply into a body or a redirect, decoding chunked data and formatting the
 * diagnostic dump. Most tests run a table of literal inputs and expected results. The tables pin
 * down lenient behaviour as well as normal replies, so a change in parsing that looks harmless can
 * fail here. ProcessFetchReply works in place, which is why the tests hand it a fresh vector and
 * then read the result from that same vector.
 */
#include <gtest/gtest.h>

#include "FetchReply.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
	return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

// The scheme must be in lower case. The host runs to the first slash and the port starts after the
// first colon, so "media.test:1:2" gives port "1:2", and a query without a slash before it stays
// in the host. A missing port becomes 80 or 443 and a missing path "/". CR or LF anywhere is
// refused, as it would otherwise end the request line and start a header of the URL's choosing.
TEST(SplitFetchUrl, Parts)
{
	struct Case
	{
		const char* url;
		bool ok;
		bool tls;
		const char* host;
		const char* port;
		const char* path;
	} cases[] = {
	    {"http://media.test/a/b.mp3", true, false, "media.test", "80", "/a/b.mp3"},
	    {"https://media.test/a.mp3", true, true, "media.test", "443", "/a.mp3"},
	    {"https://media.test", true, true, "media.test", "443", "/"},
	    {"http://media.test:8080/x/y?token=1&b=/c", true, false, "media.test", "8080",
	     "/x/y?token=1&b=/c"},
	    {"https://media.test:1:2/x", true, true, "media.test", "1:2", "/x"},
	    {"http://media.test?q=1", true, false, "media.test?q=1", "80", "/"},
	    {"http://", true, false, "", "80", "/"},
	    {"HTTPS://media.test/a", false, false, "", "", ""},
	    {"Http://media.test/a", false, false, "", "", ""},
	    {"ftp://media.test/a", false, false, "", "", ""},
	    {"", false, false, "", "", ""},
	    {"media.test/a.mp3", false, false, "", "", ""},
	    {"http://media.test/a\r\nX-Injected: 1", false, false, "", "", ""},
	    {"http://media.test/a\nb", false, false, "", "", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.url);
		FetchUrl parts;
		ASSERT_EQ(SplitFetchUrl(c.url, parts), c.ok);
		// The parts are not checked after a refusal; the empty strings in those rows are just
		// fillers.
		if (!c.ok)
			continue;
		EXPECT_EQ(parts.tls, c.tls);
		EXPECT_EQ(parts.host, c.host);
		EXPECT_EQ(parts.port, c.port);
		EXPECT_EQ(parts.path, c.path);
	}
}

TEST(FetchRequest, ExactBytes)
{
	FetchUrl parts;
	// The URL has a port, yet the Host line expected below is "cdn.test" without 8443.
	ASSERT_TRUE(SplitFetchUrl("https://cdn.test:8443/t/1.mp3?k=v", parts));
	EXPECT_EQ(FetchRequest(parts),
	          "GET /t/1.mp3?k=v HTTP/1.1\r\nHost: cdn.test\r\nUser-Agent: Wrenfold/1.0\r\n"
	          "Accept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

TEST(ProcessFetchReply, Shapes)
{
	// The padding sits in a header line of its own, so the blank line is still found and only the
	// label behind the padding goes unnoticed.
	const std::string kFar(4100, 'x'); // pushes what follows past the header window
	// Decodes to the 4 bytes "abcd" and the 5 bytes "efghi", nine in all.
	const std::string kChunked = "4\r\nabcd\r\n5\r\nefghi\r\n0\r\n\r\n";
	struct Case
	{
		const char* name;
		std::string reply;
		// A redirect needs both a status of 301, 302, 303, 307 or 308 and a location; without
		// either, the reply is treated as a body. "Location:" wins over "location:" even when it
		// comes later, and one space after the colon is dropped while others are kept.
		FetchReplyKind kind;
		std::string result; // the body, or the location of a redirect
	} cases[] = {
	    {"200", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", FetchReplyKind::kBody,
	     "hello"},
	    {"404 keeps its body", "HTTP/1.1 404 Not Found\r\n\r\nmissing\x00\xff",
	     FetchReplyKind::kBody, "missing"},
	    {"body up to the end, Content-Length ignored",
	     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nlonger", FetchReplyKind::kBody, "longer"},
	    {"empty body", "HTTP/1.1 204 No Content\r\n\r\n", FetchReplyKind::kBody, ""},
	    {"302 to an absolute URL", "HTTP/1.1 302 Found\r\nLocation: https://cdn.test/x.mp3\r\n\r\n",
	     FetchReplyKind::kRedirect, "https://cdn.test/x.mp3"},
	    {"location kept unchanged", "HTTP/1.1 301 Moved\r\nLocation:  /rel ative \r\n\r\n",
	     FetchReplyKind::kRedirect, " /rel ative "},
	    {"lower-case label", "HTTP/1.1 307 Temp\r\nlocation: http://b.test/\r\n\r\n",
	     FetchReplyKind::kRedirect, "http://b.test/"},
	    {"capitalised label first",
	     "HTTP/1.1 308 P\r\nlocation: http://a/\r\nLocation: http://b/\r\n\r\n",
	     FetchReplyKind::kRedirect, "http://b/"},
	    {"303 without a line end", "HTTP/1.1 303 See\r\nLocation: http://a/x",
	     FetchReplyKind::kRedirect, "http://a/x"},
	    {"301 without a location gives its body", "HTTP/1.1 301 Moved\r\n\r\nold",
	     FetchReplyKind::kBody, "old"},
	    {"Location on another status is ignored",
	     "HTTP/1.1 200 OK\r\nLocation: http://a/\r\n\r\nbody", FetchReplyKind::kBody, "body"},
	    {"300 is not a redirect", "HTTP/1.1 300 Choices\r\nLocation: http://a/\r\n\r\nb",
	     FetchReplyKind::kBody, "b"},
	    {"status that is not a number", "HTTP/1.1 abc\r\n\r\nb", FetchReplyKind::kBody, "b"},
	    {"no space at all", "garbage\r\n\r\nb", FetchReplyKind::kBody, "b"},
	    {"no blank line", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nhello", FetchReplyKind::kFailed,
	     ""},
	    {"empty reply", "", FetchReplyKind::kFailed, ""},
	    {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + kChunked,
	     FetchReplyKind::kBody, "abcdefghi"},
	    {"chunked, lower case", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n" + kChunked,
	     FetchReplyKind::kBody, "abcdefghi"},
	    {"chunked, other spelling is not decoded",
	     "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
	     FetchReplyKind::kBody, "4\r\nabcd\r\n0\r\n\r\n"},
	    {"location past the window has no effect",
	     "HTTP/1.1 302 Found\r\nX-Pad: " + kFar + "\r\nLocation: http://a/\r\n\r\nb",
	     FetchReplyKind::kBody, "b"},
	    {"transfer coding past the window has no effect",
	     "HTTP/1.1 200 OK\r\nX-Pad: " + kFar +
	         "\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n",
	     FetchReplyKind::kBody, "1\r\nz\r\n0\r\n\r\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> reply = Bytes(c.reply);
		std::string location;
		// On kBody the vector has been cut down to the body, and on kFailed it is expected to be
		// empty. The location is checked for redirects alone.
		ASSERT_EQ(ProcessFetchReply(reply, location), c.kind);
		if (c.kind == FetchReplyKind::kRedirect)
			EXPECT_EQ(location, c.result);
		else
			EXPECT_EQ(Text(reply), c.result);
	}
}

TEST(ProcessFetchReply, BinaryBodyByteForByte)
{
	std::string body;
	// Covers all byte values, including NUL and those above 0x7f, which text handling would cut
	// short or alter.
	for (int i = 0; i < 256; i++)
		body += static_cast<char>(i);
	// A second blank line inside the body: the split has to happen at the first one.
	body += "\r\n\r\n";
	std::vector<uint8_t> reply = Bytes("HTTP/1.1 404 Not Found\r\n\r\n" + body);
	std::string location;
	ASSERT_EQ(ProcessFetchReply(reply, location), FetchReplyKind::kBody);
	EXPECT_EQ(Text(reply), body);
}

// A size line ends at CR LF and its leading hex digits count. In "4\nabcd\r\nzz" the line is
// "4\nabcd", which reads as 4, and the two bytes that remain are all there is to take. After the
// data two bytes are skipped unseen, so "XY" passes for a line end. Size 0 ends the body, whether
// it comes from a last chunk, from a line without digits or from sixteen zeros before the 1.
// Truncated input yields what was there.
TEST(DecodeChunked, Bodies)
{
	struct Case
	{
		const char* name;
		// The size of sixteen f digits is the largest 64-bit value, so it has to be limited to the
		// bytes left before it is added to a position, or the sum would wrap.
		std::string body;
		std::string decoded;
	} cases[] = {
	    {"two chunks and the last", "4\r\nabcd\r\n5\r\nefghi\r\n0\r\n\r\n", "abcdefghi"},
	    {"cut three bytes into the second chunk", "4\r\nabcd\r\n5\r\nefg", "abcdefg"},
	    {"no last chunk", "4\r\nabcd\r\n", "abcd"},
	    {"extension after ;", "4;name=value\r\nabcd\r\n0\r\n\r\n", "abcd"},
	    {"hex digits in either case", "A\r\n0123456789\r\nb\r\nabcdefghijk\r\n0\r\n",
	     "0123456789abcdefghijk"},
	    {"trailers are not read", "1\r\nx\r\n0\r\nTrailer: 2\r\n\r\n", "x"},
	    {"size line without CR LF", "4abcd", ""},
	    {"a lone LF stays in the size line", "4\nabcd\r\nzz", "zz"},
	    {"line without digits reads as 0", "zz\r\nabcd\r\n", ""},
	    {"only the first 16 characters count", "00000000000000001\r\nx\r\n", ""},
	    {"the two bytes after the data are not examined", "2\r\nabXY3\r\ncde\r\n0\r\n\r\n",
	     "abcde"},
	    {"a huge size takes the rest", "ffffffffffffffff\r\nrest", "rest"},
	    {"empty body", "", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> body = Bytes(c.body);
		EXPECT_EQ(Text(DecodeChunked(body.data(), body.size())), c.decoded);
	}
}

TEST(RawReplyDump, Lines)
{
	// Longer than the 256 bytes that are shown. The upper number in the label is the count of
	// bytes shown, so it reads 256 and not 300.
	std::string big(300, 'a');
	struct Case
	{
		const char* name;
		// The explicit length of 8 keeps the NUL and the byte after it, where a plain literal
		// would end at the NUL.
		std::string reply;
		std::string line;
	} cases[] = {
	    {"empty", "", "[DEBUG] raw[0..0]: \n"},
	    {"printable and escaped", std::string("A~ \r\n\x7f\x00\xff", 8),
	     "[DEBUG] raw[0..8]: A~ \\x0d\\x0a\\x7f\\x00\\xff\n"},
	    {"capped at 256", big, "[DEBUG] raw[0..256]: " + std::string(256, 'a') + "\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> reply = Bytes(c.reply);
		EXPECT_EQ(RawReplyDump(reply.data(), reply.size()), c.line);
	}
}

} // namespace
