/*
 * Runs Fetch against small in-process HTTP servers and checks what it returns, what it sends and
 * what it prints. The handlers choose a reply by path, and the tables pair those paths with
 * expected bodies. Each reply that arrives complete leaves one "[DEBUG] raw[0.." line on stderr,
 * so counting these lines gives the number of exchanges, and an empty capture means that no reply
 * was completed. Later tests tighten FetchLimits or the default timeouts to make size, speed and
 * time limits act within a fraction of a second.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Fetch.h"
#include "NetConnection.h"
#include "TestHttpServer.h"

namespace {

using Reply = TestHttpServer::Reply;

std::string Text(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

size_t Count(const std::string& text, const std::string& what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

TEST(Fetch, UrlsWithoutAKnownSchemeFailWithoutNetwork)
{
	// The URLs below point at this live server, so an attempted connection would show up in its
	// request list.
	TestHttpServer server([](const std::string&) { return Reply{"HTTP/1.1 200 OK\r\n\r\nx"}; });
	std::string port = std::to_string(server.Port());
	for (std::string url : {"HTTP://127.0.0.1:" + port + "/", "ftp://127.0.0.1:" + port + "/",
	                        "127.0.0.1:" + port + "/", std::string()}) {
		SCOPED_TRACE(url);
		testing::internal::CaptureStderr();
		EXPECT_TRUE(Fetch(url).empty());
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}
	EXPECT_TRUE(server.Requests().empty());
}

TEST(Fetch, SendsTheFixedRequest)
{
	TestHttpServer server([](const std::string&) { return Reply{"HTTP/1.1 200 OK\r\n\r\nok"}; });
	std::string port = std::to_string(server.Port());
	testing::internal::CaptureStderr();
	EXPECT_EQ(Text(Fetch("http://127.0.0.1:" + port)), "ok");
	EXPECT_EQ(Text(Fetch("http://127.0.0.1:" + port + "/a/b.mp3?x=1&y=/z")), "ok");
	testing::internal::GetCapturedStderr();
	std::vector<std::string> requests = server.Requests();
	ASSERT_EQ(requests.size(), 2u);
	// The Host line has no port, although both URLs name one.
	const char* kRest = " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Wrenfold/1.0\r\n"
	                    "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
	EXPECT_EQ(requests[0], std::string("GET /") + kRest);
	EXPECT_EQ(requests[1], std::string("GET /a/b.mp3?x=1&y=/z") + kRest);
}

TEST(Fetch, Replies)
{
	std::string big(100000, 'm');
	TestHttpServer server([&](const std::string& path) -> Reply {
		if (path == "/404")
			return {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"};
		if (path == "/chunked")
			return {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
			        "4\r\nabcd\r\n5\r\nefghi\r\n0\r\n\r\n"};
		// A server that closes early still gives a result: the 9 bytes that came are returned,
		// although 100 were announced.
		if (path == "/cut")
			return {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part"};
		if (path == "/big")
			return {"HTTP/1.1 200 OK\r\n\r\n" + big};
		// The closing blank line is missing, so the reply has no body to return.
		if (path == "/headers-only")
			return {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"};
		if (path == "/nothing")
			return {""};
		// The target exists on this server. If a relative location were followed, the case would
		// see the big body and two raw lines instead of an empty body and one.
		if (path == "/relative")
			return {"HTTP/1.1 302 Found\r\nLocation: /big\r\n\r\n"};
		if (path == "/moved-nowhere")
			return {"HTTP/1.1 301 Moved\r\n\r\nstay"};
		return {"HTTP/1.1 500 Oops\r\n\r\n"};
	});
	struct Case
	{
		const char* path;
		std::string body;
		std::string dump; // the start of the diagnostic line
	} cases[] = {
	    {"/404", "nope", "[DEBUG] raw[0.."},
	    {"/chunked", "abcdefghi", "[DEBUG] raw[0.."},
	    {"/cut", "only part", "[DEBUG] raw[0.."},
	    {"/big", big, "[DEBUG] raw[0..256]: HTTP/1.1 200 OK\\x0d\\x0a"},
	    {"/headers-only", "", "[DEBUG] raw[0.."},
	    {"/nothing", "", "[DEBUG] raw[0..0]: \n"},
	    {"/relative", "", "[DEBUG] raw[0.."},
	    {"/moved-nowhere", "stay", "[DEBUG] raw[0.."},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		testing::internal::CaptureStderr();
		EXPECT_EQ(Text(Fetch(server.Url(c.path))), c.body);
		std::string printed = testing::internal::GetCapturedStderr();
		EXPECT_EQ(printed.substr(0, c.dump.size()), c.dump);
		EXPECT_EQ(Count(printed, "[DEBUG] raw[0.."), 1u);
	}
}

TEST(Fetch, FollowsRedirectsUpToTen)
{
	// The handler needs the server's own URL, but it is created before the server. The pointer is
	// set before the first request, which is when the handler first uses it.
	TestHttpServer* self = nullptr;
	// Dropping the five characters of "/hop/" leaves the number, so "/hop/10" gives 10 and
	// redirects to "/hop/9".
	TestHttpServer server([&](const std::string& path) -> Reply {
		// "/hop/N" redirects to "/hop/N-1"; "/hop/0" has the body.
		int left = std::stoi(path.substr(5));
		if (left == 0)
			return {"HTTP/1.1 200 OK\r\n\r\narrived"};
		return {"HTTP/1.1 302 Found\r\nLocation: " + self->Url("/hop/" + std::to_string(left - 1)) +
		        "\r\n\r\n"};
	});
	self = &server;
	struct Case
	{
		int redirects;
		std::string body;
		// Ten redirects take 11 exchanges and arrive. With eleven, the eleventh reply is one more
		// redirect, which is not followed, so the count is again 11 but the body is empty.
		size_t exchanges;
	} cases[] = {
	    {1, "arrived", 2},
	    {10, "arrived", 11},
	    {11, "", 11},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.redirects);
		testing::internal::CaptureStderr();
		EXPECT_EQ(Text(Fetch(server.Url("/hop/" + std::to_string(c.redirects)))), c.body);
		std::string printed = testing::internal::GetCapturedStderr();
		EXPECT_EQ(Count(printed, "[DEBUG] raw[0.."), c.exchanges);
	}
}

// The body is bounded as it arrives, headers not counted; the chunk framing counts.
TEST(Fetch, BodyPastTheBoundFails)
{
	// The padding alone is three times the bound of 1000, so "/plain" could not succeed if headers
	// were counted.
	const std::string kHead =
	    "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(3000, 'p') + "\r\n\r\n";
	TestHttpServer server([&](const std::string& path) -> Reply {
		// 3e8 is hexadecimal for 1000. On the wire the body takes 5 bytes for the size line, 1000
		// of data, 2 for the line end and 5 for the last chunk, together 1012, which is the bound
		// that just lets it through.
		if (path == "/chunked")
			return {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" +
			        std::string(1000, 'c') + "\r\n0\r\n\r\n"};
		return {kHead + std::string(1000, 'b')};
	});
	struct Case
	{
		const char* path;
		size_t bound;
		size_t body; // 0: the fetch fails
	} cases[] = {
	    {"/plain", 1000, 1000},
	    {"/plain", 999, 0},
	    {"/chunked", 1000, 0},
	    {"/chunked", 1012, 1000},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.path) + " within " + std::to_string(c.bound));
		testing::internal::CaptureStderr();
		FetchLimits limits;
		limits.maxBody = c.bound;
		EXPECT_EQ(Fetch(server.Url(c.path), limits, nullptr).size(), c.body);
		testing::internal::GetCapturedStderr();
	}
}

// Servers that would hold a download for ever or make it take gigabytes, scaled down by
// tighter limits. The read limit stays at 30 s, so no case is ended by it.
TEST(Fetch, HostileServersFailWithTheirReason)
{
	// Ends a transfer that stays below 1000 bytes a second over a window of 300 ms. The size cap
	// of 1 MiB is far beyond what the two slow paths send.
	FetchLimits track;
	track.maxBody = 1 << 20;
	track.lowSpeedBytesPerSecond = 1000;
	track.lowSpeedWindowMs = 300;
	// Ends the whole download after 400 ms. The trickle comes to 1000 bytes at most, so the cap of
	// 4096 cannot be what stops it.
	FetchLimits art;
	art.maxBody = 4096;
	art.deadlineMs = 400;
	FetchLimits small;
	small.maxBody = 4096;
	small.maxHeader = 1024;
	const std::string kOk = "HTTP/1.1 200 OK\r\n";
	TestHttpServer* self = nullptr;
	TestHttpServer server([&](const std::string& path) -> Reply {
		// One byte every 20 ms, 1000 times: 50 bytes a second for 20 s. Data keeps coming, so an
		// idle limit would not trigger.
		if (path == "/trickle")
			return {kOk + "\r\n", false, "x", 20, 1000};
		if (path == "/steady") // 4000 bytes a second for a second
			return {kOk + "\r\n", false, std::string(100, 's'), 25, 40};
		if (path == "/hop")
			return {"HTTP/1.1 302 Found\r\nLocation: " + self->Url("/trickle") + "\r\n\r\n"};
		// The header line goes on for 512 pieces of 1000, or rather 1000 pieces of 512 bytes,
		// without a line end, far past the maxHeader of 1024.
		if (path == "/endless-header")
			return {kOk + "X-Long: ", false, std::string(512, 'a'), 0, 1000};
		if (path == "/declared-large") // then holds on: only the header can end it early
			return {kOk + "Content-Length: 5000\r\n\r\nabc", true};
		// This length is 7 below the largest signed 64-bit value, so adding a header size to it
		// before comparing with the cap would overflow.
		if (path == "/declared-beyond")
			return {kOk + "Content-Length: 9223372036854775800\r\n\r\nabc", true};
		return {kOk + "\r\n", false, std::string(1024, 'b'), 0, 100};
	});
	self = &server;
	struct Case
	{
		const char* name;
		const char* path;
		// Refers to the three locals above, which outlive the table.
		const FetchLimits& limits;
		TransportError failure;
		size_t body;
	} cases[] = {
	    {"a trickle under the low-speed limit", "/trickle", track, TransportError::kTooSlow, 0},
	    {"a slow but steady link", "/steady", track, TransportError::kNone, 4000},
	    {"a trickle past the deadline", "/trickle", art, TransportError::kTimedOut, 0},
	    {"the deadline spans redirects", "/hop", art, TransportError::kTimedOut, 0},
	    {"an endless header line", "/endless-header", small, TransportError::kTooLarge, 0},
	    {"a body past the cap", "/big", small, TransportError::kTooLarge, 0},
	    {"a declared length past the cap", "/declared-large", small, TransportError::kTooLarge, 0},
	    {"a length beyond any number", "/declared-beyond", small, TransportError::kTooLarge, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Reset for each case, since the steady link expects kNone after a download that succeeds.
		TransportError failure = TransportError::kNone;
		auto start = std::chrono::steady_clock::now();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Fetch(server.Url(c.path), c.limits, nullptr, &failure).size(), c.body);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(failure, c.failure);
		// Less than the 20 s the trickle would take to finish, so waiting for the server's end
		// fails the test.
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
	}
}

// Growing by doubling, a body just past a power of two would hold twice its size.
TEST(Fetch, TheBufferGrowsNoFurtherThanTheCap)
{
	// 1049576 bytes, just past 1 MiB. Doubling would reach 2097152, while the check below allows
	// an eighth on top, 1180773.
	const size_t kCap = (1 << 20) + 1000;
	const std::string kBody(kCap, 'm');
	TestHttpServer server([&](const std::string& path) -> Reply {
		// Covers both ways to size the buffer: from the announced length, and by growing while the
		// length is unknown.
		if (path == "/sized")
			return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kCap) + "\r\n\r\n" +
			        kBody};
		return {"HTTP/1.1 200 OK\r\n\r\n" + kBody};
	});
	FetchLimits limits;
	limits.maxBody = kCap;
	for (const char* path : {"/sized", "/unsized"}) {
		SCOPED_TRACE(path);
		testing::internal::CaptureStderr();
		std::vector<uint8_t> body = Fetch(server.Url(path), limits, nullptr);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(body.size(), kCap);
		EXPECT_LE(body.capacity(), kCap + kCap / 8);
	}
}

TEST(Fetch, NothingListeningFails)
{
	uint16_t port;
	{
		// The server exists just long enough to learn a port, which has no listener once this
		// scope ends.
		TestHttpServer gone([](const std::string&) { return Reply{}; });
		port = gone.Port();
	}
	EXPECT_TRUE(Fetch("http://127.0.0.1:" + std::to_string(port) + "/").empty());
	EXPECT_TRUE(Fetch("http://127.0.0.1:notaport/").empty());
	EXPECT_TRUE(Fetch("http://127.0.0.1:0/").empty());
}

class FetchStall : public testing::Test
{
protected:
	// Puts back the static defaults that the idle-limit test lowers, so that later tests do not
	// inherit its 300 ms.
	void TearDown() override
	{
		NetConnection::SetDefaultTimeouts(NetConnection::kDefaultConnectTimeoutMs,
		                                  NetConnection::kDefaultIoTimeoutMs);
	}
};

// A server that sends its headers and then nothing: the stop flag ends the download
// promptly, and without it the idle limit does.
TEST_F(FetchStall, StopFlagAbandonsTheDownload)
{
	TestHttpServer server([](const std::string&) {
		return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial", true};
	});
	std::atomic<bool> stop{false};
	auto started = std::chrono::steady_clock::now();
	std::thread stopper([&] {
		// Waits for the request to arrive, so the flag is raised during the exchange and not
		// before the connection is made.
		while (server.Requests().empty())
			std::this_thread::yield();
		stop = true;
	});
	// The 7 bytes "partial" are thrown away: a stopped download returns nothing, unlike one the
	// server cuts short.
	std::vector<uint8_t> body = Fetch(server.Url("/stall"), &stop);
	stopper.join();
	EXPECT_TRUE(body.empty());
	// Far below the 30 s idle limit: the flag, not the limit, ended it.
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(FetchStall, IdleLimitFailsTheDownload)
{
	// Must come before the fetch, which takes its limits from these defaults: 2 s to connect and
	// 300 ms without data.
	NetConnection::SetDefaultTimeouts(2000, 300);
	TestHttpServer server([](const std::string&) {
		return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial", true};
	});
	testing::internal::CaptureStderr();
	EXPECT_TRUE(Fetch(server.Url("/stall")).empty());
	// The headers did arrive, but the dump is printed for complete replies, so a download that
	// timed out leaves no line.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
