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

} // namespace
