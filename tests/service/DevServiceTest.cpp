/*
 * Drives PandoraAPI against a development service over real TLS connections, from sign-in to
 * playlists, ratings, search and station creation. The fixture lays out a scratch HOME, and
 * StartService then starts the service, writes the partner profile and builds the client, in that
 * order. Tests steer the service through its options and injected faults, and judge the client by
 * its callbacks and by the service's request log. The helpers and most tests collect results in
 * local variables that the callbacks fill by reference, so they depend on each API call running
 * its callback before it returns.
 */
#include "ScratchDir.h"

#include "PandoraAPI.h"

#include "DevService.h"
#include "HttpsPost.h"
#include "NetConnection.h"

#include <gtest/gtest.h>
#include <memory>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const char* const kUser = "demo@wrenfold.test";
const char* const kPassword = "demo";

// A development service per test, its CA trusted through SSL_CERT_FILE and its partner
// profile written where the client reads it, under a scratch HOME.
class DevServiceTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char* home = getenv("HOME");
		fOldHome = home != nullptr ? home : "";
		fScratch = std::make_unique<wftest::ScratchDir>("devservice-home");
		fHome = fScratch->Path();
		std::string dir = fHome;
		for (const char* part : {"/config", "/settings", "/Wrenfold"}) {
			dir += part;
			mkdir(dir.c_str(), 0700);
		}
		setenv("HOME", fHome.c_str(), 1);
		fCaPath = fHome + "/ca.pem";
		// OpenSSL takes its trusted certificates from the file this variable names. The file
		// itself appears later, when StartService hands the same path to the service.
		setenv("SSL_CERT_FILE", fCaPath.c_str(), 1);
		NetConnection::SetDefaultTimeouts(5000, 10000);
	}

	void TearDown() override
	{
		// The client goes first, while the service it was set up for still exists.
		fApi.reset();
		fService.reset();
		// The limits belong to the process rather than to one client, so a short one such as the
		// stall test's 500 must not carry over into other tests.
		NetConnection::SetDefaultTimeouts(0, 0);
		unlink((fHome + "/config/settings/Wrenfold/partner").c_str());
		unlink(fCaPath.c_str());
		setenv("HOME", fOldHome.c_str(), 1);
	}

	// Whatever caPemPath the caller passed is replaced, since the client trusts the certificate at
	// fCaPath. The client is built last, when its profile is already in place.
	void StartService(devservice::Options options = {})
	{
		options.caPemPath = fCaPath;
		fService = std::make_unique<devservice::DevService>(options);
		ASSERT_TRUE(fService->Start());
		ASSERT_TRUE(fService->WriteProfile(fHome + "/config/settings/Wrenfold/partner"));
		fApi = std::make_unique<PandoraAPI>();
	}

	// Login's outcome, checking the callback ran exactly once.
	std::pair<bool, std::string> Login(const std::string& user = kUser,
	                                   const std::string& password = kPassword)
	{
		// Counts the calls as well as keeping the outcome: a callback that never ran would leave
		// {false, ""}, which looks like a refusal without a text.
		int calls = 0;
		std::pair<bool, std::string> outcome;
		fApi->Login(user, password, [&](bool ok, const std::string& error) {
			calls++;
			outcome = {ok, error};
		});
		EXPECT_EQ(calls, 1);
		return outcome;
	}

	// The list is copied inside the callback, which receives it by reference. A failed call is
	// reported as a test failure with the service's error text.
	std::vector<PandoraStation> Stations()
	{
		std::vector<PandoraStation> stations;
		fApi->GetStations(
		    [&](bool ok, const std::vector<PandoraStation>& list, const std::string& e) {
			    EXPECT_TRUE(ok) << e;
			    stations = list;
		    });
		return stations;
	}

	std::vector<PandoraTrack> Playlist(const std::string& token)
	{
		std::vector<PandoraTrack> tracks;
		fApi->GetPlaylist(
		    token, [&](bool ok, const std::vector<PandoraTrack>& list, const std::string& e) {
			    EXPECT_TRUE(ok) << e;
			    tracks = list;
		    });
		return tracks;
	}

	std::unique_ptr<wftest::ScratchDir> fScratch;
	std::string fOldHome, fHome, fCaPath;
	std::unique_ptr<devservice::DevService> fService;
	std::unique_ptr<PandoraAPI> fApi;
};

TEST_F(DevServiceTest, SignsInWithTheServiceClock)
{
	devservice::Options options;
	// The service clock runs two hours ahead and tolerates 30 seconds, so a client sending its own
	// local time would miss by 7200 and be refused.
	options.clockOffset = 7200;
	options.syncTolerance = 30;
	StartService(options);
	auto [ok, error] = Login();
	EXPECT_TRUE(ok) << error;
	EXPECT_TRUE(fApi->loggedIn);
	// Five seconds of slack cover the time that passes during the exchange.
	EXPECT_NEAR(fApi->timeOffset, 7200, 5);
	auto requests = fService->Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[0].method, "auth.partnerLogin");
	EXPECT_EQ(requests[1].method, "auth.userLogin");
	EXPECT_TRUE(requests[0].accepted);
	EXPECT_TRUE(requests[1].accepted); // the service checked the sync time
	// Later calls carry the offset too, or the service would refuse them.
	EXPECT_FALSE(Stations().empty());

	// After signing out the client turns the call down by itself; the emptied log shows that
	// nothing reached the service.
	fApi->Logout();
	fService->ClearRequests();
	std::string refusal;
	fApi->GetStations(
	    [&](bool, const std::vector<PandoraStation>&, const std::string& e) { refusal = e; });
	EXPECT_EQ(refusal, "Not logged in");
	EXPECT_TRUE(fService->Requests().empty());
}

TEST_F(DevServiceTest, SignInRefusals)
{
	StartService();
	// A refused user login passes the service's text on as it is, whereas a failed partner login,
	// further down, gets a prefix with the reason in brackets.
	auto [ok, error] = Login(kUser, "wrong");
	EXPECT_FALSE(ok);
	EXPECT_EQ(error, "Invalid username or password."); // the service's own text

	fService->InjectFault(devservice::Fault::RefuseUserLogin, "auth.userLogin", 1,
	                      "Account \"demo\" is locked");
	std::tie(ok, error) = Login();
	EXPECT_FALSE(ok);
	// The raw literal keeps the backslashes: the client hands over the text as it stands in the
	// JSON reply, with its escapes still in place.
	EXPECT_EQ(error, R"(Account \"demo\" is locked)");

	fService->InjectFault(devservice::Fault::RefusePartnerLogin, "auth.partnerLogin");
	std::tie(ok, error) = Login();
	EXPECT_FALSE(ok);
	EXPECT_EQ(error, "Partner login failed (Invalid partner login.)");
	EXPECT_FALSE(fApi->loggedIn);
}

TEST_F(DevServiceTest, UntrustedPeersGetNothing)
{
	// The three bad certificates must give the same message, which names the host. In the last row
	// there is no certificate to judge, so the connection itself fails and the message differs.
	struct Case
	{
		const char* name;
		devservice::CertKind cert;
		bool anonymous;
		const char* error;
	} cases[] = {
	    {"untrusted", devservice::CertKind::SelfSigned, false,
	     "Partner login failed (certificate not trusted: localhost)"},
	    {"wrong host", devservice::CertKind::WrongHost, false,
	     "Partner login failed (certificate not trusted: localhost)"},
	    {"expired", devservice::CertKind::Expired, false,
	     "Partner login failed (certificate not trusted: localhost)"},
	    {"no certificate", devservice::CertKind::Good, true,
	     "Partner login failed (secure connection failed)"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		devservice::Options options;
		options.cert = c.cert;
		StartService(options);
		// The fault names no method, because the handshake takes place before any request is sent.
		if (c.anonymous)
			fService->InjectFault(devservice::Fault::NoCertificate, "", -1);
		auto [ok, error] = Login();
		EXPECT_FALSE(ok);
		EXPECT_EQ(error, c.error);
		// The client has to give up during the handshake, so neither partner data nor the user's
		// password goes out.
		EXPECT_TRUE(fService->Requests().empty());
		// Cleared in the same order as in TearDown, so the next row starts with a new service and
		// a client that reads the new profile.
		fApi.reset();
		fService.reset();
	}
}

TEST_F(DevServiceTest, StalledReplyFailsWithinTheLimit)
{
	StartService();
	// Shortens the second limit from 10000 to 500, so the stalled reply runs into it quickly.
	NetConnection::SetDefaultTimeouts(5000, 500);
	fService->InjectFault(devservice::Fault::Stall, "auth.partnerLogin");
	auto start = std::chrono::steady_clock::now();
	auto [ok, error] = Login();
	EXPECT_FALSE(ok);
	EXPECT_EQ(error, "Partner login failed (timed out)");
	// Far above the limit, to allow for a slow machine, yet low enough to catch a call that hangs.
	// steady_clock is not affected by changes to the system time.
	EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(DevServiceTest, ChunkedAndCutOffReplies)
{
	StartService();
	// Stays active for both login calls and the station list, so all of these replies have to be
	// put together from chunks.
	fService->InjectFault(devservice::Fault::Chunked, "", -1);
	auto [ok, error] = Login();
	ASSERT_TRUE(ok) << error;
	auto stations = Stations();
	EXPECT_EQ(stations.size(), 4u);
	fService->ClearFaults();

	// Half a reply, short of its Content-Length, is a failure rather than a short success.
	const std::string path = "/services/json/?method=auth.partnerLogin";
	const std::string body = R"({"username":"android"})";
	// Posts below the API to see the bare reply. The complete answer shows that the same request
	// normally works, so the empty string afterwards is due to the fault.
	std::string whole = HttpsPost(fService->Host(), path, body, "application/json");
	fService->InjectFault(devservice::Fault::CutOff, "auth.partnerLogin");
	std::string half = HttpsPost(fService->Host(), path, body, "application/json");
	EXPECT_FALSE(whole.empty());
	EXPECT_EQ(half, "");

	// A search cut off part-way reports a failure, not "no results".
	fService->InjectFault(devservice::Fault::CutOff, "music.search");
	// Both start with values the checks reject, so a callback that never runs fails the test too.
	bool searchOk = true;
	std::string searchError = "unset";
	fApi->SearchMusic("brass",
	                  [&](bool ok, const std::vector<SearchResult>&, const std::string& e) {
		                  searchOk = ok;
		                  searchError = e;
	                  });
	EXPECT_FALSE(searchOk);
	EXPECT_EQ(searchError, "reply cut off");
}

TEST_F(DevServiceTest, ReadsTheCatalogue)
{
	StartService();
	ASSERT_TRUE(Login().first);
	auto stations = Stations();
	ASSERT_EQ(stations.size(), 4u);
	EXPECT_EQ(stations[0].stationName, "QuickMix");
	EXPECT_TRUE(stations[0].isQuickMix);
	EXPECT_FALSE(stations[1].isQuickMix);
	EXPECT_EQ(stations[2].stationName, "Chansons d'\xc3\xa9t\xc3\xa9 \xe2\x98\x80");
	// As with error texts, the escaped quotes arrive with their backslashes.
	EXPECT_EQ(stations[3].stationName, R"(The \"Quoted\" Station)");

	// The checks on named songs further down run only if those songs turn up. These flags collect
	// over all playlists and demand that at least one track without skipping and one without a
	// length was seen.
	bool sawNoSkip = false, sawNoLength = false;
	for (const PandoraStation& station : stations) {
		for (const PandoraTrack& track : Playlist(station.stationToken)) {
			EXPECT_FALSE(track.songName.empty()); // the ad slots are passed over
			// rfind with position 0 looks at the very start and nowhere else, which makes it a
			// test for the prefix.
			EXPECT_EQ(track.audioUrl.rfind("https://", 0), 0u) << track.audioUrl;
			EXPECT_FALSE(track.trackToken.empty());
			sawNoSkip |= !track.allowSkip;
			sawNoLength |= track.trackLength == 0;
			if (track.songName == "Copper Kettle") {
				EXPECT_FALSE(track.allowSkip);
			}
			if (track.songName == "Slow Tide") {
				EXPECT_EQ(track.trackLength, 0);
			}
		}
	}
	EXPECT_TRUE(sawNoSkip);
	EXPECT_TRUE(sawNoLength);

	// Station 0 is the QuickMix, so an ordinary station supplies the track to rate.
	std::vector<PandoraTrack> tracks = Playlist(stations[1].stationToken);
	ASSERT_FALSE(tracks.empty());
	std::vector<bool> outcomes;
	auto record = [&](bool ok, const std::string& e) {
		EXPECT_EQ(e, "");
		outcomes.push_back(ok);
	};
	fApi->ThumbsUp(tracks[0].trackToken, record);
	fApi->ThumbsDown(tracks[0].trackToken, record);
	fApi->TiredOfSong(tracks[0].trackToken, record);
	// Compares the number of callbacks along with their results: a missing or repeated one changes
	// the length.
	EXPECT_EQ(outcomes, std::vector<bool>(3, true));
	fApi->ThumbsUp("no-such-track", [&](bool ok, const std::string& e) {
		EXPECT_FALSE(ok);
		EXPECT_FALSE(e.empty());
	});

	std::vector<SearchResult> hits;
	fApi->SearchMusic("owl",
	                  [&](bool ok, const std::vector<SearchResult>& list, const std::string&) {
		                  EXPECT_TRUE(ok);
		                  hits = list;
	                  });
	ASSERT_FALSE(hits.empty());
	EXPECT_EQ(hits[0].name, "The Night Owls");
	EXPECT_TRUE(hits[0].isArtist);
	PandoraStation created;
	// The token from the search hit is what a station is made from. The new station must then be
	// playable by its own token and raise the count from four to five.
	fApi->CreateStation(hits[0].musicToken,
	                    [&](bool ok, const PandoraStation& s, const std::string&) {
		                    EXPECT_TRUE(ok);
		                    created = s;
	                    });
	EXPECT_EQ(created.stationName, "The Night Owls Radio");
	EXPECT_FALSE(created.stationToken.empty());
	EXPECT_FALSE(Playlist(created.stationToken).empty());
	EXPECT_EQ(Stations().size(), 5u);

	// A refused creation still passes a station to the callback, but one with an empty token.
	fApi->CreateStation("no-such-token",
	                    [&](bool ok, const PandoraStation& s, const std::string& e) {
		                    EXPECT_FALSE(ok);
		                    EXPECT_EQ(s.stationToken, "");
		                    EXPECT_FALSE(e.empty());
	                    });
}

TEST_F(DevServiceTest, AStoppedOrUnknownServiceIsNamedInTheErrors)
{
	StartService();
	// Signing in first gets the calls past the "Not logged in" refusal, so they fail at the
	// connection instead.
	ASSERT_TRUE(Login().first);
	fService->Stop();
	std::vector<std::string> errors;
	auto record = [&](bool ok, const std::string& e) {
		EXPECT_FALSE(ok);
		errors.push_back(e);
	};
	fApi->GetStations([&](bool ok, const auto&, const std::string& e) { record(ok, e); });
	fApi->GetPlaylist("ST", [&](bool ok, const auto&, const std::string& e) { record(ok, e); });
	fApi->ThumbsUp("T", record);
	fApi->TiredOfSong("T", record);
	fApi->SearchMusic("x", [&](bool ok, const auto&, const std::string& e) { record(ok, e); });
	fApi->CreateStation("M", [&](bool ok, const auto&, const std::string& e) { record(ok, e); });
	const std::string unreachable = "no connection: " + fService->Host();
	// One entry for each of the six calls above. Their texts must be identical, so the order of
	// the calls does not matter.
	EXPECT_EQ(errors, std::vector<std::string>(6, unreachable));
	EXPECT_EQ(Login(), std::make_pair(false, "Partner login failed (" + unreachable + ")"));

	PartnerProfile profile = fApi->Profile();
	// The top-level domain .invalid is reserved and never resolves, which makes the lookup fail.
	// The rest of the profile stays as it was.
	profile.serviceHost = "nowhere.invalid";
	fApi->SetPartnerProfile(profile);
	EXPECT_EQ(Login(), std::make_pair(false, std::string("Partner login failed (host not found: "
	                                                     "nowhere.invalid)")));
}

TEST_F(DevServiceTest, ConcurrentCallsAllComplete)
{
	StartService();
	ASSERT_TRUE(Login().first);
	auto stations = Stations();
	ASSERT_FALSE(stations.empty());
	constexpr int kThreads = 8;
	constexpr int kRounds = 3;
	// Atomic because the callbacks run in several threads at once and all of them count here.
	std::atomic<int> succeeded{0}, failed{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		// t is captured by value, since the loop goes on changing it while the threads run. The
		// other captures are references to locals that outlive the threads because of the joins
		// below.
		threads.emplace_back([&, t] {
			for (int round = 0; round < kRounds; round++) {
				// Spreads the threads over the stations and lets some collide: with four stations,
				// threads 0 and 4 ask for the same one in each round.
				const PandoraStation& station = stations[(t + round) % stations.size()];
				std::string token;
				fApi->GetPlaylist(
				    station.stationToken,
				    [&](bool ok, const std::vector<PandoraTrack>& tracks, const std::string&) {
					    (ok && !tracks.empty() ? succeeded : failed)++;
					    if (!tracks.empty())
						    token = tracks[0].trackToken;
				    });
				fApi->SearchMusic(
				    t % 2 ? "owl" : "tide",
				    [&](bool ok, const std::vector<SearchResult>& hits, const std::string&) {
					    (ok && !hits.empty() ? succeeded : failed)++;
				    });
				// Uses the token that the playlist callback of this round stored. An empty
				// playlist leaves it empty, and that round has then already counted a failure.
				fApi->ThumbsUp(token,
				               [&](bool ok, const std::string&) { (ok ? succeeded : failed)++; });
			}
		});
	}
	// The totals are final only after all threads have ended.
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(failed, 0);
	// Three calls per round make 8 * 3 * 3 = 72 callbacks. A lost one would not show in `failed`,
	// but it would here.
	EXPECT_EQ(succeeded, kThreads * kRounds * 3);
}

} // namespace
