// Sign-in and sign-out run alone and in the order they were asked for; other calls share.
#include "ServiceGate.h"
#include "HttpsPost.h"
#include "PandoraAPI.h"
#include "TestTlsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(ServiceGateTest, WritersRunInTicketOrderWhateverOrderTheirThreadsStart)
{
	ServiceGate gate;
	const uint64_t first = gate.TakeTicket();
	const uint64_t second = gate.TakeTicket();
	std::mutex lock;
	std::vector<int> order;
	std::thread late([&] {
		gate.Write(second, [&] {
			std::lock_guard<std::mutex> hold(lock);
			order.push_back(2);
		});
	});
	std::thread early([&] {
		gate.Write(first, [&] {
			std::lock_guard<std::mutex> hold(lock);
			order.push_back(1);
		});
	});
	late.join();
	early.join();
	EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ServiceGateTest, AWriterWaitsForRunningReadersAndReadersOverlap)
{
	ServiceGate gate;
	std::atomic<int> readersIn{0};
	std::atomic<bool> releaseReaders{false};
	std::atomic<int> readersSeenByWriter{-1};
	std::atomic<int> mostReadersAtOnce{0};
	std::vector<std::thread> readers;
	for (int i = 0; i < 2; i++)
		readers.emplace_back([&] {
			gate.Read([&] {
				int now = ++readersIn;
				// A maximum that two readers update at once: a plain store could lose one.
				int most = mostReadersAtOnce.load();
				while (most < now && !mostReadersAtOnce.compare_exchange_weak(most, now)) {
				}
				while (!releaseReaders)
					std::this_thread::yield();
				--readersIn;
			});
		});
	while (readersIn < 2)
		std::this_thread::yield();
	std::atomic<bool> writerDone{false};
	std::thread writer([&, ticket = gate.TakeTicket()] {
		gate.Write(ticket, [&] { readersSeenByWriter = readersIn.load(); });
		writerDone = true;
	});
	EXPECT_FALSE(writerDone);
	releaseReaders = true;
	writer.join();
	for (std::thread& reader : readers)
		reader.join();
	EXPECT_EQ(mostReadersAtOnce, 2);
	EXPECT_EQ(readersSeenByWriter, 0);
}

// Calls that keep overlapping must not hold a sign-in back for ever: one that arrives
// while a writer waits goes after it.
TEST(ServiceGateTest, ReadersArrivingWhileAWriterWaitsGoAfterIt)
{
	ServiceGate gate;
	std::mutex lock;
	std::vector<std::string> order;
	auto note = [&](const char* what) {
		std::lock_guard<std::mutex> hold(lock);
		order.push_back(what);
	};
	std::atomic<bool> firstIn{false}, releaseFirst{false};
	std::thread first([&] {
		gate.Read([&] {
			firstIn = true;
			while (!releaseFirst)
				std::this_thread::yield();
			note("first reader");
		});
	});
	while (!firstIn)
		std::this_thread::yield();
	std::thread writer(
	    [&, ticket = gate.TakeTicket()] { gate.Write(ticket, [&] { note("writer"); }); });
	std::atomic<bool> secondAsked{false};
	std::thread second([&] {
		secondAsked = true;
		gate.Read([&] { note("second reader"); });
	});
	while (!secondAsked)
		std::this_thread::yield();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	{
		std::lock_guard<std::mutex> hold(lock);
		EXPECT_TRUE(order.empty()); // the second reader does not slip in beside the first
	}
	releaseFirst = true;
	first.join();
	writer.join();
	second.join();
	EXPECT_EQ(order, (std::vector<std::string>{"first reader", "writer", "second reader"}));
}

// With the transport's deadline, no call can hold sign-out back for ever: one whose reply
// the service drips a byte at a time ends at the deadline, and the sign-out runs then.
TEST(ServiceGateTest, ASignOutWaitsNoLongerThanACallsDeadline)
{
	const std::string caPath =
	    ::testing::TempDir() + "gate-ca-" + std::to_string(getpid()) + ".pem";
	setenv("SSL_CERT_FILE", caPath.c_str(), 1);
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
	ASSERT_TRUE(server.Start(caPath));
	PandoraAPI api;
	PartnerProfile profile;
	profile.partnerPassword = profile.requestKey = profile.responseKey = "k";
	profile.serviceHost = "localhost:" + std::to_string(server.Port());
	api.SetPartnerProfile(profile);
	api.loggedIn = true;

	ServiceGate gate;
	std::atomic<bool> callIn{false};
	std::string error = "unset";
	std::thread call([&] {
		gate.Read([&] {
			callIn = true;
			api.GetStations([&](bool, const std::vector<PandoraStation>&, const std::string& text) {
				error = text;
			});
		});
	});
	while (!callIn)
		std::this_thread::yield();
	auto asked = std::chrono::steady_clock::now();
	std::thread signOut(
	    [&, ticket = gate.TakeTicket()] { gate.Write(ticket, [&] { api.Logout(); }); });
	signOut.join();
	EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
	call.join();
	EXPECT_EQ(error, ""); // a network failure carries no message of the service's
	EXPECT_FALSE(api.loggedIn);
	SetHttpsPostLimits({});
	unlink(caPath.c_str());
}

} // namespace
