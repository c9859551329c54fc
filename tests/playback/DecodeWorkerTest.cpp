/*
 * Drives the decode path against a local HTTP server, first by calling DecodeTrack directly and
 * then by running DecodeWorker on a thread that posts to a looper. The direct tests compare the
 * returned outcome, the diagnostic lines on stderr and the caller's AudioBuf. The threaded test
 * compares the message codes that reach a recording looper and the state of the global gAudio,
 * which has to be reset between cases. Stopping is tested by a second thread that acts once the
 * server has logged the request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "AudioBuf.h"
#include "DecodeWorker.h"
#include "PlaybackTestSupport.h"
#include "TestHttpServer.h"

namespace {

using Reply = TestHttpServer::Reply;

std::string Text(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

TestHttpServer::Handler MediaServer()
{
	return [](const std::string& path) -> Reply {
		if (path == "/track.mp3")
			return {"HTTP/1.1 200 OK\r\n\r\n" + Text(ReadFixture("mono22.mp3"))};
		// The cut applies to the fixture alone, so the reply is complete headers plus 900 bytes of
		// MP3, after which the connection is held open.
		if (path == "/stall.mp3")
			return {"HTTP/1.1 200 OK\r\n\r\n" + Text(ReadFixture("mono22.mp3")).substr(0, 900),
			        true};
		// The page is 39 bytes long and starts with "<htm", which the 404 case expects as "Fetch
		// returned 39 bytes" and "3c 68 74 6d".
		return {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n"
		        "<html><body>No such track</body></html>"};
	};
}

TEST(DecodeTrack, Outcomes)
{
	TestHttpServer server(MediaServer());
	uint16_t closedPort;
	{
		// Leaving this scope destroys the server, so its port is one that was just free to bind
		// and now has no listener.
		TestHttpServer gone(MediaServer());
		closedPort = gone.Port();
	}
	struct Case
	{
		const char* name;
		std::string url;
		DecodeOutcome outcome;
		// An entry may be just the start of a printed line, since it is looked up as a substring.
		std::vector<std::string> lines; // printed in this order
	} cases[] = {
	    {"a track",
	     server.Url("/track.mp3"),
	     DecodeOutcome::kPublished,
	     {"[DEBUG] audioUrl: '" + server.Url("/track.mp3") + "'\n", "[DEBUG] raw[0..256]: ",
	      "[DEBUG] Fetch returned 8568 bytes\n", "[DEBUG] mp3[0..32]: ff f3 ", "[DEBUG] Decoded "}},
	    {"empty URL",
	     "",
	     DecodeOutcome::kSkipped,
	     {"[DEBUG] audioUrl: ''\n", "[DEBUG] audioUrl is EMPTY - skipping track\n"}},
	    {"404 page",
	     server.Url("/missing.mp3"),
	     DecodeOutcome::kSkipped,
	     {"[DEBUG] Fetch returned 39 bytes\n", "[DEBUG] mp3[0..32]: 3c 68 74 6d ",
	      "[DEBUG] Decoded 0 PCM samples at 44100 Hz, 2 ch\n",
	      "[DEBUG] PCM empty after decode — skipping track\n"}},
	    {"nothing listening",
	     "http://127.0.0.1:" + std::to_string(closedPort) + "/a.mp3",
	     DecodeOutcome::kSkipped,
	     {"[DEBUG] Fetch returned 0 bytes\n", "[DEBUG] mp3[0..32]: \n"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AudioBuf audio;
		std::atomic<bool> allowed{true};
		testing::internal::CaptureStderr();
		EXPECT_EQ(DecodeTrack(c.url, allowed, audio), c.outcome);
		std::string printed = testing::internal::GetCapturedStderr();
		size_t at = 0;
		for (const std::string& line : c.lines) {
			// Searching from the end of the previous match makes the order count: a line that was
			// printed too early is not found.
			size_t found = printed.find(line, at);
			ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << printed;
			at = found + line.size();
		}
		EXPECT_EQ(audio.active, c.outcome == DecodeOutcome::kPublished);
		if (c.outcome == DecodeOutcome::kPublished) {
			EXPECT_EQ(audio.rate, 22050);
			EXPECT_EQ(audio.channels, 1);
		}
	}
}

// The window withdraws permission while the worker waits on a stalled server: the
// download ends promptly and nothing is published or posted.
TEST(DecodeTrack, StopDuringAStalledDownload)
{
	TestHttpServer server(MediaServer());
	AudioBuf audio;
	std::atomic<bool> allowed{true};
	std::atomic<bool> stop{false};
	std::thread window([&] {
		while (server.Requests().empty())
			std::this_thread::yield();
		// Permission goes first, so a download ended by the stop flag finds it already withdrawn
		// and the outcome is kAbandoned.
		allowed = false;
		stop = true;
	});
	auto started = std::chrono::steady_clock::now();
	testing::internal::CaptureStderr();
	DecodeOutcome outcome = DecodeTrack(server.Url("/stall.mp3"), allowed, audio, &stop);
	testing::internal::GetCapturedStderr();
	window.join();
	EXPECT_EQ(outcome, DecodeOutcome::kAbandoned);
	EXPECT_FALSE(audio.active);
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// Stands in for the main window: records the codes of the messages it receives.
class Recorder : public BLooper
{
public:
	Recorder() : BLooper("recorder") {}

	void MessageReceived(BMessage* message) override
	{
		// The worker's posts name the worker the test started.
		if (message->what != 'Done') {
			// The default of -1 makes a message without the field fail as well.
			EXPECT_EQ(message->GetInt32(kDecodeWorkerField, -1), 7);
		}
		// Messages arrive on the looper's thread while the test thread reads the list in WaitFor.
		std::lock_guard<std::mutex> guard(fLock);
		fWhats.push_back(message->what);
		fChanged.notify_all();
	}

	std::vector<uint32> WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		// Gives up after 20 s and returns what has arrived, so a missing message shows as a list
		// mismatch and not as a hang.
		fChanged.wait_for(guard, std::chrono::seconds(20), [&] { return fWhats.size() >= count; });
		return fWhats;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<uint32> fWhats;
};

TEST(DecodeWorker, PostsWhatTheWindowIsToDo)
{
	TestHttpServer server(MediaServer());
	struct Case
	{
		const char* name;
		std::string url;
		bool allowed;
		std::vector<uint32> posted;
	} cases[] = {
	    {"decoded", server.Url("/track.mp3"), true, {'Dcod'}},
	    {"undecodable", server.Url("/missing.mp3"), true, {'Next'}},
	    {"empty URL", "", true, {'Next'}},
	    {"withdrawn", server.Url("/track.mp3"), false, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// The worker publishes into this global, so the "decoded" case would otherwise leave it
		// active for the next one.
		gAudio.active = false;
		// Allocated with new because BLooper::Quit() deletes the looper.
		Recorder* window = new Recorder();
		window->Run();
		BMessenger messenger(window);
		std::atomic<bool> allowed{c.allowed};
		testing::internal::CaptureStderr();
		// std::thread copies its arguments and an atomic cannot be copied, hence the cref. The 7
		// is the number Recorder expects in the posts.
		std::thread worker(DecodeWorker, messenger, std::cref(allowed), c.url, 7, nullptr);
		worker.join();
		testing::internal::GetCapturedStderr();
		// Anything the worker posted arrives before this.
		messenger.SendMessage('Done');
		// With 'Done' as the end mark, the "withdrawn" case expects exactly {'Done'}, and an
		// unwanted post would show up before it.
		std::vector<uint32> posted = c.posted;
		posted.push_back('Done');
		EXPECT_EQ(window->WaitFor(posted.size()), posted);
		EXPECT_EQ(gAudio.active, c.posted == std::vector<uint32>{'Dcod'});
		// Quit() requires the looper to be locked by the caller.
		if (window->Lock())
			window->Quit();
	}
	gAudio.active = false;
}

} // namespace
