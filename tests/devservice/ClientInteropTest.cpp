// The program's own service client against the development service, so that the two
// sides of the protocol cannot drift apart unnoticed.

#include <gtest/gtest.h>

#include <cstdlib>

#include "DevService.h"
#include "PandoraAPI.h"
#include "TestDevService.h"

namespace {

using devservice::DevService;
using devservice::Fault;

// Runs one client against one service started afresh for each test. Members are destroyed in
// reverse order, so the client goes before the service it talks to.
class ClientInteropTest : public testing::Test
{
protected:
	void SetUp() override
	{
		devservice::Options options;
		options.clockOffset = 7200; // the client must learn the service clock
		ASSERT_TRUE(fService.Start(options));
		// Points HOME at the scratch directory, so paths resolved from it stay out of the user's
		// real home. The setting holds for the whole process.
		setenv("HOME", fService.Scratch().Path().c_str(), 1);
		// The credentials and keys are copied from the running service, so both sides agree
		// without a second set of constants to keep in step.
		const devservice::Options& p = fService->Profile();
		PartnerProfile profile;
		profile.partnerUser = p.partnerUser;
		profile.partnerPassword = p.partnerPassword;
		profile.deviceModel = p.deviceModel;
		profile.requestKey = p.requestKey;
		profile.responseKey = p.responseKey;
		profile.serviceHost = fService->Host();
		fApi.SetPartnerProfile(profile);
	}

	// Returns what the callback reported. The callback writes to locals by reference, so this
	// relies on it running before fApi.Login returns; if it never runs, the result stays false.
	bool Login(const std::string& password, std::string* error = nullptr)
	{
		bool result = false;
		fApi.Login("demo@wrenfold.test", password, [&](bool ok, const std::string& text) {
			result = ok;
			if (error != nullptr)
				*error = text;
		});
		return result;
	}

	wftest::TestDevService fService{"wf-interop-test"};
	PandoraAPI fApi;
};

TEST_F(ClientInteropTest, SignsInListensRatesSearchesAndCreates)
{
	ASSERT_TRUE(Login("demo"));

	std::vector<PandoraStation> stations;
	fApi.GetStations([&](bool ok, const std::vector<PandoraStation>& list, const std::string&) {
		EXPECT_TRUE(ok);
		stations = list;
	});
	// The checks below index up to stations[3], so the test must stop here if the list is shorter.
	ASSERT_GE(stations.size(), 4u);
	EXPECT_TRUE(stations[0].isQuickMix);
	EXPECT_FALSE(stations[1].isQuickMix);
	// The literal stands for a name with a backslash before each quote: the client hands it on
	// without unescaping.
	EXPECT_EQ(stations[3].stationName, "The \\\"Quoted\\\" Station"); // escapes kept

	std::vector<PandoraTrack> tracks;
	fApi.GetPlaylist(stations[1].stationToken,
	                 [&](bool ok, const std::vector<PandoraTrack>& list, const std::string& error) {
		                 EXPECT_TRUE(ok) << error;
		                 tracks = list;
	                 });
	ASSERT_EQ(tracks.size(), 3u); // the advertisement is passed over
	for (const PandoraTrack& track : tracks) {
		// With a start position of 0, rfind matches only at the beginning, which makes this a
		// prefix test.
		EXPECT_EQ(track.audioUrl.rfind("https://localhost:", 0), 0u) << track.audioUrl;
		EXPECT_FALSE(track.albumArtUrl.empty());
	}

	int results = 0;
	// Shared by the three ratings. Counting the calls matters because the check inside would pass
	// unnoticed if a callback never ran.
	const auto counted = [&](bool ok, const std::string& error) {
		EXPECT_TRUE(ok) << error;
		results++;
	};
	fApi.ThumbsUp(tracks[0].trackToken, counted);
	fApi.ThumbsDown(tracks[1].trackToken, counted);
	fApi.TiredOfSong(tracks[2].trackToken, counted);
	EXPECT_EQ(results, 3);

	std::vector<SearchResult> hits;
	fApi.SearchMusic("brass",
	                 [&](bool ok, const std::vector<SearchResult>& list, const std::string&) {
		                 EXPECT_TRUE(ok);
		                 hits = list;
	                 });
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_TRUE(hits[0].isArtist);
	PandoraStation created;
	fApi.CreateStation(hits[0].musicToken,
	                   [&](bool ok, const PandoraStation& station, const std::string& error) {
		                   EXPECT_TRUE(ok) << error;
		                   created = station;
	                   });
	EXPECT_EQ(created.stationName, "Lowland Brass Radio");
	fApi.GetStations([&](bool ok, const std::vector<PandoraStation>& list, const std::string&) {
		// The new station must add exactly one entry and come last. ASSERT here leaves only the
		// lambda, not the test.
		ASSERT_EQ(list.size(), stations.size() + 1);
		EXPECT_EQ(list.back().stationToken, created.stationToken);
	});

	// Looks at the same session from the service's side: each request it logged must have been
	// accepted, even where the client saw no error.
	for (const devservice::LoggedRequest& request : fService->Requests())
		EXPECT_TRUE(request.accepted) << request.method << " " << request.body;
}

TEST_F(ClientInteropTest, RefusalsReachTheCaller)
{
	std::string error;
	EXPECT_FALSE(Login("wrong", &error));
	EXPECT_EQ(error, "Invalid username or password.");

	// The next step expects a user login refusal, so this fault has to be used up by a single
	// login; otherwise that one would fail at the partner step too.
	fService->InjectFault(Fault::RefusePartnerLogin);
	EXPECT_FALSE(Login("demo", &error));
	EXPECT_EQ(error, "Partner login failed (Invalid partner login.)");

	fService->InjectFault(Fault::RefuseUserLogin, "", 1, "Account suspended.");
	EXPECT_FALSE(Login("demo", &error));
	EXPECT_EQ(error, "Account suspended.");

	// Only the reply to auth.userLogin is sent chunked. The login must succeed on the same client
	// object that was refused three times before.
	fService->InjectFault(Fault::Chunked, "auth.userLogin");
	EXPECT_TRUE(Login("demo", &error)) << error;
}

} // namespace
