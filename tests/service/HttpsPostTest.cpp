/*
 * Drives HttpsPost against a TLS server inside the test process, checking the bytes sent, the body
 * returned and the reason given when a call fails. The fixture points OpenSSL at the authority
 * file that the server fills on Start, so a server must be started before a call can trust it.
 * Handlers play the service on the server's side, answering in pieces, stalling or sending without
 * end. Timeouts and size limits are process-wide settings, which tests tighten and TearDown puts
 * back. The last test runs a slow call and a sign-out through ServiceGate together.
 */
#include "HttpsPost.h"
#include "NetConnection.h"
#include "PandoraAPI.h"
#include "ServiceGate.h"
#include "TestTlsServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class HttpsPostTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The process id keeps test processes running side by side from overwriting each other's
		// file.
		fCaPath = ::testing::TempDir() + "post-ca-" + std::to_string(getpid()) + ".pem";
		setenv("SSL_CERT_FILE", fCaPath.c_str(), 1);
		// The second value is the read limit, the one the stall test lowers.
		NetConnection::SetDefaultTimeouts(5000, 5000);
	}

	void TearDown() override
	{
		// Zeros bring back the built-in limits. Both settings outlive the fixture, so without
		// these two calls the next test would inherit them.
		NetConnection::SetDefaultTimeouts(0, 0);
		SetHttpsPostLimits({});
		unlink(fCaPath.c_str());
	}

	// Serves `reply` (sent in pieces at each "|") to every request and keeps the last one.
	std::unique_ptr<TestTlsServer> Serve(std::string reply, TestTlsServer::Options options = {})
	{
		// The handler runs while the test thread waits inside HttpsPost. It holds its own copy of
		// the reply, as the parameter is gone by then, and uses the fixture through this, so the
		// server must not outlive the test body.
		auto server = std::make_unique<TestTlsServer>(options, [this, reply](TestTlsServer& s) {
			std::string request = s.Receive();
			{
				std::lock_guard<std::mutex> lock(fMutex);
				fRequest = request;
			}
			size_t start = 0;
			for (;;) {
				size_t bar = reply.find('|', start);
				// With no further bar the count is npos, which makes substr take the rest: "ab|c"
				// goes out as "ab" and then "c". A reply without a bar is sent in one piece.
				s.Send(reply.substr(start, bar == std::string::npos ? bar : bar - start));
				if (bar == std::string::npos)
					break;
				// The pause gives the client time to read one piece before the next, so the pieces
				// are not simply merged into one read.
				std::this_thread::sleep_for(20ms);
				start = bar + 1;
			}
		});
		// An ASSERT macro returns without a value, so it cannot be used in a function that returns
		// the server.
		EXPECT_TRUE(server->Start(fCaPath));
		return server;
	}

	std::string LastRequest()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fRequest;
	}

	std::string fCaPath;
	std::mutex fMutex;
	std::string fRequest;
};

TEST_F(HttpsPostTest, SendsExactlyTheRequestAndReturnsTheBody)
{
	auto server = Serve("HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"stat\":\"ok\"}");
	std::string host = "localhost:" + std::to_string(server->Port());
	std::string reply =
	    HttpsPost(host, "/services/json/?method=test.echo&a=1", "0123abcd", "application/json");
	EXPECT_EQ(reply, "{\"stat\":\"ok\"}");
	// Compared as a whole, so a changed, added or reordered header fails here. Host keeps the
	// port, and the length 8 is that of "0123abcd".
	EXPECT_EQ(LastRequest(), "POST /services/json/?method=test.echo&a=1 HTTP/1.1\r\n"
	                         "Host: " +
	                             host +
	                             "\r\n"
	                             "Content-Type: application/json\r\n"
	                             "Content-Length: 8\r\n"
	                             "Connection: close\r\n"
	                             "\r\n"
	                             "0123abcd");
}

TEST_F(HttpsPostTest, ReadsRepliesThatArriveInPieces)
{
	struct Case
	{
		const char* name;
		std::string reply;
		// The chunked row breaks between a chunk's data and its line end: 6 bytes give {"a":1 and
		// 2 more give the brace and line feed. A reply short of its declared length comes back
		// empty, but without a length the close is the only end mark, so whatever arrived is
		// returned.
		std::string expected;
	} cases[] = {
	    {"chunked over several writes",
	     "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
	     "chunked\r\n\r\n|6\r\n{\"a\":1|\r\n2\r\n}\n|\r\n0\r\n\r\n",
	     "{\"a\":1}\n"},
	    {"cut off short of its length",
	     "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"stat\":\"o|k\",\"resu", ""},
	    {"cut off without a length: as far as it arrived",
	     "HTTP/1.1 200 OK\r\n\r\n{\"stat\":\"o|k\",\"resu", "{\"stat\":\"ok\",\"resu"},
	    {"body larger than one read", "HTTP/1.1 200 OK\r\n\r\n" + std::string(10000, 'z'),
	     std::string(10000, 'z')},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		auto server = Serve(c.reply);
		EXPECT_EQ(HttpsPost("localhost:" + std::to_string(server->Port()), "/", "", "text/plain"),
		          c.expected);
	}
}

TEST_F(HttpsPostTest, FailuresAreEmpty)
{
	TestTlsServer::Options wrongHost;
	// The certificate names a host other than the localhost dialled, so the handshake must fail.
	wrongHost.certHost = "elsewhere.test";
	auto server = Serve("HTTP/1.1 200 OK\r\n\r\n{\"stat\":\"ok\"}", wrongHost);
	std::string port = std::to_string(server->Port());
	EXPECT_EQ(HttpsPost("localhost:" + port, "/", "x", "application/json"), "");
	// Shows that the peer was reached, so the empty result came from refusing it and not from a
	// failed connect.
	EXPECT_EQ(server->accepted, 1);
	EXPECT_EQ(LastRequest(), ""); // nothing reached the peer
	EXPECT_EQ(HttpsPost("localhost:notaport", "/", "x", "application/json"), "");
	EXPECT_EQ(HttpsPost("", "/", "x", "application/json"), "");
}

TEST_F(HttpsPostTest, StalledReplyFailsWithinTheLimit)
{
	NetConnection::SetDefaultTimeouts(5000, 300);
	TestTlsServer server({}, [](TestTlsServer& s) {
		s.Receive();
		s.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"stat\":\"ok\"");
		// Returning would close the connection and turn the stall into a cut-off reply, so the
		// handler stays until the server is stopped.
		while (!s.Stopping())
			std::this_thread::sleep_for(10ms);
	});
	ASSERT_TRUE(server.Start(fCaPath));
	auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(HttpsPost("localhost:" + std::to_string(server.Port()), "/", "x", "a/b"), "");
	// Far above the 300 ms limit to allow for a slow machine, yet below the built-in 30 s, so
	// falling back to that would be noticed.
	EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// Servers that would hold a call for ever or make it take gigabytes, scaled down: the
// limits are tightened so each case ends within a second.
TEST_F(HttpsPostTest, HostileRepliesFailWithTheirReason)
{
	HttpsPostLimits tight;
	// The limits are set so that each row meets just one. A byte every 20 ms gives about 30 bytes
	// in 600 ms, nowhere near 8192, while the oversized rows send without a pause and pass their
	// cap early. The declared length of 9000 is just over maxReply.
	tight.deadlineMs = 600;
	tight.maxHeader = 1024;
	tight.maxReply = 8192;
	SetHttpsPostLimits(tight);
	const char* kOk = "HTTP/1.1 200 OK\r\n";
	struct Case
	{
		const char* name;
		std::string head;
		// Empty means the handler returns after the head, which ends the connection.
		std::string piece; // then sent again and again until the client leaves
		int everyMs;
		TransportError failure;
	} cases[] = {
	    // Each byte well within the 5 s read limit, so only the deadline ends it.
	    {"a byte at a time, never done", std::string(kOk) + "\r\n{", "x", 20,
	     TransportError::kTimedOut},
	    {"an endless header line", std::string(kOk) + "X-Long: ", std::string(512, 'a'), 0,
	     TransportError::kTooLarge},
	    {"a reply past the cap", std::string(kOk) + "\r\n", std::string(1024, 'z'), 0,
	     TransportError::kTooLarge},
	    {"a length past the cap, refused before its body",
	     std::string(kOk) + "Content-Length: 9000\r\n\r\n{", "", 0, TransportError::kTooLarge},
	    {"a length beyond any number",
	     std::string(kOk) + "Content-Length: 9223372036854775800\r\n\r\n{\"stat\":\"ok\"}", "", 0,
	     TransportError::kTooLarge},
	    {"cut short of its length", std::string(kOk) + "Content-Length: 40\r\n\r\n{\"stat\"", "", 0,
	     TransportError::kCutOff},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TestTlsServer server({}, [&](TestTlsServer& s) {
			s.Receive();
			bool more = s.Send(c.head);
			// Send reports false once the client has gone, which is the normal way out of this
			// loop.
			while (more && !c.piece.empty() && !s.Stopping()) {
				std::this_thread::sleep_for(std::chrono::milliseconds(c.everyMs));
				more = s.Send(c.piece);
			}
		});
		ASSERT_TRUE(server.Start(fCaPath));
		// Starts as kNone, which no row expects, so a call that never sets the reason fails the
		// check.
		TransportError failure = TransportError::kNone;
		auto start = std::chrono::steady_clock::now();
		EXPECT_EQ(
		    HttpsPost("localhost:" + std::to_string(server.Port()), "/", "x", "a/b", &failure), "");
		EXPECT_EQ(failure, c.failure);
		EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
	}
}

// With the transport's deadline, no call can hold sign-out back for ever: one whose reply
// the service drips a byte at a time ends at the deadline, and the sign-out runs then.
TEST_F(HttpsPostTest, ACallHoldsASignOutBackNoLongerThanItsDeadline)
{
	HttpsPostLimits limits;
	limits.deadlineMs = 500;
	SetHttpsPostLimits(limits);
	TestTlsServer server({}, [](TestTlsServer& s) {
		s.Receive();
		bool more = s.Send("HTTP/1.1 200 OK\r\n\r\n{");
		while (more && !s.Stopping()) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			more = s.Send("x");
		}
	});
	ASSERT_TRUE(server.Start(fCaPath));
	PandoraAPI api;
	PartnerProfile profile;
	profile.partnerPassword = profile.requestKey = profile.responseKey = "k";
	profile.serviceHost = "localhost:" + std::to_string(server.Port());
	api.SetPartnerProfile(profile);
	// Set directly, so no login exchange is needed and Logout has something to clear.
	api.loggedIn = true;

	ServiceGate gate;
	std::atomic<bool> callIn{false};
	std::string error = "unset";
	std::thread call([&] {
		gate.Read([&] {
			// Raised inside the gate, so once the main thread sees it the call already holds its
			// read turn and the sign-out has to wait behind it.
			callIn = true;
			api.GetStations([&](bool, const std::vector<PandoraStation>&, const std::string& text) {
				error = text;
			});
		});
	});
	while (!callIn)
		std::this_thread::yield();
	auto asked = std::chrono::steady_clock::now();
	// The ticket is taken in the capture, on the main thread before the new thread runs, so the
	// sign-out's place in the queue does not depend on when that thread gets going.
	std::thread signOut(
	    [&, ticket = gate.TakeTicket()] { gate.Write(ticket, [&] { api.Logout(); }); });
	// Joined before the call's thread so that the time measured is the sign-out's own wait.
	signOut.join();
	EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
	// The callback writes error on this thread, so the join must come before it is read.
	call.join();
	EXPECT_EQ(error, "timed out"); // no message of the service's: the cause
	EXPECT_FALSE(api.loggedIn);
}

} // namespace
