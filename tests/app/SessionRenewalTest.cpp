// The service ends the session while the program plays: the program signs in again behind
// the listener's back, says so in the status line, and the music goes on.
#include "AppTestSupport.h"

#include "DevService.h"
#include "TestDevService.h"

namespace {

constexpr int32 kNightOwls = 1;
const char* const kRenewed = " (session renewed)";

bool EndsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() &&
	       text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(AppTest, AnEndedSessionIsRenewedAndTheMusicGoesOn)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Midnight Switchback  —  The Night Owls"; }))
	    << Status();

	// The refill asked for while the second track plays meets the ended session.
	fService->ExpireSessions();
	fService->ClearRequests();
	ASSERT_TRUE(WaitFor([&] { return EndsWith(Status(), kRenewed); })) << Status();
	EXPECT_EQ(Status(), std::string("▶  Paper Lanterns  —  The Night Owls") + kRenewed);
	EXPECT_EQ(wftest::Answers(*fService, "auth.userLogin"), std::vector<bool>{true});
	EXPECT_EQ(wftest::Answers(*fService, "station.getPlaylist"), (std::vector<bool>{false, true}));
	// The batch it brought plays after the first one.
	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Slow Tide  —  Lowland Brass"; })) << Status();
	ASSERT_TRUE(WaitFor([&] { return Status() == "▶  Midnight Switchback  —  The Night Owls"; }))
	    << Status();

	// A like, then a search, each on a session ended just before.
	fService->ExpireSessions();
	fService->ClearRequests();
	ClickButtonLabelled("▲  Like");
	ASSERT_TRUE(
	    WaitFor([&] { return wftest::Answers(*fService, "station.addFeedback").size() == 2; }));
	EXPECT_EQ(wftest::Answers(*fService, "station.addFeedback"), (std::vector<bool>{false, true}));
	EXPECT_EQ(wftest::Answers(*fService, "auth.userLogin"), std::vector<bool>{true});

	fService->ExpireSessions();
	fService->ClearRequests();
	BWindow* search = SearchStations("lowland");
	ASSERT_NE(search, nullptr);
	EXPECT_TRUE(WaitFor([&] { return ResultRows(search) == 1; }));
	EXPECT_EQ(wftest::Answers(*fService, "music.search"), (std::vector<bool>{false, true}));
	EXPECT_EQ(wftest::Answers(*fService, "auth.userLogin"), std::vector<bool>{true});
}

TEST_F(AppTest, WhenTheRenewalFailsTheCallsFailureShows)
{
	StartService();
	StartProgram();
	SignInAndLoadStations();
	fService->ExpireSessions();
	fService->InjectFault(devservice::Fault::RefuseUserLogin, "auth.userLogin");
	ChooseStation(kNightOwls);
	ASSERT_TRUE(WaitFor([&] { return Status() == "Playlist: Invalid auth token."; })) << Status();
	EXPECT_EQ(wftest::Answers(*fService, "auth.userLogin"), (std::vector<bool>{true, false}));
	EXPECT_EQ(wftest::Answers(*fService, "station.getPlaylist"), std::vector<bool>{false});
}

} // namespace
