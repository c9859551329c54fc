/*
 * Downloads and decodes over HTTP and HTTPS from a development service that a fixture starts for
 * each test. Fetched bodies are compared with the bytes the service says it serves, and the number
 * of raw-reply lines on stderr tells how many exchanges a download took. Other tests stop a
 * stalled download, decode whole tracks to PCM and refuse servers whose certificates do not
 * verify. Start() has to run before a URL is built, because the ports come from the running
 * service.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AudioBuf.h"
#include "DecodeWorker.h"
#include "DevService.h"
#include "Fetch.h"
#include "NetConnection.h"
#include "TestDevService.h"

namespace {

using devservice::CertKind;
using devservice::DevService;
using devservice::Fault;
using devservice::Media;

std::string Text(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

// A development service per test, trusted through SSL_CERT_FILE.
class FetchDevService : public testing::Test
{
protected:
	// The default timeouts are static state of NetConnection, so values set by one test would
	// carry over into the next.
	void TearDown() override
	{
		NetConnection::SetDefaultTimeouts(NetConnection::kDefaultConnectTimeoutMs,
		                                  NetConnection::kDefaultIoTimeoutMs);
	}

	// Uses EXPECT_TRUE because gtest's ASSERT macros need a function that returns void. A test may
	// call this more than once to change the certificate.
	DevService& Start(CertKind cert = CertKind::Good)
	{
		devservice::Options options;
		options.cert = cert;
		EXPECT_TRUE(fService.Start(options));
		return *fService;
	}

	std::string Url(bool tls, const std::string& path) const
	{
		return tls ? "https://localhost:" + std::to_string(fService->HttpsPort()) + path
		           : "http://localhost:" + std::to_string(fService->HttpPort()) + path;
	}

	wftest::TestDevService fService{"wrenfold-fetch"};
};

const char kMissing[] = "No such resource.\n";

// Used on captured stderr, where each match of the raw-line prefix stands for one reply that was
// received to its end.
size_t Count(const std::string& text, const std::string& what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

TEST_F(FetchDevService, MediaOverHttpAndVerifiedHttps)
{
	DevService& service = Start();
	// The second value is the idle limit: the "stalled" case ends after about a second of silence
	// instead of the much longer default.
	NetConnection::SetDefaultTimeouts(5000, 1000);
	const std::string track = service.MediaBody(Media::Track, 0);
	// A tiny or empty track would make the half-way cut and the comparisons with an empty body
	// meaningless.
	ASSERT_GT(track.size(), 1000u);
	for (bool tls : {false, true}) {
		struct Case
		{
			const char* name;
			std::string url;
			std::string body;
			// A followed redirect adds one exchange, so a redirected track takes 2. The loop stops
			// at 11, the first request plus ten redirects. The stalled download has 0, because its
			// reply is never complete, while the relative redirect has 1: its reply is read but
			// its location is not followed.
			size_t exchanges;
		} cases[] = {
		    {"track", service.MediaUrl(Media::Track, tls), track, 1},
		    {"low-quality track", service.MediaUrl(Media::TrackLowQuality, tls, 1),
		     service.MediaBody(Media::TrackLowQuality, 1), 1},
		    {"chunked", service.MediaUrl(Media::Chunked, tls), track, 1},
		    {"lower-case headers, chunked",
		     service.MediaUrl(Media::LowercaseHeaders, tls, 0, "/fault/chunked/media/track/0.mp3"),
		     track, 1},
		    {"cut off half-way", service.MediaUrl(Media::CutOff, tls),
		     track.substr(0, track.size() / 2), 1},
		    {"stalled", service.MediaUrl(Media::Stall, tls), "", 0},
		    {"cover art", service.MediaUrl(Media::Art, tls, 2), service.MediaBody(Media::Art, 2),
		     1},
		    {"301", service.MediaUrl(Media::Redirect, tls, 301), track, 2},
		    {"302", service.MediaUrl(Media::Redirect, tls, 302), track, 2},
		    {"303", service.MediaUrl(Media::Redirect, tls, 303), track, 2},
		    {"307", service.MediaUrl(Media::Redirect, tls, 307), track, 2},
		    {"lower-case location",
		     service.MediaUrl(Media::LowercaseHeaders, tls, 0, "/fault/redirect/302"), track, 2},
		    {"308 across schemes",
		     service.MediaUrl(Media::Redirect, tls, 308, service.MediaUrl(Media::Track, !tls, 2)),
		     service.MediaBody(Media::Track, 2), 2},
		    {"relative redirect", service.MediaUrl(Media::RelativeRedirect, tls), "", 1},
		    {"redirect loop gives up", service.MediaUrl(Media::RedirectLoop, tls), "", 11},
		    {"404 keeps its body", service.MediaUrl(Media::NotFound, tls),
		     "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head><body><h1>Not "
		     "Found</h1><p>No such track.</p></body></html>\n",
		     1},
		    {"no blank line", service.MediaUrl(Media::NoBlankLine, tls), "", 1},
		    {"unknown path", Url(tls, "/no/such/track.mp3"), kMissing, 1},
		};
		// The name is prefixed with the scheme, since the same cases run once over HTTP and once
		// over HTTPS.
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(tls ? "https: " : "http: ") + c.name);
			testing::internal::CaptureStderr();
			EXPECT_EQ(Text(Fetch(c.url)), c.body);
			EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "[DEBUG] raw[0.."),
			          c.exchanges);
		}
	}
}

TEST_F(FetchDevService, AStalledDownloadEndsWithTheStopFlag)
{
	DevService& service = Start();
	std::atomic<bool> stop{false};
	// Starts non-empty so that the final check proves Fetch returned an empty body and did not
	// merely leave the variable alone.
	std::vector<uint8_t> body = {1};
	std::thread downloader([&] {
		testing::internal::CaptureStderr();
		body = Fetch(service.MediaUrl(Media::Stall, true), &stop);
		testing::internal::GetCapturedStderr();
	});
	// Raising the flag before the request has arrived would test a download that never reached the
	// stall.
	while (service.Requests().empty())
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	stop.store(true);
	// The join must come before body is read, as the other thread assigns it.
	downloader.join();
	EXPECT_TRUE(body.empty());
}

// The worker's whole path on the service's tracks: the PCM of the tagged track is that of
// the track behind the tag, bit for bit.
TEST_F(FetchDevService, DecodeTrackPublishesTheServicesTracks)
{
	DevService& service = Start();
	struct Case
	{
		const char* name;
		std::string url;
		int32_t rate;
		int32_t channels;
	} cases[] = {
	    {"stereo over HTTPS", service.MediaUrl(Media::Track, true), 44100, 2},
	    {"mono over HTTP", service.MediaUrl(Media::TrackLowQuality, false), 22050, 1},
	    {"tagged over HTTPS", service.MediaUrl(Media::TaggedTrack, true), 44100, 2},
	};
	// Filled in the order of the cases. The checks before the push are EXPECTs, so a failed case
	// still adds its entry and the indices used below stay right.
	std::vector<std::vector<int16_t>> decoded;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AudioBuf audio;
		std::atomic<bool> allowed{true};
		testing::internal::CaptureStderr();
		EXPECT_EQ(DecodeTrack(c.url, allowed, audio), DecodeOutcome::kPublished);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(audio.rate, c.rate);
		EXPECT_EQ(audio.channels, c.channels);
		// Two seconds of audio, give or take the encoder's padding.
		double seconds = double(audio.pcm.size()) / (c.rate * c.channels);
		// pcm counts the samples of all channels together: two seconds of 44100 Hz stereo are
		// 176400 values, and of 22050 Hz mono 44100.
		EXPECT_GT(seconds, 1.9);
		EXPECT_LT(seconds, 2.2);
		decoded.push_back(audio.pcm);
	}
	// Entry 2 is the tagged track and entry 0 the plain one, so a tag decoded as audio would make
	// them differ.
	EXPECT_EQ(decoded[2], decoded[0]);
}

TEST_F(FetchDevService, UntrustedPeersFail)
{
	struct Case
	{
		const char* name;
		CertKind cert;
	} cases[] = {
	    {"self-signed", CertKind::SelfSigned},
	    {"for another host", CertKind::WrongHost},
	    {"expired", CertKind::Expired},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Start(c.cert);
		testing::internal::CaptureStderr();
		EXPECT_TRUE(Fetch(Url(true, "/x.mp3")).empty());
		// Not even a raw-reply line is printed, so the failure comes before a reply has been taken
		// in.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		TearDown();
	}
	DevService& service = Start();
	// The fault hits one connection: the first fetch fails, and the second, to the same URL, gets
	// the service's ordinary answer for an unknown path.
	service.InjectFault(Fault::NoCertificate);
	EXPECT_TRUE(Fetch(Url(true, "/x.mp3")).empty());
	EXPECT_EQ(Text(Fetch(Url(true, "/x.mp3"))), kMissing);
}

} // namespace
