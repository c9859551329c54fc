/*
 * Runs PandoraAPI against a canned HTTPS service and checks both the requests it sends and the
 * values it reads from the replies. A test sets a reply by method name, makes a call, then looks
 * at what the callback received and at the request paths and bodies the service recorded. Results
 * are read right after a call returns, so the tests depend on callbacks running before that. A
 * second fixture moves HOME to a scratch directory and checks where the partner profile is looked
 * for, how its file is parsed and how missing values are reported.
 */
#include "ScratchDir.h"

#include "PandoraAPI.h"

#include "CannedService.h"
#include "NetConnection.h"

#include <gtest/gtest.h>
#include <memory>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces the sync time of a body by "T" and returns it through `syncTime`.
std::string WithoutSyncTime(const std::string& body, uint64_t* syncTime = nullptr)
{
	// The key includes its closing quote and the colon, so the digits are expected directly behind
	// it: "syncTime":1700000003,"x" becomes "syncTime":T,"x". A quoted number would leave its
	// quotes in the result and fail the comparison.
	const std::string kKey = "\"syncTime\":";
	size_t at = body.find(kKey);
	if (at == std::string::npos)
		return body;
	size_t start = at + kKey.size();
	size_t end = body.find_first_not_of("0123456789", start);
	// No character after the digits means the number runs to the end of the body.
	if (end == std::string::npos)
		end = body.size();
	// std::stoull throws on an empty string, so a key without digits leaves the caller's value as
	// it was.
	if (syncTime != nullptr && end > start)
		*syncTime = std::stoull(body.substr(start, end - start));
	return body.substr(0, start) + "T" + body.substr(end);
}

// Signed, so that offsets computed from it may be negative.
int64_t Now()
{
	return static_cast<int64_t>(time(nullptr));
}

// Each test gets a fresh fixture, and with it a new PandoraAPI that is signed out and a service
// with the two sign-in replies in place. The other methods get their replies from the tests that
// need particular ones.
class PandoraAPITest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The process id keeps test processes that run side by side from sharing one certificate
		// file.
		fCaPath = ::testing::TempDir() + "api-ca-" + std::to_string(getpid()) + ".pem";
		// OpenSSL takes its default CA file from this variable, so it has to be set before the
		// first connection is made.
		setenv("SSL_CERT_FILE", fCaPath.c_str(), 1);
		// The timeouts belong to the class and not to one connection, so they outlast this test
		// until TearDown sets them back to 0.
		NetConnection::SetDefaultTimeouts(5000, 5000);
		fService = std::make_unique<CannedService>(fCaPath);
		// Four leading characters come before the digits of the clock; the API skips them and
		// reads 1700000000.
		fService->SetReply("auth.partnerLogin", fService->PartnerReply("abcd1700000000"));
		// The token holds +, / and = to show how such characters travel in the URL and in the JSON
		// body.
		fService->SetReply("auth.userLogin",
		                   R"({"stat":"ok","result":{"userId":"U7","userAuthToken":"UAT+/="}})");
		fApi.SetPartnerProfile(fService->Profile());
	}

	void TearDown() override
	{
		NetConnection::SetDefaultTimeouts(0, 0);
		unlink(fCaPath.c_str());
	}

	// Signs in and forgets the sign-in's requests.
	void SignIn()
	{
		bool ok = false;
		fApi.Login("me@example.com", "pw", [&](bool success, const std::string&) { ok = success; });
		// A failed ASSERT leaves this helper but not the test that called it, which then goes on
		// without a session.
		ASSERT_TRUE(ok);
		fService->ClearRequests();
	}

	std::string fCaPath;
	std::unique_ptr<CannedService> fService;
	PandoraAPI fApi;
};

// Compares whole request bodies, so the order of the JSON members is part of what is checked, as
// is the encoding of the password.
TEST_F(PandoraAPITest, LoginSendsBothRequestsAndKeepsTheSession)
{
	// Counts the callbacks, since one that never came or came twice would otherwise go unnoticed.
	int calls = 0;
	// Starts as a text the API does not produce, so an empty string afterwards proves that the
	// callback wrote it.
	std::string error = "unset";
	// The password is p"w\1 in plain characters; in the request body the quote and the backslash
	// each gain a backslash.
	fApi.Login("me@example.com", "p\"w\\1", [&](bool ok, const std::string& text) {
		calls++;
		EXPECT_TRUE(ok);
		error = text;
	});
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(error, "");
	EXPECT_TRUE(fApi.loggedIn);
	EXPECT_EQ(fApi.partnerId, "P1");
	EXPECT_EQ(fApi.partnerAuthToken, "PAT");
	EXPECT_EQ(fApi.userId, "U7");
	EXPECT_EQ(fApi.userAuthToken, "UAT+/=");
	// The offset is the service clock minus the local clock. The 5 seconds allow for time passing
	// between the two readings.
	EXPECT_NEAR(fApi.timeOffset, 1700000000 - Now(), 5);

	auto requests = fService->Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[0].path, "/services/json/?method=auth.partnerLogin");
	EXPECT_EQ(requests[0].body,
	          R"({"username":"android","password":"0123456789abcdef0123456789abcdef",)"
	          R"("deviceModel":"android-generic","version":"5","includeUrls":true})");
	// The second request already carries the partner id and token that the first reply delivered.
	EXPECT_EQ(requests[1].path,
	          "/services/json/?method=auth.userLogin&partner_id=P1&auth_token=PAT");
	uint64_t syncTime = 0;
	// The time varies from run to run, so it is masked for the exact comparison and checked on its
	// own below.
	EXPECT_EQ(WithoutSyncTime(requests[1].body, &syncTime),
	          R"({"loginType":"user","username":"me@example.com","password":"p\"w\\1",)"
	          R"("partnerAuthToken":"PAT","syncTime":T,"includePandoraOneInfo":true,)"
	          R"("includeSubscriptionExpiration":true,"includeAdAttributes":true,)"
	          R"("includeStationArtUrl":true,"returnStationList":true,"includeStationSeeds":true,)"
	          R"("returnGenreStations":true,"includeShuffleInsteadOfQuickMix":true})");
	// Local time plus the offset gives the service clock again: now + (1700000000 - now). A body
	// without a time would leave 0 here and fail.
	EXPECT_NEAR(static_cast<double>(syncTime), 1700000000.0, 5);
}

// The first four bytes of the decoded sync time are skipped and the digits that follow are read up
// to the first other character. With nothing after the fourth byte the old offset stays; a
// non-digit there reads as clock 0, which makes the offset minus the local time.
TEST_F(PandoraAPITest, SyncTimeSetsTheOffset)
{
	const int64_t kKept = 4242;
	struct Case
	{
		const char* name;
		// Where a hex escape is followed by digits, the literal is split: unsplit, \x04 would
		// swallow the digits of the time as part of the escape.
		std::string clear;
		bool changes;
		int64_t serviceClock;
	} cases[] = {
	    {"ten digits then letters",
	     "\x01\x02\x03\x04"
	     "1700000123xyz",
	     true, 1700000123},
	    {"fifth byte not a digit", "abcdZ123", true, 0},
	    {"exactly four bytes", "abcd", false, 0},
	    {"shorter", "ab", false, 0},
	    {"missing", "", false, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fService->SetReply("auth.partnerLogin", fService->PartnerReply(c.clear));
		// Set anew for each case, because the case before may have changed it and "unchanged" is
		// judged against this value.
		fApi.timeOffset = kKept;
		// The sign-in succeeds in all five cases; a sync time that cannot be used is not an error.
		ASSERT_TRUE(fApi.DoPartnerLogin());
		if (c.changes)
			EXPECT_NEAR(fApi.timeOffset, c.serviceClock - Now(), 5);
		else
			EXPECT_EQ(fApi.timeOffset, kKept);
	}
	// Later requests carry the local time plus that offset.
	fApi.timeOffset = -3600 * 5;
	EXPECT_NEAR(static_cast<double>(fApi.ServiceTime()), Now() - 3600 * 5, 5);
	// The sum is about -1000. Converted to the unsigned result it would wrap to a huge number, so
	// it has to stop at 0.
	fApi.timeOffset = -Now() - 1000; // before the epoch
	EXPECT_EQ(fApi.ServiceTime(), 0u);
	// Found by fuzzing: a sync time of more digits than any clock saturates, and adding the
	// local time to it must not overflow.
	fService->SetReply("auth.partnerLogin",
	                   fService->PartnerReply("\x01\x02\x03\x04" + std::string(25, '9')));
	ASSERT_TRUE(fApi.DoPartnerLogin());
	EXPECT_EQ(fApi.ServiceTime(), uint64_t(INT64_MAX));
	// The opposite end: the smallest offset plus the local time is still far below zero and gives
	// 0.
	fApi.timeOffset = INT64_MIN;
	EXPECT_EQ(fApi.ServiceTime(), 0u);
}

// A failure at either of the two steps must call back once with the right text and leave an
// earlier session untouched. Partner failures are always wrapped as "Partner login failed
// (cause)", while a message from the user step is passed on as it came; without one the text is
// "Login failed (cause)".
TEST_F(PandoraAPITest, LoginFailures)
{
	struct Case
	{
		const char* name;
		std::string partnerReply;
		std::string userReply;
		std::string expected;
		// Also tells which step fails: 1 means the partner reply is the bad one, 2 means the
		// partner step gets a good reply and the user step fails.
		size_t requests;
	} cases[] = {
	    {"partner refused, its message the cause", R"({"stat":"fail","message":"no partner"})", "",
	     "Partner login failed (no partner)", 1},
	    {"partner reply empty", "", "", "Partner login failed (empty reply)", 1},
	    {"partner reply not the service's", "<html>Bad gateway</html>", "",
	     "Partner login failed (malformed reply)", 1},
	    {"user refused with a message, escapes kept", "",
	     R"({"stat":"fail","message":"Wrong \"password\"","code":1002})", R"(Wrong \"password\")",
	     2},
	    {"user refused without a message", "", R"({"stat":"fail"})", "Login failed (refused)", 2},
	    {"user reply empty", "", "", "Login failed (empty reply)", 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// A signed-in session stays signed in with its user values.
		fApi.loggedIn = true;
		fApi.userId = "old-user";
		fApi.userAuthToken = "old-token";
		// The choice goes by the request count and not by an empty partnerReply, because an empty
		// partner reply is itself one of the cases.
		fService->SetReply("auth.partnerLogin",
		                   c.requests == 1 ? c.partnerReply : fService->PartnerReply("abcd1"));
		// Replies stay set between cases, so this is replaced even when the partner step fails
		// first.
		fService->SetReply("auth.userLogin", c.userReply);
		fService->ClearRequests();
		int calls = 0;
		fApi.Login("me@example.com", "pw", [&](bool ok, const std::string& error) {
			calls++;
			EXPECT_FALSE(ok);
			EXPECT_EQ(error, c.expected);
		});
		EXPECT_EQ(calls, 1);
		EXPECT_EQ(fService->Requests().size(), c.requests);
		// These hold at both steps: the new values may replace the old ones only after the whole
		// sign-in has succeeded.
		EXPECT_TRUE(fApi.loggedIn);
		EXPECT_EQ(fApi.userId, "old-user");
		EXPECT_EQ(fApi.userAuthToken, "old-token");
	}
}

// A partner reply with a token but no id is accepted; the id is then sent as an empty URL
// parameter.
TEST_F(PandoraAPITest, PartnerReplyWithoutIdStillSignsIn)
{
	fService->SetReply("auth.partnerLogin",
	                   fService->PartnerReply("abcd1", ",\"partnerAuthToken\":\"PAT\""));
	bool ok = false;
	fApi.Login("me@example.com", "pw", [&](bool success, const std::string&) { ok = success; });
	EXPECT_TRUE(ok);
	auto requests = fService->Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[1].path, "/services/json/?method=auth.userLogin&partner_id=&auth_token=PAT");
}

TEST_F(PandoraAPITest, LogoutClearsTheSessionAndLaterCallsSendNothing)
{
	SignIn();
	// The offset and the credentials path are not part of the session, so they are noted here to
	// show that Logout leaves them alone.
	int64_t offset = fApi.timeOffset;
	std::string path = fApi.credentialsPath;
	fApi.Logout();
	EXPECT_FALSE(fApi.loggedIn);
	EXPECT_EQ(fApi.partnerId, "");
	EXPECT_EQ(fApi.partnerAuthToken, "");
	EXPECT_EQ(fApi.userId, "");
	EXPECT_EQ(fApi.userAuthToken, "");
	EXPECT_EQ(fApi.timeOffset, offset);
	EXPECT_EQ(fApi.credentialsPath, path);

	int calls = 0;
	// Shared by the five calls that need a session, whose callbacks differ in the data they carry
	// besides success and error.
	auto refused = [&](bool ok, const std::string& error) {
		calls++;
		EXPECT_FALSE(ok);
		EXPECT_EQ(error, "Not logged in");
	};
	fApi.GetStations([&](bool ok, const std::vector<PandoraStation>& list, const std::string& e) {
		EXPECT_TRUE(list.empty());
		refused(ok, e);
	});
	fApi.GetPlaylist("ST",
	                 [&](bool ok, const std::vector<PandoraTrack>& list, const std::string& e) {
		                 EXPECT_TRUE(list.empty());
		                 refused(ok, e);
	                 });
	fApi.TiredOfSong("TT", refused);
	fApi.SearchMusic("x",
	                 [&](bool ok, const std::vector<SearchResult>& list, const std::string& e) {
		                 EXPECT_TRUE(list.empty());
		                 refused(ok, e);
	                 });
	// On refusal the callback still receives a station, with its fields at their defaults.
	fApi.CreateStation("M", [&](bool ok, const PandoraStation& station, const std::string& e) {
		EXPECT_EQ(station.stationId, "");
		EXPECT_FALSE(station.isQuickMix);
		refused(ok, e);
	});
	// One callback for each of the five calls, all of them made without contacting the service.
	EXPECT_EQ(calls, 5);
	EXPECT_TRUE(fService->Requests().empty());

	// Likes are sent whatever the session holds.
	bool liked = false;
	// No reply was set for this method, yet the result is success, so the canned service's answer
	// to methods without a set reply reads as "ok".
	fApi.ThumbsUp("TT", [&](bool ok, const std::string&) { liked = ok; });
	EXPECT_TRUE(liked);
	auto requests = fService->Requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].path,
	          "/services/json/?method=station.addFeedback&partner_id=&user_id=&auth_token=");
}

// Checks the exact body of each call and the session parameters in its URL. The results are
// ignored here; other tests read them.
TEST_F(PandoraAPITest, CallsSendTheirMembersInOrder)
{
	SignIn();
	auto ignoreResult = [](bool, const std::string&) {};
	struct Case
	{
		const char* method;
		std::function<void()> call;
		// The expected body, with the sync time already masked as T.
		std::string body;
	} cases[] = {
	    {"user.getStationList",
	     [&] { fApi.GetStations([](bool, const auto&, const std::string&) {}); },
	     R"({"userAuthToken":"UAT+/=","syncTime":T})"},
	    {"station.getPlaylist",
	     [&] { fApi.GetPlaylist("ST1", [](bool, const auto&, const std::string&) {}); },
	     R"({"stationToken":"ST1","userAuthToken":"UAT+/=","syncTime":T,)"
	     R"("additionalAudioUrl":"HTTP_128_MP3","audioAdPodcastSupport":false})"},
	    {"station.addFeedback", [&] { fApi.ThumbsUp("TT1", ignoreResult); },
	     R"({"trackToken":"TT1","isPositive":true,"userAuthToken":"UAT+/=","syncTime":T})"},
	    {"station.addFeedback", [&] { fApi.ThumbsDown("TT2", ignoreResult); },
	     R"({"trackToken":"TT2","isPositive":false,"userAuthToken":"UAT+/=","syncTime":T})"},
	    {"user.sleepSong", [&] { fApi.TiredOfSong("TT3", ignoreResult); },
	     R"({"trackToken":"TT3","userAuthToken":"UAT+/=","syncTime":T})"},
	    {"music.search",
	     [&] {
		     fApi.SearchMusic(" a \"b\" \\c\x01\t", [](bool, const auto&, const std::string&) {});
	     },
	     R"({"searchText":" a \"b\" \\c\u0001\u0009","userAuthToken":"UAT+/=","syncTime":T})"},
	    {"music.search",
	     [&] { fApi.SearchMusic("Bj\xc3\xb6rk", [](bool, const auto&, const std::string&) {}); },
	     "{\"searchText\":\"Bj\xc3\xb6rk\",\"userAuthToken\":\"UAT+/=\",\"syncTime\":T}"},
	    {"station.createStation",
	     [&] { fApi.CreateStation("M9", [](bool, const auto&, const std::string&) {}); },
	     R"({"musicToken":"M9","userAuthToken":"UAT+/=","syncTime":T})"},
	};
	for (const Case& c : cases) {
		// Traced by body because two methods occur twice and would not tell the cases apart.
		SCOPED_TRACE(c.body);
		fService->ClearRequests();
		c.call();
		auto requests = fService->Requests();
		ASSERT_EQ(requests.size(), 1u);
		// The token's +, / and = stand in the URL without percent encoding.
		EXPECT_EQ(requests[0].path, std::string("/services/json/?method=") + c.method +
		                                "&partner_id=P1&user_id=U7&auth_token=UAT+/=");
		uint64_t syncTime = 0;
		EXPECT_EQ(WithoutSyncTime(requests[0].body, &syncTime), c.body);
		// Requests carry the service's clock, not the local one, so the offset learned at sign-in
		// is added.
		EXPECT_NEAR(static_cast<double>(syncTime), Now() + fApi.timeOffset, 5);
	}
}

// Of five entries four come back: the one without stationId is dropped, while a repeated id is
// kept. A missing token reads as an empty string.
TEST_F(PandoraAPITest, ReadsStations)
{
	SignIn();
	fService->SetReply(
	    "user.getStationList",
	    R"({"stat":"ok","result":{"stations":[)"
	    R"({"stationId":"1","stationToken":"T1","stationName":"Shuffle","isQuickMix":true},)"
	    R"({"stationToken":"T0","stationName":"No id"},)"
	    R"({"stationId":"2","stationToken":"T2","stationName":"Caf\u00e9 \"Jazz\"","isQuickMix":"true"},)"
	    R"({"stationId":"3","stationName":"Plain","isQuickMix":false},)"
	    R"({"stationId":"3","stationToken":"T3","stationName":"Twice"}]}})");
	std::vector<PandoraStation> stations;
	int calls = 0;
	fApi.GetStations([&](bool ok, const std::vector<PandoraStation>& list, const std::string& e) {
		calls++;
		EXPECT_TRUE(ok);
		EXPECT_EQ(e, "");
		stations = list;
	});
	EXPECT_EQ(calls, 1);
	// Stops the test here on a wrong count, since the lines below index the list.
	ASSERT_EQ(stations.size(), 4u);
	EXPECT_EQ(stations[0].stationName, "Shuffle");
	EXPECT_TRUE(stations[0].isQuickMix);
	EXPECT_EQ(stations[1].stationName, R"(Caf\u00e9 \"Jazz\")");
	// The string "true" counts like the bare literal; a missing isQuickMix, as in the last entry,
	// reads as false.
	EXPECT_TRUE(stations[1].isQuickMix);
	EXPECT_EQ(stations[2].stationToken, "");
	EXPECT_FALSE(stations[2].isQuickMix);
	EXPECT_EQ(stations[3].stationToken, "T3");
	EXPECT_FALSE(stations[3].isQuickMix);

	// A success reply without a station list is an empty list and not an error.
	fService->SetReply("user.getStationList", R"({"stat":"ok"})");
	fApi.GetStations([&](bool ok, const std::vector<PandoraStation>& list, const std::string&) {
		EXPECT_TRUE(ok);
		EXPECT_TRUE(list.empty());
	});
}

// Each case puts one item into a playlist reply and compares all fields of the track. Absent texts
// become empty, absent numbers 0, and allowSkip is true unless the item says false, bare or as a
// string.
TEST_F(PandoraAPITest, ReadsPlaylistItems)
{
	SignIn();
	struct Case
	{
		const char* name;
		std::string item;
		// Filled by position: song, artist, album, art URL, audio URL, token, rating, length,
		// skip.
		PandoraTrack expected;
	} cases[] = {
	    {"full item",
	     R"({"songName":"S","artistName":"A","albumName":"B","albumArtUrl":"http://art/1",)"
	     R"("audioUrl":"http://a/low","additionalAudioUrl":"http://a/128","trackToken":"TT",)"
	     R"("songRating":1,"trackLength":245,"allowSkip":true})",
	     {"S", "A", "B", "http://art/1", "http://a/128", "TT", 1, 245, true}},
	    {"empty additional URL keeps audioUrl",
	     R"({"songName":"S","audioUrl":"http://a/low","additionalAudioUrl":""})",
	     {"S", "", "", "", "http://a/low", "", 0, 0, true}},
	    {"no additional URL",
	     R"({"songName":"S","audioUrl":"http://a/low"})",
	     {"S", "", "", "", "http://a/low", "", 0, 0, true}},
	    {"skip not allowed",
	     R"({"songName":"S","allowSkip":false})",
	     {"S", "", "", "", "", "", 0, 0, false}},
	    {"skip as a string",
	     R"({"songName":"S","allowSkip":"false"})",
	     {"S", "", "", "", "", "", 0, 0, false}},
	    {"space before the length",
	     R"({"songName":"S","trackLength": 30})",
	     {"S", "", "", "", "", "", 0, 30, true}},
	    {"line break before the length",
	     "{\"songName\":\"S\",\"trackLength\":\n30}",
	     {"S", "", "", "", "", "", 0, 0, true}},
	    {"lone minus and too large",
	     R"({"songName":"S","trackLength":-,"songRating":9999999999})",
	     {"S", "", "", "", "", "", 0, 0, true}},
	    {"negative rating",
	     R"({"songName":"S","songRating":-1})",
	     {"S", "", "", "", "", "", -1, 0, true}},
	    {"escaped quote kept",
	     R"({"songName":"Say \"Hi\"","trackLength":0})",
	     {R"(Say \"Hi\")", "", "", "", "", "", 0, 0, true}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fService->SetReply("station.getPlaylist",
		                   R"({"stat":"ok","result":{"items":[)" + c.item + "]}}");
		std::vector<PandoraTrack> tracks;
		fApi.GetPlaylist("ST",
		                 [&](bool ok, const std::vector<PandoraTrack>& list, const std::string&) {
			                 EXPECT_TRUE(ok);
			                 tracks = list;
		                 });
		ASSERT_EQ(tracks.size(), 1u);
		const PandoraTrack& t = tracks[0];
		const PandoraTrack& e = c.expected;
		EXPECT_EQ(t.songName, e.songName);
		EXPECT_EQ(t.artistName, e.artistName);
		EXPECT_EQ(t.albumName, e.albumName);
		EXPECT_EQ(t.albumArtUrl, e.albumArtUrl);
		EXPECT_EQ(t.audioUrl, e.audioUrl);
		EXPECT_EQ(t.trackToken, e.trackToken);
		// A number that does not fit gives 0 instead of the largest value, as 9999999999 does,
		// while -1 keeps its sign.
		EXPECT_EQ(t.songRating, e.songRating);
		// A space before the number is skipped but a line break is not, so the first gives 30 and
		// the second 0. A minus without digits is 0 as well.
		EXPECT_EQ(t.trackLength, e.trackLength);
		EXPECT_EQ(t.allowSkip, e.allowSkip);
	}

	// Items without a song are dropped; that is still success.
	fService->SetReply("station.getPlaylist",
	                   R"({"stat":"ok","result":{"items":[{"adToken":"AD","audioUrl":"http://ad"},)"
	                   R"({"songName":"","audioUrl":"http://x"},{"songName":"Kept"}]}})");
	// Three items go in: an advertisement without songName, one with an empty songName, and
	// "Kept".
	std::vector<std::string> names;
	fApi.GetPlaylist("ST", [&](bool ok, const std::vector<PandoraTrack>& list, const std::string&) {
		EXPECT_TRUE(ok);
		for (const PandoraTrack& t : list)
			names.push_back(t.songName);
	});
	EXPECT_EQ(names, std::vector<std::string>{"Kept"});
}

// The reply lists songs before artists, but the results put artists first and keep the reply's
// order within each group. Entries without a musicToken are dropped and genre stations are not
// returned.
TEST_F(PandoraAPITest, ReadsSearchResultsArtistsFirst)
{
	SignIn();
	fService->SetReply(
	    "music.search",
	    R"({"stat":"ok","result":{"songs":[)"
	    R"({"songName":"One","artistName":"X","musicToken":"S1"},)"
	    R"({"songName":"Two","musicToken":"S2"},)"
	    R"({"artistName":"Y","musicToken":"S3"},)"
	    R"({"songName":"Dropped","artistName":"X"}],)"
	    R"("artists":[{"artistName":"X","musicToken":"R1"},{"artistName":"No token"},)"
	    R"({"artistName":"Y","musicToken":"R2"}],"genreStations":[{"musicToken":"G"}]}})");
	std::vector<SearchResult> results;
	fApi.SearchMusic("x", [&](bool ok, const std::vector<SearchResult>& list, const std::string&) {
		EXPECT_TRUE(ok);
		results = list;
	});
	// The bytes e2 80 94 are an em dash in UTF-8. It joins song and artist even when one is
	// missing, which leaves "Two" followed by a dash and a space.
	struct Expected
	{
		const char* name;
		const char* token;
		bool isArtist;
	} expected[] = {
	    {"X", "R1", true},
	    {"Y", "R2", true},
	    {"One \xe2\x80\x94 X", "S1", false},
	    {"Two \xe2\x80\x94 ", "S2", false},
	    {" \xe2\x80\x94 Y", "S3", false},
	};
	// Two artists and three songs remain; the counts must agree before both lists are indexed
	// together.
	ASSERT_EQ(results.size(), std::size(expected));
	for (size_t i = 0; i < results.size(); i++) {
		EXPECT_EQ(results[i].name, expected[i].name);
		EXPECT_EQ(results[i].musicToken, expected[i].token);
		EXPECT_EQ(results[i].isArtist, expected[i].isArtist);
	}
}

// The first stationName in the text is taken even though it lies inside the nested seed object, so
// the order of members in the reply matters.
TEST_F(PandoraAPITest, ReadsTheCreatedStation)
{
	SignIn();
	fService->SetReply("station.createStation",
	                   R"({"stat":"ok","result":{"seed":{"stationName":"Nested first"},)"
	                   R"("stationId":"9","stationName":"Outer"}})");
	PandoraStation station;
	bool ok = false;
	fApi.CreateStation("M", [&](bool success, const PandoraStation& s, const std::string&) {
		ok = success;
		station = s;
	});
	EXPECT_TRUE(ok);
	EXPECT_EQ(station.stationId, "9");
	EXPECT_EQ(station.stationToken, "");
	EXPECT_EQ(station.stationName, "Nested first");
	EXPECT_FALSE(station.isQuickMix);
}

// Runs six calls, one for each service method, through three kinds of failure: refused with a
// message, refused without one, and service stopped.
TEST_F(PandoraAPITest, RefusalsAndNetworkFailures)
{
	SignIn();
	const char* methods[] = {"user.getStationList", "station.getPlaylist", "station.addFeedback",
	                         "user.sleepSong",      "music.search",        "station.createStation"};
	std::vector<std::pair<bool, std::string>> outcomes;
	// Used for all three rounds. It empties the outcomes first, so a count of six means that each
	// call reported once in the latest round.
	auto runAll = [&] {
		outcomes.clear();
		auto record = [&](bool ok, const std::string& e) { outcomes.emplace_back(ok, e); };
		fApi.GetStations([&](bool ok, const auto& list, const std::string& e) {
			EXPECT_TRUE(list.empty());
			record(ok, e);
		});
		fApi.GetPlaylist("ST", [&](bool ok, const auto& list, const std::string& e) {
			EXPECT_TRUE(list.empty());
			record(ok, e);
		});
		// ThumbsUp is left out because it uses the same service method.
		fApi.ThumbsDown("TT", record);
		fApi.TiredOfSong("TT", record);
		fApi.SearchMusic("x", [&](bool ok, const auto& list, const std::string& e) {
			EXPECT_TRUE(list.empty());
			record(ok, e);
		});
		fApi.CreateStation("M", [&](bool ok, const PandoraStation& s, const std::string& e) {
			EXPECT_EQ(s.stationName, "");
			record(ok, e);
		});
	};

	for (const char* method : methods)
		fService->SetReply(method, R"({"stat":"fail","message":"Bad \"token\"","code":1001})");
	runAll();
	ASSERT_EQ(outcomes.size(), std::size(methods));
	for (const auto& [ok, error] : outcomes) {
		EXPECT_FALSE(ok);
		// As with names, the escapes in the service's message are passed on undecoded.
		EXPECT_EQ(error, R"(Bad \"token\")");
	}

	// "ok" anywhere counts as success.
	fService->SetReply("station.addFeedback", R"({"stat":"fail","note":"ok"})");
	bool disliked = false;
	fApi.ThumbsDown("TT", [&](bool ok, const std::string&) { disliked = ok; });
	EXPECT_TRUE(disliked);

	// Without a message the text says why, in a few words.
	for (const char* method : methods)
		fService->SetReply(method, R"({"stat":"fail","code":1001})");
	// Runs after all the replies were replaced, station.addFeedback's included; with the reply
	// holding "ok" still in place, ThumbsDown would have succeeded.
	runAll();
	for (const auto& [ok, error] : outcomes)
		EXPECT_EQ(error, "refused");
	fService->Stop();
	runAll();
	ASSERT_EQ(outcomes.size(), std::size(methods));
	for (const auto& [ok, error] : outcomes) {
		EXPECT_FALSE(ok);
		// With nothing listening the error names the host from the profile, which makes a wrong
		// serviceHost easy to spot.
		EXPECT_EQ(error, "no connection: " + fService->Profile().serviceHost);
	}
}

// Points HOME at a scratch directory, so the profile paths derived from it never touch the user's
// own settings. The directories are created but the profile file is not; tests that need it write
// it.
class PartnerProfileFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char* home = getenv("HOME");
		// Copied at once, because the setenv below may invalidate the pointer from getenv.
		fOldHome = home ? home : "";
		fScratch = std::make_unique<wftest::ScratchDir>("profile-home");
		fHome = fScratch->Path();
		setenv("HOME", fHome.c_str(), 1);
		fPath = fHome + "/config/settings/Wrenfold/partner";
		std::string dir = fHome;
		// mkdir creates one level at a time, so the path grows from the outermost directory
		// inwards.
		for (const char* part : {"/config", "/settings", "/Wrenfold"}) {
			dir += part;
			mkdir(dir.c_str(), 0700);
		}
	}

	void TearDown() override
	{
		unlink(fPath.c_str());
		setenv("HOME", fOldHome.c_str(), 1);
	}

	// The temporary stream closes at the end of the statement, so the text is in the file before
	// the caller goes on. Binary mode keeps the line ends exactly as given.
	void Write(const std::string& text) { std::ofstream(fPath, std::ios::binary) << text; }

	std::unique_ptr<wftest::ScratchDir> fScratch;
	std::string fOldHome, fHome, fPath;
};

// The text mixes CRLF and LF line ends, a comment, an unknown key, a blank line and a last line
// without an end. A line is split at its first "=", so the password is pa=ss.
TEST_F(PartnerProfileFileTest, ReadsTheSettingsFile)
{
	Write("# issued to this client\r\npartnerPassword=pa=ss\r\nrequestKey=RK\nresponseKey=SK\n"
	      "serviceHost=localhost:8443\nunknown=1\n\ndeviceModel=phone");
	PartnerProfile profile;
	std::string error = "unset";
	EXPECT_EQ(profile.DefaultPath(), fPath);
	ASSERT_TRUE(profile.Load(fPath, error));
	EXPECT_EQ(error, "");
	// The file does not set this value, so the profile's default remains.
	EXPECT_EQ(profile.partnerUser, "android");
	EXPECT_EQ(profile.partnerPassword, "pa=ss");
	EXPECT_EQ(profile.deviceModel, "phone");
	EXPECT_EQ(profile.requestKey, "RK");
	EXPECT_EQ(profile.responseKey, "SK");
	EXPECT_EQ(profile.serviceHost, "localhost:8443");
}

// The settings file of the Haiku layout wins; the XDG one is read only in its absence.
TEST_F(PartnerProfileFileTest, TheXdgConfigFileServesWhenTheSettingsFileIsAbsent)
{
	const char* oldConfig = getenv("XDG_CONFIG_HOME");
	// A copy, since changing the variable may invalidate oldConfig, which afterwards serves only
	// for the null check.
	const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";
	const std::string xdgDir = fHome + "/xdg";
	const std::string dotConfig = fHome + "/.config";
	struct Case
	{
		const char* name;
		const char* xdgConfigHome; // null: unset
		bool settingsFile;
		std::string xdgFile; // "": none
		std::string expected;
	} cases[] = {
	    {"neither: the settings file is named", xdgDir.c_str(), false, "", fPath},
	    {"XDG only", xdgDir.c_str(), false, xdgDir + "/wrenfold/partner",
	     xdgDir + "/wrenfold/partner"},
	    {"both: the settings file wins", xdgDir.c_str(), true, xdgDir + "/wrenfold/partner", fPath},
	    {"XDG_CONFIG_HOME unset", nullptr, false, dotConfig + "/wrenfold/partner",
	     dotConfig + "/wrenfold/partner"},
	    {"XDG_CONFIG_HOME relative", "xdg", false, dotConfig + "/wrenfold/partner",
	     dotConfig + "/wrenfold/partner"},
	};
	// Each case starts without any of the files, as one left from the case before would change
	// which path is chosen.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove_all(xdgDir);
		std::filesystem::remove_all(dotConfig);
		unlink(fPath.c_str());
		if (c.xdgConfigHome != nullptr)
			setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		if (c.settingsFile)
			Write("serviceHost=settings\n");
		if (!c.xdgFile.empty()) {
			std::filesystem::create_directories(std::filesystem::path(c.xdgFile).parent_path());
			std::ofstream(c.xdgFile) << "serviceHost=xdg\n";
		}
		// Checks the choice of path alone. With no file at all the settings path is returned, so
		// that messages can name where a file is expected. A relative XDG_CONFIG_HOME is ignored,
		// as the XDG rules ask, and ~/.config is used.
		EXPECT_EQ(PartnerProfile::DefaultPath(), c.expected);
	}
	unlink(fPath.c_str());
	if (oldConfig != nullptr)
		setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
	else
		unsetenv("XDG_CONFIG_HOME");
}

// An API that was given no profile looks for the file itself. Login must then fail with a text
// that names the path and the missing keys; a key with an empty value counts as missing.
TEST_F(PartnerProfileFileTest, MissingValuesFailTheSignInWithoutTraffic)
{
	struct Case
	{
		const char* name;
		const char* file; // null: no file
		std::vector<std::string> named;
	} cases[] = {
	    {"no file",
	     nullptr,
	     {fPath, "partnerPassword", "requestKey", "responseKey", "serviceHost"}},
	    {"one key missing",
	     "partnerPassword=p\nrequestKey=r\nserviceHost=localhost:1\n",
	     {fPath, "responseKey"}},
	    {"empty value",
	     "partnerPassword=p\nrequestKey=\nresponseKey=s\nserviceHost=h\n",
	     {fPath, "requestKey"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		unlink(fPath.c_str());
		if (c.file != nullptr)
			Write(c.file);
		// New for each case, so no profile or session carries over from the one before.
		PandoraAPI api;
		int calls = 0;
		api.Login("me@example.com", "pw", [&](bool ok, const std::string& error) {
			calls++;
			EXPECT_FALSE(ok);
			for (const std::string& part : c.named)
				EXPECT_NE(error.find(part), std::string::npos) << error;
			// The password in these files is p, so "=p" would show up if the message quoted the
			// line.
			EXPECT_EQ(error.find("=p"), std::string::npos); // no value is repeated
		});
		EXPECT_EQ(calls, 1);
		EXPECT_FALSE(api.DoPartnerLogin());
		// Feedback is not held back by the signed-in check, so it has to fail on the missing
		// profile with a reason of its own.
		api.ThumbsUp("T", [&](bool ok, const std::string& error) {
			EXPECT_FALSE(ok);
			EXPECT_FALSE(error.empty());
		});
	}
}

} // namespace
