/*
 * Drives the JSON interface over TLS, from certificate and partner login through user login to
 * stations, playlists, feedback and search. The base fixture writes requests by hand: partner
 * login goes in clear, while later bodies are enciphered with the profile's request key. SignIn
 * stores the ids and tokens that the target and body builders read, so they have to be set before
 * those builders are used. The derived fixture signs in during set-up. Tests then bend one part of
 * a good request and expect stat "fail", or inject a fault and look at the reply's shape.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <thread>

#include "Blowfish.h"
#include "DevService.h"
#include "TestClient.h"
#include "TestDevService.h"

namespace {

using devservice::Blowfish;
using devservice::CertKind;
using devservice::DevService;
using devservice::Fault;
using devservice::Options;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// A signed-in conversation with the service, written out by hand so that each test can
// bend one part of a request.
class ServiceTest : public testing::Test
{
protected:
	// Starts with default options; a test that needs others calls StartWith again in its body. A
	// fatal failure in here makes gtest skip the test body.
	void SetUp() override { StartWith(Options()); }

	void StartWith(Options options) { ASSERT_TRUE(fService.Start(options)); }

	const Options& Profile() const { return fService->Profile(); }
	uint16_t Port() const { return fService->HttpsPort(); }
	std::string Ca() const { return fService.CaPath(); }
	// The time the service believes it is. Sync times are built from this, so they stay acceptable
	// when a test shifts the service's clock.
	int64_t Clock() const { return int64_t(time(nullptr)) + Profile().clockOffset; }

	// With exceptions turned off, text that is not JSON yields a discarded value, so the trouble
	// shows where a test first looks into the reply.
	static Json Parse(const std::string& text) { return Json::parse(text, nullptr, false); }

	std::string PartnerBody() const
	{
		// ordered_json writes members in the order they are added, and that order matters: the
		// same members rearranged are refused.
		Json body;
		body["username"] = Profile().partnerUser;
		body["password"] = Profile().partnerPassword;
		body["deviceModel"] = Profile().deviceModel;
		// A string on purpose of the protocol: the number 5 is refused.
		body["version"] = "5";
		body["includeUrls"] = true;
		return body.dump();
	}

	// Takes the body as text, so that tests can also send broken JSON or an enciphered body. A
	// good one travels in clear.
	Json PartnerLogin(const std::string& body)
	{
		return Parse(
		    devtest::PostJson(Port(), Ca(), "/services/json/?method=auth.partnerLogin", body));
	}

	// The sync time is a parameter so that a test can send one outside the tolerance. The user
	// name and default password are those of an account the service has under default options.
	Json UserBody(const std::string& partnerToken, int64_t syncTime,
	              const std::string& password = "demo") const
	{
		Json body;
		body["loginType"] = "user";
		body["username"] = "demo@wrenfold.test";
		body["password"] = password;
		body["partnerAuthToken"] = partnerToken;
		body["syncTime"] = syncTime;
		// These members are required, not optional hints: a login without returnGenreStations
		// fails.
		for (const char* flag :
		     {"includePandoraOneInfo", "includeSubscriptionExpiration", "includeAdAttributes",
		      "includeStationArtUrl", "returnStationList", "includeStationSeeds",
		      "returnGenreStations", "includeShuffleInsteadOfQuickMix"})
			body[flag] = true;
		return body;
	}

	std::string Encipher(const std::string& text) const
	{
		// The cipher is made from the current profile on each call, so it uses the key of
		// whichever service is running after a restart.
		return Blowfish(Profile().requestKey).EncryptToHex(text);
	}

	// The target comes separately from the body, because the token appears in both and a test may
	// spoil just one of them.
	Json UserLogin(const std::string& target, const Json& body)
	{
		return Parse(devtest::PostJson(Port(), Ca(), target, Encipher(body.dump())));
	}

	// Partner login, then user login; fills the session values.
	void SignIn()
	{
		// The ASSERTs below leave only this function, not the calling test, so after a failure the
		// session values may be empty or half filled.
		const Json partner = PartnerLogin(PartnerBody());
		ASSERT_EQ(partner["stat"], "ok") << partner.dump();
		fPartnerId = partner["result"]["partnerId"];
		fPartnerToken = partner["result"]["partnerAuthToken"];
		// UserTarget reads the two members assigned just above, so they have to be set first. The
		// partner token goes into both the path and the body.
		const Json user = UserLogin(UserTarget(), UserBody(fPartnerToken, Clock()));
		ASSERT_EQ(user["stat"], "ok") << user.dump();
		fUserId = user["result"]["userId"];
		fUserToken = user["result"]["userAuthToken"];
	}

	std::string UserTarget() const
	{
		// The parameters are checked for order and number: swapping these two or adding an empty
		// user_id gets a refusal.
		return "/services/json/?method=auth.userLogin&partner_id=" + fPartnerId +
		       "&auth_token=" + fPartnerToken;
	}

	// For calls after sign-in. Here auth_token is the user's token, no longer the partner's, and
	// user_id has to stand between the other two.
	std::string Target(const std::string& method) const
	{
		return "/services/json/?method=" + method + "&partner_id=" + fPartnerId +
		       "&user_id=" + fUserId + "&auth_token=" + fUserToken;
	}

	Json Call(const std::string& method, const Json& body)
	{
		return Parse(devtest::PostJson(Port(), Ca(), Target(method), Encipher(body.dump())));
	}

	// The whole body of a station list request, and the closing pair of other calls. The token has
	// to equal the one in the path.
	Json TokenAndTime() const
	{
		Json body;
		body["userAuthToken"] = fUserToken;
		body["syncTime"] = Clock();
		return body;
	}

	wftest::TestDevService fService{"wf-devservice-test"};
	// Tests may assign these directly instead of calling SignIn, for instance to switch between
	// two accounts or to mix their values.
	std::string fPartnerId, fPartnerToken, fUserId, fUserToken;
};

TEST_F(ServiceTest, PresentsTheCertificateOfItsKind)
{
	struct Case
	{
		CertKind kind;
		bool verifies;
	};
	const Case cases[] = {{CertKind::Good, true},
	                      {CertKind::SelfSigned, false},
	                      {CertKind::WrongHost, false},
	                      {CertKind::Expired, false}};
	for (const Case& c : cases) {
		// Fresh options for each case, so that the certificate is the only difference between one
		// start and the next.
		Options options;
		options.cert = c.kind;
		StartWith(options);
		const devtest::RawReply reply = devtest::Exchange(
		    Port(), true, Ca(), "GET /media/none HTTP/1.1\r\nHost: localhost\r\n\r\n");
		// The path does not matter, as only the handshake is judged: for the three bad
		// certificates the client has to give up before any HTTP is exchanged.
		EXPECT_EQ(reply.connected, c.verifies) << int(c.kind);
		if (!c.verifies) {
			// Shows that the certificate was the cause, and not a service that could not be
			// reached.
			EXPECT_NE(reply.verifyResult, X509_V_OK);
		}
	}
}

TEST_F(ServiceTest, NoCertificateFaultFailsOneHandshake)
{
	// Without a count the fault is used up by one connection, so the second attempt succeeds with
	// no reset in between.
	fService->InjectFault(Fault::NoCertificate);
	const std::string request = "GET /media/none HTTP/1.1\r\nHost: localhost\r\n\r\n";
	EXPECT_FALSE(devtest::Exchange(Port(), true, Ca(), request).connected);
	EXPECT_TRUE(devtest::Exchange(Port(), true, Ca(), request).connected);
}

TEST_F(ServiceTest, PartnerLoginSendsTheClockEnciphered)
{
	Options options;
	// Far larger than the 60 seconds allowed at the end, so a service that sent its unshifted time
	// would fail.
	options.clockOffset = 5000;
	StartWith(options);
	const Json reply = PartnerLogin(PartnerBody());
	ASSERT_EQ(reply["stat"], "ok") << reply.dump();
	EXPECT_FALSE(reply["result"]["partnerId"].get<std::string>().empty());
	EXPECT_FALSE(reply["result"]["partnerAuthToken"].get<std::string>().empty());
	std::string clear;
	// The response key opens what the service sends; the request key is for the other direction.
	ASSERT_TRUE(Blowfish(Profile().responseKey)
	                .DecryptHex(reply["result"]["syncTime"].get<std::string>(), clear));
	ASSERT_GT(clear.size(), 4u);
	// The time begins after four leading bytes, so a clear text of "abcd1700000000" gives
	// 1700000000.
	const int64_t serviceTime = std::stoll(clear.substr(4));
	// stoll stops quietly at the first character that is not a digit. Writing the number back and
	// comparing proves that nothing follows it, such as leftover padding.
	EXPECT_EQ(clear.substr(4), std::to_string(serviceTime));
	EXPECT_NEAR(double(serviceTime), double(time(nullptr) + 5000), 60);
}

TEST_F(ServiceTest, PartnerLoginRefusals)
{
	Json body = Parse(PartnerBody());
	Json wrongPassword = body;
	wrongPassword["password"] = "not the partner password";
	Json wrongVersion = body;
	// Right value, wrong type: a number where the service expects the string "5".
	wrongVersion["version"] = 5;
	Json reordered;
	for (const char* key : {"password", "username", "deviceModel", "version", "includeUrls"})
		reordered[key] = body[key];
	Json extra = body;
	extra["extra"] = 1;
	// Each body has one flaw: a wrong value, a wrong type, a changed order, a member too many,
	// encipherment where clear text is due, and JSON that breaks off.
	const std::string cases[] = {wrongPassword.dump(),
	                             wrongVersion.dump(),
	                             reordered.dump(),
	                             extra.dump(),
	                             Blowfish(Profile().requestKey).EncryptToHex(body.dump()),
	                             "{"};
	for (const std::string& c : cases) {
		const Json reply = PartnerLogin(c);
		EXPECT_EQ(reply["stat"], "fail") << c;
		// A refusal is still well-formed JSON, with a text for people and a number for programs.
		EXPECT_TRUE(reply["message"].is_string());
		EXPECT_TRUE(reply["code"].is_number());
	}
	// The body is good here, so only the surplus path parameter can cause the refusal.
	const Json extraPath = Parse(devtest::PostJson(
	    Port(), Ca(), "/services/json/?method=auth.partnerLogin&partner_id=1", PartnerBody()));
	EXPECT_EQ(extraPath["stat"], "fail");
}

TEST_F(ServiceTest, RefusePartnerLoginFaultCountsDown)
{
	// The count is the number of logins to refuse: two fail, and the third finds the rule spent.
	fService->InjectFault(Fault::RefusePartnerLogin, "auth.partnerLogin", 2);
	EXPECT_EQ(PartnerLogin(PartnerBody())["stat"], "fail");
	EXPECT_EQ(PartnerLogin(PartnerBody())["stat"], "fail");
	EXPECT_EQ(PartnerLogin(PartnerBody())["stat"], "ok");
}

TEST_F(ServiceTest, UserLoginChecksTokensOrderAndClock)
{
	// Stops after partner login, since user login is what the cases put to the test.
	const Json partner = PartnerLogin(PartnerBody());
	fPartnerId = partner["result"]["partnerId"];
	fPartnerToken = partner["result"]["partnerAuthToken"];
	const int64_t now = Clock();
	const int64_t tolerance = Profile().syncTolerance;

	struct Case
	{
		const char* what;
		std::string target;
		std::string body; // clear; enciphered unless `raw`
		bool raw = false;
	};
	Json reordered = UserBody(fPartnerToken, now);
	// Erasing and adding again moves the member to the end, because ordered_json appends new keys.
	// Assigning alone would leave it in place.
	reordered.erase("loginType");
	reordered["loginType"] = "user";
	Json missing = UserBody(fPartnerToken, now);
	missing.erase("returnGenreStations");
	Json hugeTime = UserBody(fPartnerToken, now);
	// One more than the largest int64_t. Converted carelessly it would turn negative, so it has to
	// be refused as it stands.
	hugeTime["syncTime"] = uint64_t(1) << 63;
	Json negativeTime = UserBody(fPartnerToken, now);
	negativeTime["syncTime"] = -now;
	Json stringTime = UserBody(fPartnerToken, now);
	stringTime["syncTime"] = std::to_string(now);
	// The extra character makes the path's token differ from the one in the body, which stays
	// valid.
	const std::string wrongPartnerPath =
	    "/services/json/?method=auth.userLogin&partner_id=" + fPartnerId +
	    "&auth_token=" + fPartnerToken + "x";
	const std::string withUserId =
	    "/services/json/?method=auth.userLogin&partner_id=" + fPartnerId +
	    "&user_id=&auth_token=" + fPartnerToken;
	const std::string swapped =
	    "/services/json/?method=auth.userLogin&auth_token=" + fPartnerToken +
	    "&partner_id=" + fPartnerId;
	// The sync times miss the tolerance by a further 60 seconds. The one ahead comes nearer to the
	// service's clock as the run goes on, and the margin keeps it out of range on a slow machine.
	const Case cases[] = {
	    {"sync time behind", UserTarget(), UserBody(fPartnerToken, now - tolerance - 60).dump()},
	    {"sync time ahead", UserTarget(), UserBody(fPartnerToken, now + tolerance + 60).dump()},
	    {"sync time as a string", UserTarget(), stringTime.dump()},
	    {"sync time of 2^63", UserTarget(), hugeTime.dump()},
	    {"negative sync time", UserTarget(), negativeTime.dump()},
	    {"wrong token in the path", wrongPartnerPath, UserBody(fPartnerToken, now).dump()},
	    {"wrong token in the body", UserTarget(), UserBody(fPartnerToken + "x", now).dump()},
	    {"a user_id in the path", withUserId, UserBody(fPartnerToken, now).dump()},
	    {"path parameters swapped", swapped, UserBody(fPartnerToken, now).dump()},
	    {"members out of order", UserTarget(), reordered.dump()},
	    {"a member missing", UserTarget(), missing.dump()},
	    {"wrong password", UserTarget(), UserBody(fPartnerToken, now, "wrong").dump()},
	    {"clear body", UserTarget(), UserBody(fPartnerToken, now).dump(), true},
	};
	for (const Case& c : cases) {
		// Bodies are enciphered even when their content is bad, so that the service gets as far as
		// reading them. Only the last case goes out in clear.
		const std::string body = c.raw ? c.body : Encipher(c.body);
		const Json reply = Parse(devtest::PostJson(Port(), Ca(), c.target, body));
		EXPECT_EQ(reply["stat"], "fail") << c.what << ": " << reply.dump();
	}
	// Five seconds inside the limit, and time passing only brings it closer to the service's
	// clock. It also shows that the refusals above did not use up the partner token.
	const Json good = UserLogin(UserTarget(), UserBody(fPartnerToken, now + tolerance - 5));
	EXPECT_EQ(good["stat"], "ok") << good.dump();
}

TEST_F(ServiceTest, UserLoginFollowsTheShiftedClock)
{
	Options options;
	// Three hours behind, so the plain local time sent first is 10800 seconds ahead of the service
	// and falls outside its tolerance.
	options.clockOffset = -3 * 3600;
	StartWith(options);
	const Json partner = PartnerLogin(PartnerBody());
	fPartnerId = partner["result"]["partnerId"];
	fPartnerToken = partner["result"]["partnerAuthToken"];
	EXPECT_EQ(UserLogin(UserTarget(), UserBody(fPartnerToken, time(nullptr)))["stat"], "fail");
	EXPECT_EQ(UserLogin(UserTarget(), UserBody(fPartnerToken, Clock()))["stat"], "ok");
}

TEST_F(ServiceTest, RefuseUserLoginFaultCarriesItsMessage)
{
	// No method is named, yet the partner login below passes: this kind of fault waits for a user
	// login. The quotes test the escaping of the message.
	fService->InjectFault(Fault::RefuseUserLogin, "", 1, "Sorry \"you\"");
	const Json partner = PartnerLogin(PartnerBody());
	ASSERT_EQ(partner["stat"], "ok");
	fPartnerId = partner["result"]["partnerId"];
	fPartnerToken = partner["result"]["partnerAuthToken"];
	// Keeps the reply as text, since parsing would undo the escapes this test is about.
	const std::string raw = devtest::PostJson(Port(), Ca(), UserTarget(),
	                                          Encipher(UserBody(fPartnerToken, Clock()).dump()));
	EXPECT_NE(raw.find("\"message\":\"Sorry \\\"you\\\"\""), std::string::npos) << raw;
	// The count of one is used up, so the same login now works.
	EXPECT_EQ(UserLogin(UserTarget(), UserBody(fPartnerToken, Clock()))["stat"], "ok");
}

TEST_F(ServiceTest, LogsEachRequestDeciphered)
{
	SignIn();
	const std::vector<devservice::LoggedRequest> log = fService->Requests();
	// SignIn makes exactly two requests, and refused ones would be logged as well.
	ASSERT_EQ(log.size(), 2u);
	EXPECT_EQ(log[0].method, "auth.partnerLogin");
	EXPECT_EQ(log[0].body, PartnerBody());
	EXPECT_TRUE(log[0].accepted);
	EXPECT_EQ(log[1].method, "auth.userLogin");
	// The logged path includes the query, so it equals the target as it was sent.
	EXPECT_EQ(log[1].path, UserTarget());
	EXPECT_EQ(log[1].partnerId, fPartnerId);
	// At this stage the path still carries the partner token; the user token is only issued by the
	// reply.
	EXPECT_EQ(log[1].authToken, fPartnerToken);
	EXPECT_TRUE(log[1].userId.empty());
	// The body went out enciphered, so parsing it from the log shows that the log holds clear
	// text.
	EXPECT_EQ(Parse(log[1].body)["username"], "demo@wrenfold.test");
	EXPECT_TRUE(log[1].accepted);

	// An empty object lacks the token and the sync time. The refused call still gets an entry,
	// with accepted false.
	EXPECT_EQ(Call("user.getStationList", Json::object())["stat"], "fail");
	EXPECT_FALSE(fService->Requests().back().accepted);
	fService->ClearRequests();
	EXPECT_TRUE(fService->Requests().empty());
}

TEST_F(ServiceTest, ReplyFaultsShapeTheJsonReply)
{
	fService->InjectFault(Fault::Chunked, "auth.partnerLogin");
	// PartnerBody holds no time or token, so separate calls give the same text and the length
	// fits. The request is sent raw because the test has to see how the reply is framed.
	const std::string request = "POST /services/json/?method=auth.partnerLogin HTTP/1.1\r\n"
	                            "Host: localhost\r\nContent-Length: " +
	                            std::to_string(PartnerBody().size()) + "\r\n\r\n" + PartnerBody();
	const devtest::RawReply chunked = devtest::Exchange(Port(), true, Ca(), request);
	EXPECT_NE(chunked.Head().find("Transfer-Encoding: chunked"), std::string::npos);
	EXPECT_NE(chunked.Body().find(";wrenfold=chunk\r\n"), std::string::npos);
	std::string decoded;
	ASSERT_TRUE(devtest::Unchunk(chunked.Body(), decoded)) << chunked.Body();
	EXPECT_EQ(Parse(decoded)["stat"], "ok");

	// Named without a method, the fault takes the next request, whatever reply that would get.
	fService->InjectFault(Fault::CutOff);
	const devtest::RawReply cut = devtest::Exchange(Port(), true, Ca(), request);
	EXPECT_FALSE(cut.cleanEnd);
	// 16 is the length of "Content-Length: ", so the text starts at the number; stoul stops at the
	// end of the line.
	const size_t length = std::stoul(cut.Head().substr(cut.Head().find("Content-Length: ") + 16));
	EXPECT_LT(cut.Body().size(), length);

	// Both rules are spent by now, so the very same request gets an ordinary reply.
	const devtest::RawReply normal = devtest::Exchange(Port(), true, Ca(), request);
	EXPECT_TRUE(normal.cleanEnd);
	EXPECT_EQ(Parse(normal.Body())["stat"], "ok");
}

TEST_F(ServiceTest, StalledReplyEndsWhenTheServiceStops)
{
	fService->InjectFault(Fault::Stall);
	devtest::RawReply stalled;
	// The thread writes to stalled by reference, so the test may only read it after the join.
	std::thread client([&] {
		stalled = devtest::Exchange(
		    Port(), true, Ca(),
		    "POST /services/json/?method=auth.partnerLogin HTTP/1.1\r\nContent-Length: " +
		        std::to_string(PartnerBody().size()) + "\r\n\r\n" + PartnerBody());
	});
	// The request is logged before the reply goes out; then the service holds it.
	while (fService->Requests().empty())
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// Stop has to come before the join: the client is waiting for a reply the service holds back,
	// and joining first would never return.
	fService->Stop();
	client.join();
	EXPECT_EQ(stalled.Status(), 200);
	EXPECT_TRUE(stalled.Body().empty());
}

TEST_F(ServiceTest, JsonInterfaceIsNotServedInClear)
{
	// The body is the one that succeeds over TLS, so the plain listener is the reason for the
	// refusal. No CA is given, as there is no certificate to check.
	const devtest::RawReply reply = devtest::Exchange(
	    fService->HttpPort(), false, "",
	    "POST /services/json/?method=auth.partnerLogin HTTP/1.1\r\nContent-Length: " +
	        std::to_string(PartnerBody().size()) + "\r\n\r\n" + PartnerBody());
	EXPECT_EQ(Parse(reply.Body())["stat"], "fail");
}

TEST_F(ServiceTest, RefusesMalformedRequests)
{
	struct Case
	{
		const char* request;
		int status;
	};
	// In turn: no request line, a length that is not a number, a length over the limit, and a
	// chunked request body. The third sends no body at all, so the service has to refuse on the
	// header alone instead of waiting for the bytes.
	const Case cases[] = {
	    {"NOT A REQUEST\r\n\r\n", 400},
	    {"POST /services/json/ HTTP/1.1\r\nContent-Length: ten\r\n\r\n", 400},
	    {"POST /services/json/ HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", 413},
	    {"POST /services/json/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
	};
	for (const Case& c : cases) {
		const devtest::RawReply reply = devtest::Exchange(Port(), true, Ca(), c.request);
		EXPECT_EQ(reply.Status(), c.status) << c.request;
	}
}

TEST_F(ServiceTest, WritesAPrivateProfile)
{
	const std::string path = fService.Scratch().File("partner");
	{
		// An older file with wider permissions stands in the way first. Opening it for writing
		// would keep its mode, so the test shows that the old text goes and the mode is narrowed.
		// The block closes the stream, which puts the text on disk before WriteProfile runs.
		std::ofstream old(path);
		old << "stale\n";
	}
	chmod(path.c_str(), 0644);
	ASSERT_TRUE(fService->WriteProfile(path));
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	// The mask strips the file type bits and leaves the permissions: read and write for the owner
	// only.
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	std::ifstream file(path);
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// Compares the whole file, so the names, their order and the final newline are all fixed.
	EXPECT_EQ(text, "partnerUser=android\npartnerPassword=" + Profile().partnerPassword +
	                    "\ndeviceModel=android-generic\nrequestKey=" + Profile().requestKey +
	                    "\nresponseKey=" + Profile().responseKey +
	                    "\nserviceHost=" + fService->Host() + "\n");
	EXPECT_EQ(Profile().partnerPassword.size(), 32u);
	EXPECT_EQ(Profile().requestKey.size(), 11u);
	EXPECT_EQ(Profile().responseKey.size(), 11u);
}

} // namespace

// The calls after sign-in, against the catalogue.
class CatalogueTest : public ServiceTest
{
protected:
	void SetUp() override
	{
		// The base has to go first, since signing in needs a running service. Tests that restart
		// the service sign in again themselves.
		ServiceTest::SetUp();
		SignIn();
	}

	Json Stations()
	{
		const Json reply = Call("user.getStationList", TokenAndTime());
		// EXPECT and not ASSERT, because gtest's ASSERT macros only compile in functions that
		// return void.
		EXPECT_EQ(reply["stat"], "ok") << reply.dump();
		return reply["result"]["stations"];
	}

	// The members are in the order the service accepts. additionalAudioUrl names a format the
	// songs should also be offered in; an empty string asks for none.
	Json PlaylistBody(const std::string& stationToken) const
	{
		Json body;
		body["stationToken"] = stationToken;
		body["userAuthToken"] = fUserToken;
		body["syncTime"] = Clock();
		body["additionalAudioUrl"] = "HTTP_128_MP3";
		body["audioAdPodcastSupport"] = false;
		return body;
	}

	// Puts the given members before the token and the time. Body({{"searchText", "owl"}}) gives
	// searchText, userAuthToken, syncTime, in that order.
	Json Body(std::initializer_list<std::pair<const char*, Json>> leading) const
	{
		Json body;
		for (const auto& [key, value] : leading)
			body[key] = value;
		body["userAuthToken"] = fUserToken;
		body["syncTime"] = Clock();
		return body;
	}
};

TEST_F(CatalogueTest, StationListCarriesTheOddNames)
{
	const Json stations = Stations();
	ASSERT_GE(stations.size(), 4u);
	// The quick mix comes first, so tests that want another station take index 1.
	EXPECT_TRUE(stations[0]["isQuickMix"].get<bool>());
	bool quoted = false, utf8 = false;
	for (const Json& station : stations) {
		// Id and token differ, so a client that sends one in place of the other is found out.
		EXPECT_NE(station["stationId"], station["stationToken"]);
		const std::string name = station["stationName"];
		quoted = quoted || name.find('"') != std::string::npos;
		// The two bytes are an e with an acute accent in UTF-8.
		utf8 = utf8 || name.find("\xc3\xa9") != std::string::npos;
		// rfind with position 0 can only match at the start, which makes this a prefix test.
		EXPECT_EQ(station["artUrl"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
	}
	EXPECT_TRUE(quoted);
	EXPECT_TRUE(utf8);
	// On the wire the quote is escaped, the accents are raw UTF-8.
	const std::string raw = devtest::PostJson(Port(), Ca(), Target("user.getStationList"),
	                                          Encipher(TokenAndTime().dump()));
	// Looks for a backslash before each quote, which a parsed reply no longer shows.
	EXPECT_NE(raw.find("\\\"Quoted\\\""), std::string::npos);
	EXPECT_NE(raw.find("\xc3\xa9t\xc3\xa9"), std::string::npos);
}

TEST_F(CatalogueTest, PlaylistItemsPointAtTheService)
{
	const Json stations = Stations();
	// Gathered over all the stations, as one song somewhere in the catalogue is enough for each.
	bool sawNoSkip = false, sawNoLength = false;
	for (const Json& station : stations) {
		const Json reply = Call("station.getPlaylist", PlaylistBody(station["stationToken"]));
		ASSERT_EQ(reply["stat"], "ok") << reply.dump();
		const Json& items = reply["result"]["items"];
		size_t songs = 0, ads = 0;
		for (const Json& item : items) {
			// An entry without a songName is an ad and has none of the members checked below.
			if (!item.contains("songName")) {
				ads++;
				continue;
			}
			songs++;
			for (const char* key : {"songName", "artistName", "albumName", "albumArtUrl",
			                        "audioUrl", "additionalAudioUrl", "trackToken"})
				EXPECT_TRUE(item[key].is_string() && !item[key].get<std::string>().empty()) << key;
			EXPECT_EQ(item["additionalAudioUrl"].get<std::string>().rfind(
			              "https://localhost:" + std::to_string(Port()) + "/media/track/", 0),
			          0u);
			EXPECT_EQ(item["audioUrl"].get<std::string>().rfind(
			              "http://127.0.0.1:" + std::to_string(fService->HttpPort()), 0),
			          0u);
			sawNoSkip = sawNoSkip || !item["allowSkip"].get<bool>();
			sawNoLength = sawNoLength || item["trackLength"] == 0;
		}
		// Each playlist has four entries: three songs and one ad.
		EXPECT_EQ(songs, 3u);
		EXPECT_EQ(ads, 1u);
	}
	EXPECT_TRUE(sawNoSkip);
	EXPECT_TRUE(sawNoLength);

	// Without the extra format asked for, items carry the default URL only.
	Json plain = PlaylistBody(stations[1]["stationToken"]);
	// Assigning to a key that exists keeps its place, so the order still passes and only the value
	// changes.
	plain["additionalAudioUrl"] = "";
	const Json reply = Call("station.getPlaylist", plain);
	for (const Json& item : reply["result"]["items"])
		EXPECT_FALSE(item.contains("additionalAudioUrl"));
}

TEST_F(CatalogueTest, PlaylistFaultsBreakTheTracksEmptyOrHoldTheReply)
{
	const std::string token = Stations()[1]["stationToken"];
	// One rule spoils all the songs of the next playlist, not just one of them.
	fService->InjectFault(devservice::Fault::BrokenTracks, "station.getPlaylist");
	const Json broken = Call("station.getPlaylist", PlaylistBody(token));
	ASSERT_EQ(broken["stat"], "ok") << broken.dump();
	// Each song's URLs, over both listeners, lead to a failed download of its own kind.
	std::vector<std::string> kinds;
	for (const Json& item : broken["result"]["items"]) {
		if (!item.contains("songName"))
			continue;
		for (const char* key : {"audioUrl", "additionalAudioUrl"}) {
			const std::string url = item[key];
			const bool tls = url.rfind("https:", 0) == 0;
			// The search for the path starts behind the two slashes, or it would find those of the
			// scheme.
			const size_t path = url.find('/', url.find("//") + 2);
			const devtest::RawReply reply =
			    devtest::Exchange(tls ? Port() : fService->HttpPort(), tls, Ca(),
			                      "GET " + url.substr(path) + " HTTP/1.1\r\nHost: x\r\n\r\n");
			// A 404, a reply without its blank line, or a body short of its length.
			const size_t length = reply.Head().find("Content-Length: ");
			// True if the header promises more bytes than arrived. A reply without Content-Length
			// does not count as short.
			const bool shortBody =
			    length != std::string::npos &&
			    std::stoul(reply.Head().substr(length + 16)) > reply.Body().size();
			EXPECT_TRUE(reply.Status() == 404 ||
			            reply.bytes.find("\r\n\r\n") == std::string::npos || shortBody)
			    << url;
			// "/fault/" has seven characters, so the search from path + 7 finds the slash behind
			// the fault's name: "/fault/cut-off/media/..." is cut to "/fault/cut-off". If no slash
			// follows, the count is larger than the rest and substr takes all of it. Only audioUrl
			// is recorded, which gives one kind per song.
			if (std::string(key) == "audioUrl")
				kinds.push_back(url.substr(path, url.find('/', path + 7) - path));
		}
	}
	// The order counts: each of the three songs fails in its own way, always in this sequence.
	EXPECT_EQ(kinds, (std::vector<std::string>{"/fault/cut-off", "/fault/no-blank-line",
	                                           "/fault/not-found"}));
	// The fault was for one playlist; the next one plays.
	const Json fine = Call("station.getPlaylist", PlaylistBody(token));
	EXPECT_EQ(fine["result"]["items"][0]["audioUrl"].get<std::string>().find("/fault/"),
	          std::string::npos);

	// An empty playlist is a success without a song.
	fService->InjectFault(devservice::Fault::EmptyPlaylist, "station.getPlaylist");
	const Json empty = Call("station.getPlaylist", PlaylistBody(token));
	EXPECT_EQ(empty["stat"], "ok");
	EXPECT_TRUE(empty["result"]["items"].empty());

	// A slow playlist comes whole, after its delay.
	devservice::FaultRule slow;
	// Filled in as a rule, since the delay is a field of its own.
	slow.fault = devservice::Fault::Slow;
	slow.method = "station.getPlaylist";
	slow.delayMs = 300;
	fService->InjectFault(slow);
	const auto start = std::chrono::steady_clock::now();
	const Json late = Call("station.getPlaylist", PlaylistBody(token));
	// Only the lower bound is checked, as an upper one could fail on a busy machine. The steady
	// clock is not moved by changes to the system time.
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
	EXPECT_EQ(late["stat"], "ok");
}

TEST_F(CatalogueTest, FeedbackRatesIssuedTracksOnly)
{
	const std::string station = Stations()[1]["stationToken"];
	const Json first = Call("station.getPlaylist", PlaylistBody(station));
	// Ratings need a token handed out in a playlist. The song's name is kept to find the song
	// again in later ones.
	const std::string track = first["result"]["items"][0]["trackToken"];
	const std::string song = first["result"]["items"][0]["songName"];

	struct Case
	{
		const char* method;
		Json body;
		bool ok;
	};
	// A track may be rated again, so a like and then a dislike both succeed. "TKnone" was never
	// issued, and "true" as a string is the wrong type.
	const Case cases[] = {
	    {"station.addFeedback", Body({{"trackToken", track}, {"isPositive", true}}), true},
	    {"station.addFeedback", Body({{"trackToken", track}, {"isPositive", false}}), true},
	    {"station.addFeedback", Body({{"trackToken", "TKnone"}, {"isPositive", true}}), false},
	    {"station.addFeedback", Body({{"trackToken", track}, {"isPositive", "true"}}), false},
	    {"user.sleepSong", Body({{"trackToken", track}}), true},
	    {"user.sleepSong", Body({{"trackToken", "TKnone"}}), false},
	};
	for (const Case& c : cases) {
		const Json reply = Call(c.method, c.body);
		EXPECT_EQ(reply["stat"], c.ok ? "ok" : "fail") << c.method << " " << c.body.dump();
	}

	// A like shows in later playlists as the song's rating.
	ASSERT_EQ(
	    Call("station.addFeedback", Body({{"trackToken", track}, {"isPositive", true}}))["stat"],
	    "ok");
	// The like just sent replaces the dislike from the table. The next playlist need not hold the
	// song, so up to three are fetched.
	bool rated = false;
	for (int round = 0; round < 3 && !rated; round++) {
		const Json playlist = Call("station.getPlaylist", PlaylistBody(station));
		for (const Json& item : playlist["result"]["items"]) {
			// value() gives ads an empty name; operator[] on a const item needs the key to exist.
			if (item.value("songName", "") == song)
				rated = item["songRating"] == 1;
		}
	}
	EXPECT_TRUE(rated);
}

TEST_F(CatalogueTest, SearchAndCreateStation)
{
	// "Night" finds "Midnight", so the search ignores case and matches inside words.
	const Json search = Call("music.search", Body({{"searchText", "Night"}}));
	ASSERT_EQ(search["stat"], "ok") << search.dump();
	const Json& artists = search["result"]["artists"];
	const Json& songs = search["result"]["songs"];
	ASSERT_EQ(artists.size(), 1u);
	EXPECT_EQ(artists[0]["artistName"], "The Night Owls");
	ASSERT_EQ(songs.size(), 1u);
	EXPECT_EQ(songs[0]["songName"], "Midnight Switchback");

	// The quotes have to survive JSON escaping and enciphering on the way to the search.
	const Json quoted = Call("music.search", Body({{"searchText", "say \"hello\""}}));
	EXPECT_EQ(quoted["result"]["songs"].size(), 1u) << quoted.dump();
	// An empty text finds nothing, where a plain substring search would match everything.
	const Json none = Call("music.search", Body({{"searchText", ""}}));
	EXPECT_TRUE(none["result"]["artists"].empty());
	EXPECT_TRUE(none["result"]["songs"].empty());

	const size_t before = Stations().size();
	const Json created =
	    Call("station.createStation", Body({{"musicToken", songs[0]["musicToken"]}}));
	ASSERT_EQ(created["stat"], "ok") << created.dump();
	EXPECT_EQ(created["result"]["stationName"], "Midnight Switchback Radio");
	const Json after = Stations();
	ASSERT_EQ(after.size(), before + 1);
	// A new station joins the end of the list, under the token the creation returned.
	EXPECT_EQ(after.back()["stationToken"], created["result"]["stationToken"]);
	const Json playlist =
	    Call("station.getPlaylist", PlaylistBody(created["result"]["stationToken"]));
	// A station made from a song opens with that song.
	EXPECT_EQ(playlist["result"]["items"][0]["songName"], "Midnight Switchback");

	// Well-formed calls with tokens the service does not know.
	EXPECT_EQ(Call("station.createStation", Body({{"musicToken", "R0"}}))["stat"], "fail");
	EXPECT_EQ(Call("station.getPlaylist", PlaylistBody("ST0"))["stat"], "fail");
}

TEST_F(CatalogueTest, EveryCallChecksSessionMembersAndClock)
{
	const std::string station = Stations()[1]["stationToken"];
	const std::pair<const char*, Json> calls[] = {
	    {"user.getStationList", TokenAndTime()},
	    {"station.getPlaylist", PlaylistBody(station)},
	    {"music.search", Body({{"searchText", "owl"}})},
	    {"station.createStation", Body({{"musicToken", "R1001"}})},
	};
	for (const auto& [method, body] : calls) {
		SCOPED_TRACE(method);
		// The good request goes first: it shows that each refusal below comes from the one change
		// made and not from the base body.
		EXPECT_EQ(Call(method, body)["stat"], "ok");

		Json otherToken = body;
		// The path keeps the right token, so the two no longer agree.
		otherToken["userAuthToken"] = fUserToken + "0";
		Json staleClock = body;
		staleClock["syncTime"] = Clock() - Profile().syncTolerance - 60;
		Json reordered;
		// Puts the time first and keeps the other members in their order, so the content is the
		// same and only the position is wrong.
		reordered["syncTime"] = body["syncTime"];
		for (const auto& item : body.items()) {
			if (item.key() != "syncTime")
				reordered[item.key()] = item.value();
		}
		Json extra = body;
		extra["extra"] = true;
		for (const Json& bad : {otherToken, staleClock, reordered, extra})
			EXPECT_EQ(Call(method, bad)["stat"], "fail") << bad.dump();

		const std::string enciphered = Encipher(body.dump());
		// The body stays good and the path is spoilt: a wrong token, another user's id, no user
		// id, and the first two ids swapped.
		const std::string targets[] = {
		    "/services/json/?method=" + std::string(method) + "&partner_id=" + fPartnerId +
		        "&user_id=" + fUserId + "&auth_token=x",
		    "/services/json/?method=" + std::string(method) + "&partner_id=" + fPartnerId +
		        "&user_id=1&auth_token=" + fUserToken,
		    "/services/json/?method=" + std::string(method) + "&partner_id=" + fPartnerId +
		        "&auth_token=" + fUserToken,
		    "/services/json/?method=" + std::string(method) + "&user_id=" + fUserId +
		        "&partner_id=" + fPartnerId + "&auth_token=" + fUserToken,
		};
		for (const std::string& target : targets) {
			EXPECT_EQ(Parse(devtest::PostJson(Port(), Ca(), target, enciphered))["stat"], "fail")
			    << target;
		}
	}
	// The session and body are good, so only the unknown method name can be refused.
	EXPECT_EQ(Call("user.unknownMethod", TokenAndTime())["stat"], "fail");
}

TEST_F(CatalogueTest, AccountsKeepTheirOwnStations)
{
	Options options;
	// Given accounts to log in with, in place of the default demo user.
	options.accounts = {{"a@wrenfold.test", "pa"}, {"b@wrenfold.test", "pb"}};
	StartWith(options);
	const Json partner = PartnerLogin(PartnerBody());
	fPartnerId = partner["result"]["partnerId"];
	fPartnerToken = partner["result"]["partnerAuthToken"];
	Json loginA = UserBody(fPartnerToken, Clock(), "pa");
	// Overwrites the demo name in place, so the members keep the order the service demands.
	loginA["username"] = "a@wrenfold.test";
	Json loginB = UserBody(fPartnerToken, Clock(), "pb");
	loginB["username"] = "b@wrenfold.test";
	// Both users sign in with one partner token, so it is not bound to a single session.
	const Json a = UserLogin(UserTarget(), loginA);
	const Json b = UserLogin(UserTarget(), loginB);
	ASSERT_EQ(a["stat"], "ok");
	ASSERT_EQ(b["stat"], "ok");
	EXPECT_NE(a["result"]["userId"], b["result"]["userId"]);

	// From here the helpers act for A, as they take the session from these two members.
	fUserId = a["result"]["userId"];
	fUserToken = a["result"]["userAuthToken"];
	// Counted before A adds a station, to serve as the starting number for B below.
	const size_t stations = Stations().size();
	ASSERT_EQ(Call("station.createStation", Body({{"musicToken", "R1002"}}))["stat"], "ok");
	const std::string trackOfA =
	    Call("station.getPlaylist", PlaylistBody("ST3001"))["result"]["items"][0]["trackToken"];

	fUserId = b["result"]["userId"];
	fUserToken = b["result"]["userAuthToken"];
	// B still has the count A began with, so the station A created is not shared.
	EXPECT_EQ(Stations().size(), stations);
	// The track token is real but was issued to A, so it is as good as unknown for B.
	EXPECT_EQ(Call("user.sleepSong", Body({{"trackToken", trackOfA}}))["stat"], "fail");
	// A's token with B's user id is refused too.
	fUserToken = a["result"]["userAuthToken"];
	EXPECT_EQ(Call("user.getStationList", TokenAndTime())["stat"], "fail");
}

// Sessions end as the real service ends them: on request, or after the token's lifetime.
// Either way the calls are refused with code 1001 and a new sign-in gets a working token.
TEST_F(CatalogueTest, ExpiredSessionsAreRefusedUntilTheNextSignIn)
{
	// Code 1001 tells an expired session from other refusals. The lambda reads the token when it
	// runs, so it uses the new one after each SignIn.
	auto refusedAsExpired = [&] {
		const Json reply = Call("user.getStationList", TokenAndTime());
		return reply["stat"] == "fail" && reply["code"] == 1001;
	};
	ASSERT_FALSE(refusedAsExpired());
	// The fixture keeps the old token, so the next call presents one that has just ended.
	fService->ExpireSessions();
	EXPECT_TRUE(refusedAsExpired());
	SignIn();
	EXPECT_FALSE(refusedAsExpired());

	Options options;
	options.tokenLifetime = 0.5;
	StartWith(options);
	SignIn();
	EXPECT_FALSE(refusedAsExpired());
	// Taken after the login, when the token has already aged a little; the lower bound of 400 ms
	// below allows for that against the lifetime of 500 ms.
	const auto start = std::chrono::steady_clock::now();
	// Gives up after ten seconds, so a token that never expires fails the test instead of hanging
	// it. The polling also shows that calls do not prolong a token: one renewed every 100 ms would
	// not run out.
	while (!refusedAsExpired() && std::chrono::steady_clock::now() - start < 10s)
		std::this_thread::sleep_for(100ms);
	EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
	EXPECT_TRUE(refusedAsExpired());
	SignIn();
	EXPECT_FALSE(refusedAsExpired());
}
