/*
 * Exercises NetConnection over real sockets against an in-process TestTlsServer, with and without
 * TLS. The tests cover exchanging data, refusing peers whose certificate does not verify, finding
 * authorities, and ending waits by time limit or stop flag. Trust comes from the SSL_CERT_FILE and
 * SSL_CERT_DIR variables, and Start writes the server's authority to the file the first one names,
 * so it has to come before Open. After a failed Open, Failure gives the cause, and after a failed
 * Read or WriteAll, TimedOut tells a wait that was ended from a lost peer.
 */
#include "NetConnection.h"
#include "TestTlsServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

using namespace std::chrono_literals;

class NetConnectionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fCaPath = ::testing::TempDir() + "netconn-ca-" + std::to_string(getpid()) + ".pem";
		setenv("SSL_CERT_FILE", fCaPath.c_str(), 1);
		NetConnection::SetDefaultTimeouts(5000, 5000);
	}

	void TearDown() override
	{
		NetConnection::SetDefaultTimeouts(0, 0);
		unlink(fCaPath.c_str());
		// One test points this at a directory that it then deletes, and the environment lasts for
		// the whole process.
		unsetenv("SSL_CERT_DIR");
	}

	std::string fCaPath;
};

// Answers once and returns, which ends the connection and lets a client that reads to the end
// finish.
void Echo(TestTlsServer& server)
{
	std::string request = server.Receive();
	server.Send("got " + request);
}

TEST_F(NetConnectionTest, ExchangesOverVerifiedTlsAndPlainTcp)
{
	for (bool tls : {true, false}) {
		SCOPED_TRACE(tls ? "tls" : "plain");
		TestTlsServer::Options options;
		options.tls = tls;
		TestTlsServer server(options, Echo);
		ASSERT_TRUE(server.Start(fCaPath));

		NetConnection connection;
		ASSERT_TRUE(connection.Open("localhost", server.Port(), tls));
		ASSERT_TRUE(connection.WriteAll(std::string("hello\r\n\r\n")));
		std::string reply;
		char buffer[3]; // smaller than the reply, so Read is called several times
		ssize_t n;
		while ((n = connection.Read(buffer, sizeof(buffer))) > 0)
			reply.append(buffer, n);
		// 0 is the peer's orderly end, while failures are negative.
		EXPECT_EQ(n, 0);
		EXPECT_EQ(reply, "got hello\r\n\r\n");
		connection.Close();
		EXPECT_FALSE(connection.IsOpen());
		// Reading after Close is a failure and not 0, so it cannot be mistaken for the end of the
		// data.
		EXPECT_LT(connection.Read(buffer, sizeof(buffer)), 0);
	}
}

TEST_F(NetConnectionTest, RefusesPeersThatFailVerification)
{
	const TransportError kCertificate = TransportError::kCertificate;
	struct Case
	{
		const char* name;
		// Filled by position: TLS on, host in the certificate, expired, untrusted issuer. The
		// fifth value, given in one row only, is false to leave the host in the common name alone.
		TestTlsServer::Options options;
		const char* connectTo;
		TransportError failure;
	} cases[] = {
	    {"untrusted issuer", {true, "localhost", false, true}, "localhost", kCertificate},
	    {"other host name", {true, "elsewhere.test", false, false}, "localhost", kCertificate},
	    {"expired", {true, "localhost", true, false}, "localhost", kCertificate},
	    {"address not named", {true, "localhost", false, false}, "127.0.0.1", kCertificate},
	    // OpenSSL alone would accept this one.
	    {"host in the common name only",
	     {true, "localhost", false, false, false},
	     "localhost",
	     kCertificate},
	    {"no TLS at all",
	     {false, "localhost", false, false},
	     "localhost",
	     TransportError::kHandshake},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		bool handled = false;
		TestTlsServer server(c.options, [&](TestTlsServer& s) {
			s.Receive();
			handled = true;
		});
		ASSERT_TRUE(server.Start(fCaPath));
		NetConnection connection;
		EXPECT_FALSE(connection.Open(c.connectTo, server.Port(), true));
		EXPECT_FALSE(connection.IsOpen());
		EXPECT_EQ(connection.Failure(), c.failure);
		// The handler writes handled, a plain bool, so it is read only after the server has been
		// stopped.
		server.Stop();
		// A server without TLS may take the client's handshake bytes for a request and sends no
		// alerts, so these checks do not apply to it.
		if (c.options.tls) {
			EXPECT_FALSE(handled);
			// Refused in the handshake itself, not only by looking at the result after it.
			EXPECT_EQ(server.fatalAlerts, 1);
		}
	}
}

// The authorities come from the bundle file and the hashed directory together, whichever
// holds the one a peer needs.
TEST_F(NetConnectionTest, TrustsTheBundleAndTheHashedDirectory)
{
	TestTlsServer server({}, Echo);
	ASSERT_TRUE(server.Start(fCaPath));
	const std::string base = ::testing::TempDir() + "netconn-" + std::to_string(getpid());
	const std::string hashed = base + "-hashed", empty = base + "-empty";
	mkdir(hashed.c_str(), 0700);
	mkdir(empty.c_str(), 0700);
	// Start has just filled this file. The authority is copied from it into the directory, so each
	// row can offer it in one place, or in neither.
	FILE* pem = fopen(fCaPath.c_str(), "r");
	ASSERT_NE(pem, nullptr);
	X509* authority = PEM_read_X509(pem, nullptr, nullptr, nullptr);
	fclose(pem);
	ASSERT_NE(authority, nullptr);
	char name[16];
	// OpenSSL looks an authority up in a directory by file name: the hash of its subject as eight
	// hex digits, a dot and a counter that starts at 0.
	snprintf(name, sizeof(name), "%08lx.0", X509_subject_name_hash(authority));
	const std::string link = hashed + "/" + name;
	FILE* copy = fopen(link.c_str(), "w");
	ASSERT_NE(copy, nullptr);
	PEM_write_X509(copy, authority);
	fclose(copy);
	X509_free(authority);

	struct Case
	{
		const char* name;
		std::string file, directory;
		bool trusted;
	} cases[] = {
	    {"in the bundle", fCaPath, empty, true},
	    {"in the directory", base + "-missing.pem", hashed, true},
	    {"in neither", base + "-missing.pem", empty, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// The variables change between rows within one process, so the rows pass only if every
		// Open goes by their present values.
		setenv("SSL_CERT_FILE", c.file.c_str(), 1);
		setenv("SSL_CERT_DIR", c.directory.c_str(), 1);
		NetConnection connection;
		EXPECT_EQ(connection.Open("localhost", server.Port(), true), c.trusted);
		if (!c.trusted) {
			EXPECT_EQ(connection.Failure(), TransportError::kCertificate);
		}
	}
	// rmdir removes only empty directories, so the file has to go first.
	unlink(link.c_str());
	rmdir(hashed.c_str());
	rmdir(empty.c_str());
}

TEST_F(NetConnectionTest, FailsWithoutAPeer)
{
	TestTlsServer server({}, Echo);
	ASSERT_TRUE(server.Start(fCaPath));
	uint16_t port = server.Port();
	server.Stop(); // nothing listens there any more

	// One object is used for all the attempts, which shows that each Open replaces the reason left
	// by the one before.
	NetConnection connection;
	EXPECT_FALSE(connection.Open("localhost", port, false));
	EXPECT_EQ(connection.Failure(), TransportError::kUnreachable);
	EXPECT_FALSE(connection.Open("", port, false));
	EXPECT_EQ(connection.Failure(), TransportError::kBadAddress);
	// The .invalid domain is reserved and never resolves, so this does not depend on the network.
	EXPECT_FALSE(connection.Open("no-such-host.invalid", 443, true));
	EXPECT_EQ(connection.Failure(), TransportError::kUnresolved);
	EXPECT_FALSE(connection.WriteAll(std::string("x")));
}

TEST_F(NetConnectionTest, StalledPeerFailsWithinTheLimit)
{
	// Only the read limit is shortened, as connecting to a local server is quick.
	NetConnection::SetDefaultTimeouts(5000, 300);
	TestTlsServer server({}, [](TestTlsServer& s) {
		s.Receive();
		while (!s.Stopping())
			std::this_thread::sleep_for(10ms);
	});
	ASSERT_TRUE(server.Start(fCaPath));
	NetConnection connection;
	ASSERT_TRUE(connection.Open("localhost", server.Port(), true));
	ASSERT_TRUE(connection.WriteAll(std::string("hello\r\n\r\n")));
	char buffer[16];
	auto start = std::chrono::steady_clock::now();
	EXPECT_LT(connection.Read(buffer, sizeof(buffer)), 0);
	// Wide enough for a slow machine but under the built-in 30 s, so it shows that the shorter
	// limit was used.
	EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
	EXPECT_TRUE(connection.TimedOut());

	// A peer that accepts but never answers the handshake.
	TestTlsServer::Options plain;
	plain.tls = false;
	TestTlsServer silent(plain, [](TestTlsServer& s) {
		while (!s.Stopping())
			std::this_thread::sleep_for(10ms);
	});
	ASSERT_TRUE(silent.Start(fCaPath));
	start = std::chrono::steady_clock::now();
	// The plain server accepts the connection and stays silent, so the client is left waiting
	// inside the handshake. Open must give up there as well.
	EXPECT_FALSE(connection.Open("localhost", silent.Port(), true));
	EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(NetConnectionTest, StopFlagEndsAWait)
{
	NetConnection::SetDefaultTimeouts(0, 0); // the 30 s limit must not be what ends it
	TestTlsServer server({}, [](TestTlsServer& s) {
		while (!s.Stopping())
			std::this_thread::sleep_for(10ms);
	});
	ASSERT_TRUE(server.Start(fCaPath));
	// Open is given its address, so it is declared before the connection and outlives it.
	std::atomic<bool> stop{false};
	NetConnection connection;
	ASSERT_TRUE(connection.Open("localhost", server.Port(), true, &stop));
	std::thread stopper([&] {
		// Leaves time for the main thread to be waiting in Read when the flag goes up.
		std::this_thread::sleep_for(200ms);
		stop = true;
	});
	char buffer[16];
	auto start = std::chrono::steady_clock::now();
	EXPECT_LT(connection.Read(buffer, sizeof(buffer)), 0);
	EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
	stopper.join();
	// A wait ended by the flag reports itself in the same way as one that ran out of time.
	EXPECT_TRUE(connection.TimedOut());
	// The flag is still up, so later calls on this connection fail too.
	EXPECT_FALSE(connection.WriteAll(std::string("late")));
}

// Writing to a closed socket raises SIGPIPE by default, which would kill the test process, so
// getting to the end is part of the check.
TEST_F(NetConnectionTest, WritingToAClosedPeerFailsWithoutSignal)
{
	for (bool tls : {true, false}) {
		SCOPED_TRACE(tls ? "tls" : "plain");
		TestTlsServer::Options options;
		options.tls = tls;
		std::atomic<bool> closed{false};
		// Returns at once, so the server closes while the client still wants to write. The flag
		// goes up just before that close, not after it.
		TestTlsServer server(options, [&](TestTlsServer&) { closed = true; });
		ASSERT_TRUE(server.Start(fCaPath));
		NetConnection connection;
		ASSERT_TRUE(connection.Open("localhost", server.Port(), tls));
		while (!closed)
			std::this_thread::sleep_for(5ms);
		std::string block(64 * 1024, 'x');
		bool failed = false;
		// The first writes may succeed, since the system buffers them before it learns that the
		// peer is gone. 200 blocks of 64 KiB are 12.5 MiB, meant to be more than the buffers hold.
		for (int i = 0; i < 200 && !failed; i++)
			failed = !connection.WriteAll(block);
		EXPECT_TRUE(failed);
		// Shows that the closed peer ended the write, not the 5 s limit.
		EXPECT_FALSE(connection.TimedOut());
	}
}

} // namespace
