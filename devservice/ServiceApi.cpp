/*
 * Plays the server side of a JSON music service: logins, station lists, playlists, ratings, search
 * and new stations. A client first gets a partner token, trades it for a user token, and then
 * sends that token with its further calls. Handle records the request in the log, deciphers the
 * body where needed, checks path, session, body and clock, and passes a Call to the method's
 * handler. Accounts, tokens and stations live in memory under one lock, which Handle holds while
 * the handlers run. Playlists hand out media paths and track tokens, and the tokens come back in
 * feedback and sleep calls.
 */
#include "ServiceApi.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include "Blowfish.h"
#include "Catalogue.h"
#include "Hex.h"

namespace devservice {

using Json = nlohmann::ordered_json;

namespace {

// Error codes as the service numbers them.
enum Code
{
	// Also stands for requests that get no further than their form: a wrong HTTP method, a body
	// that cannot be deciphered, or one that is not a JSON object.
	kInternal = 0,
	kMissingMethod = 2,
	kTypeMismatch = 8,
	kParameterMissing = 9,
	kValueInvalid = 10,
	kVersionNotSupported = 11,
	kBadSyncTime = 13,
	kUnknownMethod = 14,
	kInvalidAuthToken = 1001,
	kInvalidLogin = 1002,
	kNoSuchStation = 1006,
};

enum class Kind
{
	String,
	Bool,
	Number
};

struct Member
{
	const char* name;
	Kind kind;
};

std::string Dump(const Json& json)
{
	// Compact output. Invalid UTF-8 is replaced instead of making dump throw, which matters
	// because error messages repeat names sent by the client.
	return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string JoinNames(const std::vector<std::string>& names)
{
	std::string joined;
	for (const std::string& name : names)
		joined += (joined.empty() ? "" : ",") + name;
	return joined;
}

// Worded to complete the sentence "The member x must be ..." in ParseBody.
const char* KindName(Kind kind)
{
	switch (kind) {
	case Kind::String:
		return "a string";
	case Kind::Bool:
		return "true or false";
	case Kind::Number:
		return "an unsigned integer";
	}
	return "";
}

bool HasKind(const Json& value, Kind kind)
{
	switch (kind) {
	case Kind::String:
		return value.is_string();
	case Kind::Bool:
		return value.is_boolean();
	case Kind::Number:
		// Negative and fractional numbers are refused, so a later get<uint64_t>() reads a value
		// that really is unsigned.
		return value.is_number_unsigned();
	}
	return false;
}

// Changes ASCII letters and leaves other bytes alone, so UTF-8 text stays intact whatever the
// locale.
std::string Lower(std::string_view text)
{
	std::string lower(text);
	for (char& c : lower) {
		if (c >= 'A' && c <= 'Z')
			c = c - 'A' + 'a';
	}
	return lower;
}

} // namespace

// The state of one request on its way through the checks. It refers to the caller's request and
// log, so it must not outlive Handle. Handle fills it by position, so a change in the order of the
// fields has to be made there too.
struct ServiceApi::Call
{
	const HttpRequest& request;
	LoggedRequest& log;
	HttpRequest::Parameters parameters;
	Json body;
	// CheckPath and ParseBody leave the reason for a refusal in these two fields and return false;
	// the caller then passes them to Fail.
	int failCode = 0;
	std::string failMessage;
	Fault fault = Fault::None;

	// Gives the first value of that name. An absent parameter and an empty one look the same here;
	// CheckPath tells whether the name was sent.
	std::string Parameter(const char* name) const
	{
		for (const auto& [key, value] : parameters) {
			if (key == name)
				return value;
		}
		return std::string();
	}

	std::string Fail(int code, std::string message)
	{
		// The log entry and the reply are settled together, so returning through Fail or Ok keeps
		// `accepted` in step with what the client is told.
		log.accepted = false;
		Json reply;
		reply["stat"] = "fail";
		reply["message"] = std::move(message);
		reply["code"] = code;
		return Dump(reply);
	}

	std::string Ok(Json result)
	{
		log.accepted = true;
		Json reply;
		reply["stat"] = "ok";
		reply["result"] = std::move(result);
		return Dump(reply);
	}

	// The query must carry exactly these parameters, in this order.
	bool CheckPath(std::initializer_list<const char*> names)
	{
		std::vector<std::string> expected(names.begin(), names.end()), got;
		for (const auto& parameter : parameters)
			got.push_back(parameter.first);
		// Comparing whole lists catches missing, extra, repeated and swapped names at once. Values
		// are not looked at: "partner_id=" passes here and is refused by the later comparison with
		// the real id.
		if (got == expected)
			return true;
		failCode = kParameterMissing;
		failMessage = "Expected the path parameters " + JoinNames(expected) +
		              " in this order, got " + JoinNames(got) + ".";
		return false;
	}

	// `text` must be one JSON object with exactly these members, in this order.
	bool ParseBody(const std::string& text, std::initializer_list<Member> members)
	{
		// With exceptions switched off, malformed text gives a discarded value, which the next
		// test turns into an ordinary refusal.
		body = Json::parse(text, nullptr, false);
		if (body.is_discarded() || !body.is_object()) {
			failCode = kInternal;
			failMessage = "The request body is not a JSON object.";
			return false;
		}
		std::vector<std::string> expected, got;
		for (const Member& member : members)
			expected.push_back(member.name);
		// The order can be checked because ordered_json keeps members as they were sent; the
		// default nlohmann::json would sort them by name.
		for (const auto& item : body.items())
			got.push_back(item.key());
		if (got != expected) {
			failCode = kParameterMissing;
			failMessage = "Expected the members " + JoinNames(expected) + " in this order, got " +
			              JoinNames(got) + ".";
			return false;
		}
		// Runs after the names have matched, so body[member.name] finds an existing member and
		// does not insert a null.
		for (const Member& member : members) {
			if (!HasKind(body[member.name], member.kind)) {
				failCode = kTypeMismatch;
				failMessage = std::string("The member ") + member.name + " must be " +
				              KindName(member.kind) + ".";
				return false;
			}
		}
		return true;
	}

	// Valid after ParseBody has accepted a list that names this member as a string; the const
	// operator[] must not be used with a missing key.
	std::string String(const char* name) const { return body[name].get<std::string>(); }
};

ServiceApi::ServiceApi(const Options& profile, MediaUrls urls)
    : fProfile(profile), fUrls(std::move(urls)), fPartnerId("42")
{
	for (size_t i = 0; i < profile.accounts.size(); i++) {
		Account account;
		account.username = profile.accounts[i].username;
		account.password = profile.accounts[i].password;
		// User ids follow the order of the profile: the first account is "710000", the second
		// "710001".
		account.userId = std::to_string(710000 + i);
		// Every account gets its own copy of the catalogue's stations, so playlist positions and
		// added stations are not shared between users.
		for (size_t s = 0; s < kCatalogueStationCount; s++) {
			const CatalogueStation& seed = kCatalogueStations[s];
			Station station;
			station.id = seed.id;
			station.token = "ST" + std::string(seed.id);
			station.name = seed.name;
			station.isQuickMix = seed.isQuickMix;
			station.songs.assign(seed.songs, seed.songs + seed.songCount);
			account.stations.push_back(std::move(station));
		}
		fAccounts.push_back(std::move(account));
	}
}

// The method name counts only as the first parameter: "?partner_id=42&method=x" gives an empty
// name, which Handle reports as a missing method.
std::string ServiceApi::MethodOf(const HttpRequest& request)
{
	const HttpRequest::Parameters parameters = request.Query();
	if (parameters.empty() || parameters.front().first != "method")
		return std::string();
	return parameters.front().second;
}

int64_t ServiceApi::ServiceClock() const
{
	return int64_t(time(nullptr)) + fProfile.clockOffset;
}

void ServiceApi::ExpireSessions()
{
	std::lock_guard lock(fLock);
	// Partner tokens, stations, ratings and track tokens stay. A client whose next call is refused
	// can therefore log its user in again with the partner token it has, and go on with its old
	// track tokens.
	fUserTokens.clear();
}

// Has to match the names that MediaLibrary::_Serve reads: track 3 is "/media/track/3-22k.mp3" in
// low quality and "/media/track/3.mp3" otherwise.
std::string ServiceApi::TrackPath(size_t track, bool lowQuality)
{
	return "/media/track/" + std::to_string(track) + (lowQuality ? "-22k.mp3" : ".mp3");
}

std::string ServiceApi::ArtPath(size_t album)
{
	return "/media/art/" + std::to_string(album) + ".jpg";
}

std::string ServiceApi::_Url(bool https, const std::string& path) const
{
	return (https ? fUrls.httpsBase : fUrls.httpBase) + path;
}

bool ServiceApi::_InTolerance(uint64_t syncTime) const
{
	// Compared in unsigned arithmetic: a client may send any 64-bit value.
	const uint64_t clock = uint64_t(std::max<int64_t>(0, ServiceClock()));
	// Subtracts the smaller from the larger, as an unsigned difference would wrap below zero. With
	// a clock of 1000 and a tolerance of 30, 970 and 1030 pass and 969 fails. A negative tolerance
	// counts as 0 and asks for an exact match.
	const uint64_t difference = syncTime > clock ? syncTime - clock : clock - syncTime;
	return difference <= uint64_t(std::max<int64_t>(0, fProfile.syncTolerance));
}

std::string ServiceApi::_NewToken()
{
	unsigned char bytes[12];
	RAND_bytes(bytes, sizeof(bytes));
	std::string token;
	AppendHex(token, bytes, sizeof(bytes));
	return token;
}

std::string ServiceApi::Handle(const HttpRequest& request, Fault fault,
                               const std::string& faultMessage, LoggedRequest& log)
{
	// The log is filled before the first check, so refused requests are recorded with their path,
	// method and ids too.
	Call call{request, log, request.Query(), Json(), 0, std::string(), fault};
	log.path = request.Target();
	log.method = MethodOf(request);
	log.partnerId = call.Parameter("partner_id");
	log.userId = call.Parameter("user_id");
	log.authToken = call.Parameter("auth_token");
	log.accepted = false;

	if (request.Method() != "POST")
		return call.Fail(kInternal, "The JSON interface takes POST requests only.");
	if (log.method.empty())
		return call.Fail(kMissingMethod, "The path names no method.");

	if (log.method == "auth.partnerLogin") {
		// This login comes in clear text, so its body is logged as received; for the other methods
		// DecryptHex puts the deciphered text into the log.
		log.body = request.body;
		if (fault == Fault::RefusePartnerLogin)
			return call.Fail(kInvalidLogin, "Invalid partner login.");
		return _PartnerLogin(call);
	}

	// Every other method's body is enciphered.
	Blowfish cipher(fProfile.requestKey);
	if (!cipher.DecryptHex(request.body, log.body))
		return call.Fail(kInternal, "The request body is not enciphered hex.");
	if (log.method == "auth.userLogin") {
		if (fault == Fault::RefuseUserLogin)
			return call.Fail(kInvalidLogin, faultMessage);
		// Leaves before Handle takes the lock below, because _UserLogin takes it itself.
		return _UserLogin(call);
	}

	std::string (ServiceApi::*handler)(Call&, size_t) = nullptr;
	// An initializer_list refers to its array without owning it, and the assignments below copy
	// that reference alone. The lists are static so that their arrays still exist when ParseBody
	// reads them.
	std::initializer_list<Member> members;
	static const std::initializer_list<Member> kTokenAndTime = {{"userAuthToken", Kind::String},
	                                                            {"syncTime", Kind::Number}};
	static const std::initializer_list<Member> kPlaylist = {{"stationToken", Kind::String},
	                                                        {"userAuthToken", Kind::String},
	                                                        {"syncTime", Kind::Number},
	                                                        {"additionalAudioUrl", Kind::String},
	                                                        {"audioAdPodcastSupport", Kind::Bool}};
	static const std::initializer_list<Member> kFeedback = {{"trackToken", Kind::String},
	                                                        {"isPositive", Kind::Bool},
	                                                        {"userAuthToken", Kind::String},
	                                                        {"syncTime", Kind::Number}};
	static const std::initializer_list<Member> kSleep = {
	    {"trackToken", Kind::String}, {"userAuthToken", Kind::String}, {"syncTime", Kind::Number}};
	static const std::initializer_list<Member> kSearch = {
	    {"searchText", Kind::String}, {"userAuthToken", Kind::String}, {"syncTime", Kind::Number}};
	static const std::initializer_list<Member> kCreate = {
	    {"musicToken", Kind::String}, {"userAuthToken", Kind::String}, {"syncTime", Kind::Number}};
	if (log.method == "user.getStationList") {
		handler = &ServiceApi::_StationList;
		members = kTokenAndTime;
	} else if (log.method == "station.getPlaylist") {
		handler = &ServiceApi::_Playlist;
		members = kPlaylist;
	} else if (log.method == "station.addFeedback") {
		handler = &ServiceApi::_Feedback;
		members = kFeedback;
	} else if (log.method == "user.sleepSong") {
		handler = &ServiceApi::_SleepSong;
		members = kSleep;
	} else if (log.method == "music.search") {
		handler = &ServiceApi::_Search;
		members = kSearch;
	} else if (log.method == "station.createStation") {
		handler = &ServiceApi::_CreateStation;
		members = kCreate;
	} else {
		return call.Fail(kUnknownMethod, "Unknown method " + log.method + ".");
	}

	if (!call.CheckPath({"method", "partner_id", "user_id", "auth_token"}))
		return call.Fail(call.failCode, call.failMessage);
	// Held until the handler has returned. The handlers read and change accounts and tokens
	// without locking, and rely on being called from here.
	std::lock_guard lock(fLock);
	if (log.partnerId != fPartnerId)
		return call.Fail(kInvalidAuthToken, "Invalid partner id.");
	auto session = fUserTokens.find(log.authToken);
	// A lifetime of 0 or less switches expiry off. Age is counted from the login, not from the
	// last use, and on the steady clock, so the wall clock and the profile's clock offset do not
	// affect it. An expired token is dropped when it is next used and then gets the same answer as
	// an unknown one.
	if (session != fUserTokens.end() && fProfile.tokenLifetime > 0 &&
	    std::chrono::steady_clock::now() - session->second.issued >
	        std::chrono::duration<double>(fProfile.tokenLifetime)) {
		fUserTokens.erase(session);
		session = fUserTokens.end();
	}
	if (session == fUserTokens.end())
		return call.Fail(kInvalidAuthToken, "Invalid auth token.");
	const size_t account = session->second.account;
	// The session decides which account is meant; the user id in the path merely has to agree with
	// it.
	if (log.userId != fAccounts[account].userId)
		return call.Fail(kInvalidAuthToken, "Invalid user id.");
	// Comes after the session check, so a client with an expired token is told to log in again
	// even if its body is wrong as well.
	if (!call.ParseBody(log.body, members))
		return call.Fail(call.failCode, call.failMessage);
	// The token travels twice, in the path and in the enciphered body, and the two must be equal.
	if (call.String("userAuthToken") != log.authToken)
		return call.Fail(kInvalidAuthToken, "The body's userAuthToken is not the path's.");
	if (!_InTolerance(call.body["syncTime"].get<uint64_t>()))
		return call.Fail(kBadSyncTime, "The sync time is off the service clock.");
	return (this->*handler)(call, account);
}

std::string ServiceApi::_PartnerLogin(Call& call)
{
	if (!call.CheckPath({"method"}))
		return call.Fail(call.failCode, call.failMessage);
	if (!call.ParseBody(call.request.body, {{"username", Kind::String},
	                                        {"password", Kind::String},
	                                        {"deviceModel", Kind::String},
	                                        {"version", Kind::String},
	                                        {"includeUrls", Kind::Bool}}))
		return call.Fail(call.failCode, call.failMessage);
	// The version is sent as a string, so the number 5 would already have failed the type check
	// above.
	if (call.String("version") != "5")
		return call.Fail(kVersionNotSupported, "Only version 5 is spoken here.");
	if (call.String("username") != fProfile.partnerUser ||
	    call.String("password") != fProfile.partnerPassword)
		return call.Fail(kInvalidLogin, "Invalid partner login.");
	if (call.String("deviceModel") != fProfile.deviceModel)
		return call.Fail(kInvalidLogin, "Invalid device model.");

	// 4 bytes of noise, then the clock in decimal; the client skips the noise.
	std::string clear(4, '\0');
	RAND_bytes((unsigned char*)clear.data(), 4);
	// For a clock of 1700000000 the clear text is 14 bytes long: 4 of noise and 10 digits.
	clear += std::to_string(ServiceClock());
	const std::string token = _NewToken();
	{
		// The lock covers just the insertion; the rest of this method works on the profile and
		// local values.
		std::lock_guard lock(fLock);
		fPartnerTokens.insert(token);
	}
	Json result;
	// Enciphered with the response key, while request bodies are read with the request key. A
	// client needs this time to send a syncTime that _InTolerance accepts.
	result["syncTime"] = Blowfish(fProfile.responseKey).EncryptToHex(clear);
	result["partnerId"] = fPartnerId;
	result["partnerAuthToken"] = token;
	result["stationSkipLimit"] = 6;
	result["stationSkipUnit"] = "hour";
	return call.Ok(std::move(result));
}

std::string ServiceApi::_UserLogin(Call& call)
{
	if (!call.CheckPath({"method", "partner_id", "auth_token"}))
		return call.Fail(call.failCode, call.failMessage);
	std::lock_guard lock(fLock);
	if (call.log.partnerId != fPartnerId)
		return call.Fail(kInvalidAuthToken, "Invalid partner id.");
	// The token must come from an earlier partner login. It is not used up, so several user logins
	// can follow one partner login.
	if (fPartnerTokens.count(call.log.authToken) == 0)
		return call.Fail(kInvalidAuthToken, "Invalid partner auth token.");
	if (!call.ParseBody(call.log.body, {{"loginType", Kind::String},
	                                    {"username", Kind::String},
	                                    {"password", Kind::String},
	                                    {"partnerAuthToken", Kind::String},
	                                    {"syncTime", Kind::Number},
	                                    {"includePandoraOneInfo", Kind::Bool},
	                                    {"includeSubscriptionExpiration", Kind::Bool},
	                                    {"includeAdAttributes", Kind::Bool},
	                                    {"includeStationArtUrl", Kind::Bool},
	                                    {"returnStationList", Kind::Bool},
	                                    {"includeStationSeeds", Kind::Bool},
	                                    {"returnGenreStations", Kind::Bool},
	                                    {"includeShuffleInsteadOfQuickMix", Kind::Bool}}))
		return call.Fail(call.failCode, call.failMessage);
	if (call.String("loginType") != "user")
		return call.Fail(kValueInvalid, "The loginType must be user.");
	if (call.String("partnerAuthToken") != call.log.authToken)
		return call.Fail(kInvalidAuthToken, "The body's partnerAuthToken is not the path's.");
	if (!_InTolerance(call.body["syncTime"].get<uint64_t>()))
		return call.Fail(kBadSyncTime, "The sync time is off the service clock.");
	const std::string username = call.String("username");
	const std::string password = call.String("password");
	for (size_t i = 0; i < fAccounts.size(); i++) {
		if (fAccounts[i].username != username || fAccounts[i].password != password)
			continue;
		const std::string token = _NewToken();
		// Adds a session and leaves earlier ones of the same account in place, so two clients can
		// be logged in as one user.
		fUserTokens[token] = Session{i, std::chrono::steady_clock::now()};
		Json result;
		result["userId"] = fAccounts[i].userId;
		result["userAuthToken"] = token;
		result["username"] = username;
		result["canListen"] = true;
		result["hasAudioAds"] = false;
		return call.Ok(std::move(result));
	}
	// An unknown user and a wrong password get the same answer.
	return call.Fail(kInvalidLogin, "Invalid username or password.");
}

std::string ServiceApi::_StationList(Call& call, size_t account)
{
	Json stations = Json::array();
	const std::vector<Station>& list = fAccounts[account].stations;
	for (const Station& station : list) {
		Json item;
		item["stationId"] = station.id;
		item["stationToken"] = station.token;
		item["stationName"] = station.name;
		item["isQuickMix"] = station.isQuickMix;
		item["allowDelete"] = !station.isQuickMix;
		// The mix names the account's other stations, gathered from the list as it stands at this
		// call.
		if (station.isQuickMix) {
			Json ids = Json::array();
			for (const Station& other : list) {
				if (!other.isQuickMix)
					ids.push_back(other.id);
			}
			item["quickMixStationIds"] = std::move(ids);
		}
		// The picture is the cover of the station's first song, so a station without songs has no
		// artUrl.
		if (!station.songs.empty())
			item["artUrl"] = _Url(false, ArtPath(kCatalogueSongs[station.songs[0]].albumIndex));
		stations.push_back(std::move(item));
	}
	Json result;
	result["stations"] = std::move(stations);
	return call.Ok(std::move(result));
}

std::string ServiceApi::_Playlist(Call& call, size_t account)
{
	const std::string stationToken = call.String("stationToken");
	std::vector<Station>& stations = fAccounts[account].stations;
	auto station = std::find_if(stations.begin(), stations.end(),
	                            [&](const Station& s) { return s.token == stationToken; });
	if (station == stations.end())
		return call.Fail(kNoSuchStation, "Station does not exist.");
	// The extra address is added for exactly this string. It points to the full-quality track over
	// HTTPS, while audioUrl is the low-quality one over plain HTTP.
	const bool extraUrl = call.String("additionalAudioUrl") == "HTTP_128_MP3";
	// At least 1, because 0 is what songs of unknown length report below: 0.4 seconds rounds to 0
	// and is sent as 1.
	const long length = std::max(1L, std::lround(fProfile.trackSeconds));

	Json items = Json::array();
	const size_t songs = call.fault == Fault::EmptyPlaylist ? 0 : 3;
	// The test for an empty station also keeps the modulo below from dividing by zero; such a
	// station gives an empty list and no error.
	for (size_t i = 0; i < songs && !station->songs.empty(); i++) {
		// The cursor stays with the station between calls, so the next playlist goes on where this
		// one ended. With two songs and a cursor at 3, the picks are songs 1, 0 and 1.
		const size_t index = station->songs[station->cursor % station->songs.size()];
		station->cursor++;
		const CatalogueSong& song = kCatalogueSongs[index];
		const std::string token = "TK" + _NewToken();
		// Remembers account and song, so that feedback can be matched to them later. A song that
		// comes round again gets a new token, and the old one keeps working.
		fTrackTokens[token] = Issued{account, index};
		// Looked up with find so that asking for a rating does not create one.
		const auto rating = fAccounts[account].ratings.find(index);
		Json item;
		item["songName"] = song.name;
		item["artistName"] = kCatalogueArtists[song.artist].name;
		item["albumName"] = song.album;
		item["albumArtUrl"] = _Url(false, ArtPath(song.albumIndex));
		item["audioUrl"] = _Url(false, TrackPath(song.track, true));
		if (extraUrl)
			item["additionalAudioUrl"] = _Url(true, TrackPath(song.track, false));
		if (call.fault == Fault::BrokenTracks) {
			// Each way a download can fail, in turn over the playlist. Half a track would
			// still play its first half: the connection that closes early sends no music.
			const std::string path = i == 0   ? "/fault/cut-off" + ArtPath(song.albumIndex)
			                         : i == 1 ? "/fault/no-blank-line"
			                                  : "/fault/not-found";
			// Replaces the address set above. For album 2 the first path is
			// "/fault/cut-off/media/art/2.jpg", which MediaLibrary unwraps to the cover and marks
			// as cut off.
			item["audioUrl"] = _Url(false, path);
			if (extraUrl)
				item["additionalAudioUrl"] = _Url(true, path);
		}
		item["trackToken"] = token;
		item["songRating"] = rating == fAccounts[account].ratings.end() ? 0 : rating->second;
		item["trackLength"] = song.lengthUnknown ? 0 : length;
		item["allowSkip"] = song.allowSkip;
		item["stationId"] = station->id;
		items.push_back(std::move(item));
		// The list becomes song, advertisement, song, song: four items for three songs.
		if (i == 0) {
			// An advertisement slot: it names no song, so players pass over it.
			Json ad;
			ad["adToken"] = "AD" + _NewToken();
			ad["audioUrl"] = _Url(false, TrackPath(0, true));
			items.push_back(std::move(ad));
		}
	}
	Json result;
	result["items"] = std::move(items);
	return call.Ok(std::move(result));
}

std::string ServiceApi::_Feedback(Call& call, size_t account)
{
	const auto issued = fTrackTokens.find(call.String("trackToken"));
	// A token given to another account is refused just like an unknown one.
	if (issued == fTrackTokens.end() || issued->second.account != account)
		return call.Fail(kValueInvalid, "Invalid track token.");
	const bool positive = call.body["isPositive"].get<bool>();
	const size_t index = issued->second.song;
	// A rating is kept by song, not by token, so later playlists of the account show it on
	// whichever station the song appears. Negative feedback removes the entry, and songRating goes
	// back to 0.
	if (positive)
		fAccounts[account].ratings[index] = 1;
	else
		fAccounts[account].ratings.erase(index);
	const CatalogueSong& song = kCatalogueSongs[index];
	Json result;
	result["feedbackId"] = "FB" + _NewToken();
	result["songName"] = song.name;
	result["artistName"] = kCatalogueArtists[song.artist].name;
	result["isPositive"] = positive;
	return call.Ok(std::move(result));
}

std::string ServiceApi::_SleepSong(Call& call, size_t account)
{
	const auto issued = fTrackTokens.find(call.String("trackToken"));
	if (issued == fTrackTokens.end() || issued->second.account != account)
		return call.Fail(kValueInvalid, "Invalid track token.");
	// Checks the token and answers with an empty result object; the station's rotation and the
	// ratings stay as they were.
	return call.Ok(Json::object());
}

std::string ServiceApi::_Search(Call& call, size_t)
{
	const std::string text = Lower(call.String("searchText"));
	Json artists = Json::array(), songs = Json::array();
	// An empty text is found in any name, so without this test it would return the whole
	// catalogue.
	if (!text.empty()) {
		for (size_t i = 0; i < kCatalogueArtistCount; i++) {
			// Matches part of a name in either case: "ANN" finds a "Joanna". Songs are matched by
			// their own name below, so a hit on an artist does not bring in that artist's songs.
			if (Lower(kCatalogueArtists[i].name).find(text) == std::string::npos)
				continue;
			Json hit;
			hit["artistName"] = kCatalogueArtists[i].name;
			hit["musicToken"] = kCatalogueArtists[i].musicToken;
			hit["likelyMatch"] = false;
			hit["score"] = 100;
			artists.push_back(std::move(hit));
		}
		for (size_t i = 0; i < kCatalogueSongCount; i++) {
			if (Lower(kCatalogueSongs[i].name).find(text) == std::string::npos)
				continue;
			Json hit;
			hit["songName"] = kCatalogueSongs[i].name;
			hit["artistName"] = kCatalogueArtists[kCatalogueSongs[i].artist].name;
			hit["musicToken"] = kCatalogueSongs[i].musicToken;
			hit["score"] = 100;
			songs.push_back(std::move(hit));
		}
	}
	Json result;
	result["nearMatchesAvailable"] = false;
	result["explanation"] = "";
	result["artists"] = std::move(artists);
	result["songs"] = std::move(songs);
	return call.Ok(std::move(result));
}

std::string ServiceApi::_CreateStation(Call& call, size_t account)
{
	const std::string token = call.String("musicToken");
	std::string name;
	std::vector<size_t> seedSongs;
	// The name doubles as the sign that the token was found: once it is set, this loop ends and
	// the song loop is skipped. Artists are therefore tried before songs.
	for (size_t i = 0; i < kCatalogueArtistCount && name.empty(); i++) {
		if (kCatalogueArtists[i].musicToken != token)
			continue;
		name = std::string(kCatalogueArtists[i].name) + " Radio";
		for (size_t s = 0; s < kCatalogueSongCount; s++) {
			if (kCatalogueSongs[s].artist == i)
				seedSongs.push_back(s);
		}
	}
	for (size_t i = 0; i < kCatalogueSongCount && name.empty(); i++) {
		if (kCatalogueSongs[i].musicToken != token)
			continue;
		name = std::string(kCatalogueSongs[i].name) + " Radio";
		// The chosen song goes first, followed by the artist's others, so playback and the
		// station's cover start with it.
		seedSongs.push_back(i);
		for (size_t s = 0; s < kCatalogueSongCount; s++) {
			if (s != i && kCatalogueSongs[s].artist == kCatalogueSongs[i].artist)
				seedSongs.push_back(s);
		}
	}
	if (name.empty())
		return call.Fail(kValueInvalid, "Unknown music token.");

	Station station;
	// The counter is shared by the accounts, so creating a station twice from one token gives two
	// stations with different ids.
	station.id = std::to_string(fNextStation++);
	station.token = "ST" + station.id;
	station.name = name;
	station.songs = std::move(seedSongs);
	Json result;
	result["stationId"] = station.id;
	result["stationToken"] = station.token;
	result["stationName"] = station.name;
	result["isQuickMix"] = false;
	result["allowDelete"] = true;
	result["artUrl"] = _Url(false, ArtPath(kCatalogueSongs[station.songs[0]].albumIndex));
	// Comes after the result has been filled, since the move empties the station's strings and
	// song list.
	fAccounts[account].stations.push_back(std::move(station));
	return call.Ok(std::move(result));
}

} // namespace devservice
