// The program's download and decoding code against the service's media and fault paths,
// so that what the service serves and what the program expects cannot drift apart.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DevService.h"
#include "Fetch.h"
#include "TestDevService.h"
#include "TrackDecoder.h"

namespace {

using devservice::DevService;
using devservice::Media;

class MediaInteropTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(fService.Start()); }

	// Returns the body as a string so it compares directly with MediaBody. GoogleTest allows one
	// stderr capture at a time, so two calls must not overlap, nor may a caller capture while one
	// runs.
	std::string Download(const std::string& url, const std::atomic<bool>* stop = nullptr)
	{
		testing::internal::CaptureStderr(); // the raw dump of every hop
		const std::vector<uint8_t> bytes = Fetch(url, stop);
		testing::internal::GetCapturedStderr();
		return std::string(bytes.begin(), bytes.end());
	}

	wftest::TestDevService fService{"wf-media-interop"};
};

TEST_F(MediaInteropTest, FetchMeetsEveryPath)
{
	for (bool https : {false, true}) {
		SCOPED_TRACE(https ? "https" : "http");
		const DevService& s = *fService;
		const std::string track = s.MediaBody(Media::Track, 1);
		const std::string art = s.MediaBody(Media::Art, 2);
		// Redirects point at the opposite scheme, so each numbered redirect below crosses from
		// http to https or back.
		const std::string otherSide = s.MediaUrl(Media::Art, !https, 2);
		struct Case
		{
			const char* what;
			std::string url;
			std::string expected;
		};
		// An empty expected body marks the paths where Fetch must give up: a relative location, an
		// endless loop and a head without its blank line.
		const Case cases[] = {
		    {"track", s.MediaUrl(Media::Track, https, 1), track},
		    {"cover", s.MediaUrl(Media::Art, https, 2), art},
		    {"chunked", s.MediaUrl(Media::Chunked, https, 0, "/media/track/1.mp3"), track},
		    {"lower-case chunked",
		     s.MediaUrl(Media::LowercaseHeaders, https, 0, "/fault/chunked/media/art/2.jpg"), art},
		    {"301", s.MediaUrl(Media::Redirect, https, 301, otherSide), art},
		    {"302", s.MediaUrl(Media::Redirect, https, 302, otherSide), art},
		    {"303", s.MediaUrl(Media::Redirect, https, 303, otherSide), art},
		    {"307", s.MediaUrl(Media::Redirect, https, 307, otherSide), art},
		    {"308", s.MediaUrl(Media::Redirect, https, 308, otherSide), art},
		    {"lower-case location",
		     s.MediaUrl(Media::LowercaseHeaders, https, 0, "/fault/redirect/302"),
		     s.MediaBody(Media::Track, 0)},
		    {"relative location", s.MediaUrl(Media::RelativeRedirect, https), ""},
		    {"redirect loop", s.MediaUrl(Media::RedirectLoop, https), ""},
		    {"no blank line", s.MediaUrl(Media::NoBlankLine, https), ""},
		};
		for (const Case& c : cases) {
			const std::string body = Download(c.url);
			EXPECT_EQ(body.size(), c.expected.size()) << c.what;
			// Compared inside EXPECT_TRUE so that a mismatch does not print whole media files; the
			// size check above gives a readable hint instead.
			EXPECT_TRUE(body == c.expected) << c.what;
		}
		// The error page comes back as ordinary body bytes, so a non-empty result does not by
		// itself mean the media was found.
		const std::string missing = Download(s.MediaUrl(Media::NotFound, https));
		EXPECT_NE(missing.find("<html>"), std::string::npos);
		const std::string cut = Download(s.MediaUrl(Media::CutOff, https, 0, "/media/track/1.mp3"));
		// A connection cut midway yields the bytes received so far, here the first half rounded
		// down, and not an empty result.
		EXPECT_EQ(cut, track.substr(0, track.size() / 2));
	}
}

TEST_F(MediaInteropTest, StalledDownloadEndsWithTheStopFlag)
{
	std::atomic<bool> stop{false};
	// The marker tells a download that returned nothing from one that never wrote its result. Only
	// the other thread writes it, and it is read after join, so it needs no lock.
	std::string body = "unset";
	std::thread downloader([&] { body = Download(fService->MediaUrl(Media::Stall, true), &stop); });
	// Waits until the service has logged the request, so the flag interrupts a download under way
	// and not one that has yet to start.
	while (fService->Requests().empty())
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	stop.store(true);
	downloader.join();
	EXPECT_TRUE(body.empty());
}

TEST_F(MediaInteropTest, TracksDecodeToTheirFormat)
{
	struct Case
	{
		Media kind;
		int rate, channels;
	};
	const Case cases[] = {{Media::Track, 44100, 2},
	                      {Media::TrackLowQuality, 22050, 1},
	                      {Media::TaggedTrack, 44100, 2}};
	const std::atomic<bool> allowed{true};
	for (const Case& c : cases) {
		SCOPED_TRACE(int(c.kind));
		const std::string mp3 = fService->MediaBody(c.kind, 0);
		// Points into mp3 without copying, so the string must stay alive and unchanged until
		// decoding is done.
		const auto* data = (const uint8_t*)mp3.data();
		const size_t start = FindAudioStart(data, mp3.size());
		if (c.kind == Media::TaggedTrack) {
			// Decoding starts behind the tag, not at the false header inside it.
			EXPECT_EQ(mp3.substr(start), fService->MediaBody(Media::Track, 0));
		}
		DecodedPcm pcm;
		testing::internal::CaptureStderr();
		ASSERT_TRUE(DecodeFrames(data, mp3.size(), start, allowed, pcm));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(pcm.rate, c.rate);
		EXPECT_EQ(pcm.channels, c.channels);
		// The sample count covers all channels together: 176400 stereo samples at 44100 Hz are
		// 88200 per channel, or 2 seconds.
		const double seconds = double(pcm.samples.size()) / c.channels / c.rate;
		// MP3 audio comes in whole frames of about 26 ms at both rates used here, so the length is
		// checked as a range around 2 seconds.
		EXPECT_GT(seconds, 1.9);
		EXPECT_LT(seconds, 2.2);
	}
}

} // namespace
