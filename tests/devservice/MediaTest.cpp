/*
 * Exercises the service's media downloads end to end: tests build URLs with MediaUrl, fetch them
 * as raw HTTP/1.1 exchanges and compare what arrives with the bytes MediaBody returns in-process.
 * A small MPEG header parser checks the format of the MP3 bytes without a decoder. Redirect and
 * fault URLs can carry another path or URL inside them, and the outer one reshapes or points to
 * the inner one. The stall test relies on the request log to know when the service is holding a
 * reply.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DevService.h"
#include "TestClient.h"
#include "TestDevService.h"
#include "TrackEncoder.h"

namespace {

using devservice::DevService;
using devservice::Fault;
using devservice::Media;

// The first MPEG audio frame header of an MP3 file without a tag.
struct FrameHeader
{
	bool valid = false;
	int version = 0; // 1: MPEG-1, 2: MPEG-2
	int rate = 0;
	int kbps = 0;
	bool mono = false;
};

// Decodes the four bytes at offset by hand; valid stays false if they are not a usable layer III
// header. For example ff fb 90 00 is MPEG-1, rate index 0 (44100 Hz), bit rate code 9 (128 kbps),
// channel mode 0, so not mono.
FrameHeader ReadHeader(const std::string& mp3, size_t offset = 0)
{
	FrameHeader header;
	if (mp3.size() < offset + 4)
		return header;
	const auto* b = (const unsigned char*)mp3.data() + offset;
	// The frame sync is eleven set bits: the whole first byte and the top three bits of the
	// second.
	if (b[0] != 0xff || (b[1] & 0xe0) != 0xe0 || ((b[1] >> 1) & 3) != 1) // layer III
		return header;
	const bool mpeg1 = ((b[1] >> 3) & 3) == 3;
	static const int kRates1[] = {44100, 48000, 32000}, kRates2[] = {22050, 24000, 16000};
	static const int kKbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
	static const int kKbps2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
	const int rateIndex = (b[2] >> 2) & 3, rateCode = b[2] >> 4;
	// Has to come before the lookups: the rate tables end at index 2 and the bit rate tables at
	// 14.
	if (rateIndex == 3 || rateCode == 15)
		return header;
	header.valid = true;
	header.version = mpeg1 ? 1 : 2;
	header.rate = mpeg1 ? kRates1[rateIndex] : kRates2[rateIndex];
	header.kbps = mpeg1 ? kKbps1[rateCode] : kKbps2[rateCode];
	header.mono = (b[3] >> 6) == 3;
	return header;
}

class MediaTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(fService.Start()); }

	// Fetches a URL of this service as given by MediaUrl.
	devtest::RawReply Fetch(const std::string& url)
	{
		const bool tls = url.rfind("https://", 0) == 0;
		// Starting past the slashes keeps the scheme's colon from being taken for the port's.
		const size_t hostStart = url.find("//") + 2;
		const size_t pathStart = url.find('/', hostStart);
		// stoi stops at the first character that is not a digit, so the path may follow:
		// "localhost:8443/media" yields 8443. The URL has to name its port.
		const uint16_t port = uint16_t(std::stoi(url.substr(url.find(':', hostStart) + 1)));
		return devtest::Exchange(port, tls, fService.CaPath(),
		                         "GET " + url.substr(pathStart) +
		                             " HTTP/1.1\r\nHost: localhost\r\n\r\n");
	}

	// gtest builds a new fixture for each test, so injected faults and logged requests do not
	// carry over.
	wftest::TestDevService fService{"wf-media-test"};
};

TEST_F(MediaTest, TracksAreMp3OfTheirFormat)
{
	struct Case
	{
		Media kind;
		int version, rate, kbps;
		bool mono;
	};
	const Case cases[] = {
	    {Media::Track, 1, 44100, 128, false},
	    {Media::TrackLowQuality, 2, 22050, 48, true},
	};
	for (const Case& c : cases) {
		for (int track = 0; track < 3; track++) {
			const std::string mp3 = fService->MediaBody(c.kind, track);
			const FrameHeader header = ReadHeader(mp3);
			// Fatal, because the fields of an invalid header are only defaults and comparing them
			// would mislead.
			ASSERT_TRUE(header.valid) << int(c.kind) << " " << track;
			EXPECT_EQ(header.version, c.version);
			EXPECT_EQ(header.rate, c.rate);
			EXPECT_EQ(header.kbps, c.kbps);
			EXPECT_EQ(header.mono, c.mono);
			// Constant bit rate: the size follows from the length (2 s), give or take
			// the encoder's priming and padding frames.
			const double seconds = mp3.size() * 8.0 / (c.kbps * 1000);
			// Two seconds are 32000 bytes at 128 kbps and 12000 at 48 kbps; the bounds admit sizes
			// between 28800 and 38400, or between 10800 and 14400.
			EXPECT_GT(seconds, 1.8);
			EXPECT_LT(seconds, 2.4);
		}
	}
	// Track numbers change the content, and a number past the last track gives an empty body
	// instead of wrapping round.
	EXPECT_NE(fService->MediaBody(Media::Track, 0), fService->MediaBody(Media::Track, 1));
	EXPECT_TRUE(fService->MediaBody(Media::Track, 3).empty());
}

TEST_F(MediaTest, SynthesisedMusicIsNotAToneOrSilence)
{
	const std::vector<int16_t> pcm = devservice::TrackEncoder::Synthesise(1, 2.0, 44100, 2);
	// Two seconds at 44100 Hz are 88200 samples per channel, interleaved, so 176400 values.
	ASSERT_EQ(pcm.size(), 2u * 88200);
	// The beat makes the loudness move: compare 50 ms windows.
	double quietest = 1e30, loudest = 0;
	bool channelsDiffer = false;
	// 4410 values are 2205 stereo frames, or 50 ms, which makes 40 windows here. The condition
	// leaves out a partial window.
	for (size_t start = 0; start + 4410 <= pcm.size(); start += 4410) {
		double energy = 0;
		// Steps by a frame: the energy comes from the first channel, and i + 1 is the other
		// channel of the same frame.
		for (size_t i = start; i < start + 4410; i += 2) {
			energy += double(pcm[i]) * pcm[i];
			channelsDiffer = channelsDiffer || pcm[i] != pcm[i + 1];
		}
		quietest = std::min(quietest, energy);
		loudest = std::max(loudest, energy);
	}
	// Silence would leave loudest at 0; a steady tone would give nearly equal windows and miss the
	// factor of two below.
	EXPECT_GT(loudest, 0);
	EXPECT_GT(loudest, quietest * 2);
	EXPECT_TRUE(channelsDiffer);
	EXPECT_EQ(pcm, devservice::TrackEncoder::Synthesise(1, 2.0, 44100, 2));
}

TEST_F(MediaTest, TaggedTrackIsTheTrackBehindAnId3Tag)
{
	const std::string tagged = fService->MediaBody(Media::TaggedTrack);
	const std::string track = fService->MediaBody(Media::Track, 0);
	ASSERT_EQ(tagged.compare(0, 4, "ID3\x04"), 0);
	const auto* b = (const unsigned char*)tagged.data();
	// ID3v2 stores the size with seven bits to a byte and leaves out the ten-byte header. Bytes 00
	// 00 02 01 mean 2 * 128 + 1 = 257, so the tag takes 267 bytes.
	const size_t tagSize = 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
	ASSERT_EQ(tagged.size(), tagSize + track.size());
	EXPECT_EQ(tagged.substr(tagSize), track);
	// The tag's data holds a false frame header for decoders that skip no tags.
	EXPECT_NE(tagged.substr(0, tagSize).find("\xff\xfb"), std::string::npos);
}

TEST_F(MediaTest, ServesTheSameBytesOverHttpAndHttps)
{
	struct Case
	{
		Media kind;
		int number;
		const char* type;
	};
	const Case cases[] = {{Media::Track, 2, "audio/mpeg"},
	                      {Media::TrackLowQuality, 0, "audio/mpeg"},
	                      {Media::TaggedTrack, 0, "audio/mpeg"},
	                      {Media::Art, 3, "image/jpeg"}};
	for (const Case& c : cases) {
		for (bool https : {false, true}) {
			const devtest::RawReply reply = Fetch(fService->MediaUrl(c.kind, https, c.number));
			EXPECT_EQ(reply.Status(), 200);
			EXPECT_NE(reply.Head().find(std::string("Content-Type: ") + c.type), std::string::npos);
			EXPECT_EQ(reply.Body(), fService->MediaBody(c.kind, c.number));
			EXPECT_TRUE(reply.cleanEnd);
		}
	}
	const std::string jpeg = fService->MediaBody(Media::Art, 0);
	// Long enough that the JPEG start and end markers checked next cannot overlap.
	ASSERT_GT(jpeg.size(), 4u);
	EXPECT_EQ(jpeg.compare(0, 2, "\xff\xd8"), 0);
	EXPECT_EQ(jpeg.compare(jpeg.size() - 2, 2, "\xff\xd9"), 0);

	// The newest entry belongs to the last case, art 3, so reordering the cases changes the
	// expected path. The MediaBody call above is no request and leaves no entry.
	const std::vector<devservice::LoggedRequest> log = fService->Requests();
	ASSERT_FALSE(log.empty());
	EXPECT_EQ(log.back().method, "GET");
	EXPECT_EQ(log.back().path, "/media/art/3.jpg");
	EXPECT_EQ(Fetch(fService->MediaUrl(Media::Art, false, 9)).Status(), 404);
}

TEST_F(MediaTest, RedirectsToTheirTarget)
{
	const std::string art = fService->MediaUrl(Media::Art, true, 1);
	// For a redirect, MediaUrl's number is the status code and its last argument the target.
	for (int code : {301, 302, 303, 307, 308}) {
		const devtest::RawReply reply =
		    Fetch(fService->MediaUrl(Media::Redirect, false, code, art));
		EXPECT_EQ(reply.Status(), code);
		EXPECT_NE(reply.Head().find("\r\nLocation: " + art + "\r\n"), std::string::npos)
		    << reply.Head();
	}
	const std::string withQuery = fService->MediaUrl(Media::Track, false, 0) + "?a=1&b=2";
	EXPECT_NE(Fetch(fService->MediaUrl(Media::Redirect, true, 302, withQuery))
	              .Head()
	              .find("Location: " + withQuery + "\r\n"),
	          std::string::npos);
	EXPECT_NE(Fetch(fService->MediaUrl(Media::Redirect, true, 301))
	              .Head()
	              .find("Location: " + fService->MediaUrl(Media::Track, true, 0)),
	          std::string::npos);
	// A target of "-" gives a redirect without a Location header. Searching for "ocation" catches
	// both cases of the first letter.
	const devtest::RawReply bare = Fetch(fService->MediaUrl(Media::Redirect, false, 301, "-"));
	EXPECT_EQ(bare.Status(), 301);
	EXPECT_EQ(bare.Head().find("ocation"), std::string::npos);
	EXPECT_FALSE(bare.Body().empty());

	EXPECT_NE(Fetch(fService->MediaUrl(Media::RelativeRedirect))
	              .Head()
	              .find("\r\nLocation: /media/track/0.mp3\r\n"),
	          std::string::npos);
	const std::string loop = fService->MediaUrl(Media::RedirectLoop, true);
	EXPECT_NE(Fetch(loop).Head().find("\r\nLocation: " + loop + "\r\n"), std::string::npos);
	// Not every 3xx code is taken: 304 counts as an unknown path.
	EXPECT_EQ(Fetch(fService->MediaUrl(Media::Redirect, false, 304)).Status(), 404);
}

TEST_F(MediaTest, FaultPathsBendTheReply)
{
	const std::string art = fService->MediaBody(Media::Art, 2);
	const devtest::RawReply chunked =
	    Fetch(fService->MediaUrl(Media::Chunked, true, 0, "/media/art/2.jpg"));
	EXPECT_NE(chunked.Head().find("Transfer-Encoding: chunked"), std::string::npos);
	EXPECT_EQ(chunked.Head().find("Content-Length"), std::string::npos);
	// The extension follows the chunk size on its line, so a client has to end the number at the
	// semicolon.
	EXPECT_NE(chunked.Body().find(";wrenfold=chunk\r\n"), std::string::npos);
	std::string decoded;
	ASSERT_TRUE(devtest::Unchunk(chunked.Body(), decoded));
	EXPECT_EQ(decoded, art);

	// Faults nest: lower-case names around chunking around a redirect, all visible in one reply.
	const devtest::RawReply lower = Fetch(
	    fService->MediaUrl(Media::LowercaseHeaders, false, 0, "/fault/chunked/fault/redirect/302"));
	EXPECT_NE(lower.Head().find("\r\ntransfer-encoding: chunked"), std::string::npos);
	EXPECT_NE(lower.Head().find("\r\nlocation: http"), std::string::npos);

	for (bool https : {false, true}) {
		const devtest::RawReply cut =
		    Fetch(fService->MediaUrl(Media::CutOff, https, 0, "/media/track/1.mp3"));
		EXPECT_NE(cut.Head().find("Content-Length: " +
		                          std::to_string(fService->MediaBody(Media::Track, 1).size())),
		          std::string::npos);
		EXPECT_LT(cut.Body().size(), fService->MediaBody(Media::Track, 1).size());
		EXPECT_FALSE(cut.Body().empty());
		// TLS has a closing alert that tells a proper end from a cut; a plain connection that
		// closes carries no such sign.
		if (https) {
			EXPECT_FALSE(cut.cleanEnd);
		}
	}

	const devtest::RawReply missing = Fetch(fService->MediaUrl(Media::NotFound));
	EXPECT_EQ(missing.Status(), 404);
	EXPECT_NE(missing.Head().find("text/html"), std::string::npos);
	EXPECT_NE(missing.Body().find("<html>"), std::string::npos);

	const devtest::RawReply blank = Fetch(fService->MediaUrl(Media::NoBlankLine, true));
	EXPECT_EQ(blank.Status(), 200);
	// Searches the raw bytes, since no blank line separates head from body. The final CRLF shows
	// that the last header line is whole.
	EXPECT_EQ(blank.bytes.find("\r\n\r\n"), std::string::npos);
	EXPECT_EQ(blank.bytes.compare(blank.bytes.size() - 2, 2, "\r\n"), 0);
}

TEST_F(MediaTest, InjectedFaultsApplyToDownloads)
{
	// Downloads match rules under the method "GET". The rule is spent on one reply, so the second
	// fetch below arrives unchunked.
	fService->InjectFault(Fault::Chunked, "GET");
	const std::string url = fService->MediaUrl(Media::Art, false, 0);
	const devtest::RawReply chunked = Fetch(url);
	std::string decoded;
	ASSERT_TRUE(devtest::Unchunk(chunked.Body(), decoded));
	EXPECT_EQ(decoded, fService->MediaBody(Media::Art, 0));
	EXPECT_EQ(Fetch(url).Body(), fService->MediaBody(Media::Art, 0));

	// A fault meant for a JSON method leaves downloads alone.
	fService->InjectFault(Fault::CutOff, "station.getPlaylist");
	EXPECT_EQ(Fetch(url).Body(), fService->MediaBody(Media::Art, 0));
}

TEST_F(MediaTest, StallHoldsUntilTheClientLeavesOrTheServiceStops)
{
	devtest::RawReply stalled;
	const std::string url = fService->MediaUrl(Media::Stall, true);
	std::thread client([&] { stalled = Fetch(url); });
	// Stopping before the request is logged could end the service before the client has connected.
	while (fService->Requests().empty())
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	fService->Stop();
	client.join();
	// The head goes out before the stall, so the status arrives without any body.
	EXPECT_EQ(stalled.Status(), 200);
	EXPECT_TRUE(stalled.Body().empty());
}

} // namespace
