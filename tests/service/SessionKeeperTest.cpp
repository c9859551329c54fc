// A session that the service ends is renewed once, behind the gate, and the call repeated;
// against the development service over real TLS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <thread>

#include "DevService.h"
#include "PandoraAPI.h"
#include "SessionKeeper.h"
#include "TestDevService.h"

namespace {

using devservice::Fault;

const char* const kEmail = "demo@wrenfold.test";

// Signs in through the keeper and makes the calls on the API inside SessionKeeper::Call. Requests
// are counted at the service, which shows how often a call was really sent and how often a sign-in
// took place.
class SessionKeeperTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fService.Start());
		setenv("HOME", fService.Scratch().Path().c_str(), 1);
		const std::string path = fService.Scratch().File("partner");
		ASSERT_TRUE(fService->WriteProfile(path));
		PartnerProfile profile;
		std::string error;
		ASSERT_TRUE(profile.Load(path, error)) << error;
		fApi.SetPartnerProfile(profile);
	}

	bool SignIn(const char* password = "demo")
	{
		bool result = false;
		// The ticket fixes this sign-in's place in the order; the result is read as soon as SignIn
		// returns.
		fKeeper.SignIn(fKeeper.TakeTicket(), kEmail, password,
		               [&](bool ok, const std::string&) { result = ok; });
		return result;
	}

	// Needs a live session: at(0) throws if the playlist comes back empty.
	std::string FirstTrackToken()
	{
		std::string token;
		fApi.GetPlaylist("ST3001", [&](bool, const std::vector<PandoraTrack>& tracks,
		                               const std::string&) { token = tracks.at(0).trackToken; });
		return token;
	}

	// One entry for each request of that method since the last ClearRequests, in order: true if
	// the service accepted it, false if it refused.
	std::vector<bool> Answers(const std::string& method)
	{
		return wftest::Answers(*fService, method);
	}

	// Declaration order matters: the keeper is built from the API, and members are destroyed in
	// reverse, so the keeper goes first and the service last.
	wftest::TestDevService fService{"wf-session-test"};
	PandoraAPI fApi;
	SessionKeeper fKeeper{fApi};
};

struct Outcome
{
	bool ok = false;
	std::string error;
};

TEST_F(SessionKeeperTest, AnEndedSessionIsRenewedAndTheCallRepeated)
{
	ASSERT_TRUE(SignIn());
	const std::string track = FirstTrackToken();
	struct Case
	{
		const char* method;
		// May run twice within one Call, so it overwrites the outcome and the last run's answer is
		// what remains.
		std::function<void(Outcome&)> call;
	} cases[] = {
	    {"station.getPlaylist",
	     [&](Outcome& out) {
		     fApi.GetPlaylist("ST3001", [&](bool ok, const std::vector<PandoraTrack>& tracks,
		                                    const std::string& error) {
			     out = {ok && !tracks.empty(), error};
		     });
	     }},
	    {"user.getStationList",
	     [&](Outcome& out) {
		     fApi.GetStations(
		         [&](bool ok, const std::vector<PandoraStation>&, const std::string& error) {
			         out = {ok, error};
		         });
	     }},
	    {"station.addFeedback",
	     [&](Outcome& out) {
		     fApi.ThumbsUp(track, [&](bool ok, const std::string& error) { out = {ok, error}; });
	     }},
	    {"user.sleepSong",
	     [&](Outcome& out) {
		     fApi.TiredOfSong(track, [&](bool ok, const std::string& error) { out = {ok, error}; });
	     }},
	    {"music.search",
	     [&](Outcome& out) {
		     fApi.SearchMusic("owl", [&](bool ok, const std::vector<SearchResult>& hits,
		                                 const std::string& error) {
			     out = {ok && !hits.empty(), error};
		     });
	     }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.method);
		// Expired anew for each case, because the renewal in the case before left a valid session.
		fService->ExpireSessions();
		fService->ClearRequests();
		Outcome outcome;
		// Call returns true when it renewed the session and repeated the call.
		EXPECT_TRUE(fKeeper.Call([&] { c.call(outcome); }));
		EXPECT_TRUE(outcome.ok) << outcome.error;
		// The first attempt is refused, the repeat accepted, with a single user sign-in between
		// them.
		EXPECT_EQ(Answers(c.method), (std::vector<bool>{false, true}));
		EXPECT_EQ(Answers("auth.userLogin"), (std::vector<bool>{true}));

		// The renewed session serves the next call at once.
		fService->ClearRequests();
		EXPECT_FALSE(fKeeper.Call([&] { c.call(outcome); }));
		EXPECT_TRUE(outcome.ok) << outcome.error;
		EXPECT_EQ(Answers("auth.userLogin"), std::vector<bool>{});
	}
}

// If the sign-in is refused too, the call is not repeated and its caller sees the first refusal,
// not the sign-in's error.
TEST_F(SessionKeeperTest, WhenTheRenewalFailsTheRefusalStands)
{
	ASSERT_TRUE(SignIn());
	fService->ExpireSessions();
	// Set after the sign-in above, which has to succeed so that the keeper has credentials to
	// renew with.
	fService->InjectFault(Fault::RefuseUserLogin, "auth.userLogin");
	fService->ClearRequests();
	Outcome outcome;
	EXPECT_FALSE(fKeeper.Call([&] {
		fApi.GetStations(
		    [&](bool ok, const std::vector<PandoraStation>&, const std::string& error) {
			    outcome = {ok, error};
		    });
	}));
	EXPECT_FALSE(outcome.ok);
	EXPECT_EQ(outcome.error, "Invalid auth token.");
	EXPECT_EQ(Answers("user.getStationList"), std::vector<bool>{false});
	EXPECT_EQ(Answers("auth.userLogin"), std::vector<bool>{false});

	// Signed out there are no credentials: feedback, which is sent signed out too, is
	// refused and no sign-in follows.
	fKeeper.SignOut(fKeeper.TakeTicket());
	fService->ClearRequests();
	EXPECT_FALSE(fKeeper.Call([&] {
		fApi.ThumbsDown("TK", [&](bool ok, const std::string& error) { outcome = {ok, error}; });
	}));
	EXPECT_FALSE(outcome.ok);
	EXPECT_EQ(Answers("station.addFeedback"), std::vector<bool>{false});
	EXPECT_EQ(Answers("auth.userLogin"), std::vector<bool>{});
}

// Both calls go out on the ended session before either hears back: one renewal serves both.
TEST_F(SessionKeeperTest, TwoCallsRefusedAtOnceShareOneRenewal)
{
	ASSERT_TRUE(SignIn());
	fService->ExpireSessions();
	fService->ClearRequests();
	std::latch bothSent(2);
	Outcome outcomes[2];
	// A plain array and not std::vector<bool>, whose packed elements two threads could not write
	// without a lock.
	bool renewed[2] = {false, false};
	std::vector<std::thread> threads;
	for (int i = 0; i < 2; i++) {
		threads.emplace_back([&, i] {
			// Counts this thread's runs. The latch works once, so the repeated run must not arrive
			// at it again.
			int runs = 0;
			renewed[i] = fKeeper.Call([&] {
				// Both first runs are inside the gate at once, so no renewal comes between.
				if (runs++ == 0)
					bothSent.arrive_and_wait();
				fApi.GetPlaylist("ST3001", [&](bool ok, const std::vector<PandoraTrack>&,
				                               const std::string& error) {
					outcomes[i] = {ok, error};
				});
			});
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (const Outcome& outcome : outcomes)
		EXPECT_TRUE(outcome.ok) << outcome.error;
	// Exactly one of the two reports a renewal; the other finds the session already renewed and
	// just repeats its call.
	EXPECT_NE(renewed[0], renewed[1]);
	EXPECT_EQ(Answers("auth.userLogin"), std::vector<bool>{true});
	// Both refusals come before both repeats, which shows that the two calls were really out on
	// the ended session together.
	EXPECT_EQ(Answers("station.getPlaylist"), (std::vector<bool>{false, false, true, true}));
}

} // namespace
