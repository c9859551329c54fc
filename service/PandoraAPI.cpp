/*
 * Speaks the music service's JSON calls for one user session and remembers that user's
 * credentials. Login runs a partner login and then the user login; the identifiers, tokens and
 * clock offset these yield are members that the later calls send. A later call builds a JSON body,
 * and _Call or Feedback passes it to ServiceCall, which enciphers it, posts it through the
 * transport and sorts the reply into success or an error text. Results of service calls reach the
 * caller through a callback, run before the method returns.
 */
#include "PandoraAPI.h"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

#include "Blowfish.h"
#include "CredentialsFile.h"
#include "HttpsPost.h"
#include "JsonBody.h"
#include "JsonReaders.h"
#include "PasswordStore.h"

namespace {

const char* const kContentType = "application/json";
const char* const kNotLoggedIn = "Not logged in";

// Holds the service's error code from the last ServiceCall on this thread that failed after
// posting, until TakeErrorCode reads and clears it. Being per thread, it has to be taken on the
// thread that made the call.
thread_local int tErrorCode = 0;

bool HasOk(const std::string& reply)
{
	return reply.find("\"ok\"") != std::string::npos;
}

// Turns the local clock into the service's by adding the offset DoPartnerLogin measured: a local
// 1000 with offset -100 gives 900, with offset -5000 it gives 0.
uint64_t ServiceTimeFor(int64_t offset)
{
	int64_t now = static_cast<int64_t>(time(nullptr));
	// A service clock before the epoch cannot be written unsigned; 0 is the nearest. A
	// sync time past any clock (its reader saturates) stays at the largest one.
	int64_t clock = 0;
	if (__builtin_add_overflow(now, offset, &clock))
		return offset < 0 ? 0 : static_cast<uint64_t>(INT64_MAX);
	return clock < 0 ? 0 : static_cast<uint64_t>(clock);
}

std::string ProfileProblem(const PartnerProfile& profile)
{
	std::string missing = profile.MissingKeys();
	return missing.empty() ? std::string() : "The partner profile lacks " + missing;
}

std::string PostOverTls(const std::string& host, const std::string& path, const std::string& body,
                        const std::string& contentType, TransportError& failure)
{
	return HttpsPost(host, path, body, contentType, &failure);
}

// The service call procedure on explicit session values.
bool ServiceCall(const ServiceTransport& post, const PartnerProfile& profile,
                 const std::string& partnerId, const std::string& userId,
                 const std::string& userAuthToken, const char* method, const std::string& body,
                 std::string& reply, std::string& error)
{
	error = ProfileProblem(profile);
	if (!error.empty()) {
		reply.clear();
		return false;
	}
	std::string path = "/services/json/?method=";
	path += method;
	path += "&partner_id=" + partnerId;
	path += "&user_id=" + userId;
	path += "&auth_token=" + userAuthToken;
	TransportError failure = TransportError::kNone;
	reply = post(profile.serviceHost, path, Blowfish(profile.requestKey).EncryptToHex(body),
	             kContentType, failure);
	if (HasOk(reply)) {
		error.clear();
		return true;
	}
	// The service's own message comes first, since it is more exact than anything derived here;
	// only without one is the cause worked out from the transport failure and the shape of the
	// reply.
	error = JsonStr(reply, "message");
	if (error.empty())
		error = ServiceFailureCause(profile.serviceHost, reply, failure);
	tErrorCode = JsonInt(JsonNum(reply, "code"));
	return false;
}

// Digits from the fifth deciphered byte on, up to the first non-digit; saturates rather
// than overflowing on an absurdly long run.
int64_t ReadSyncClock(const std::string& clear)
{
	int64_t value = 0;
	for (size_t i = 4; i < clear.size() && clear[i] >= '0' && clear[i] <= '9'; i++) {
		int digit = clear[i] - '0';
		// Tests before multiplying, as signed overflow is undefined. At 922337203685477580 a
		// further digit 7 still fits and gives INT64_MAX exactly, while 8 lowers the limit to
		// 922337203685477579 and returns early.
		if (value > (INT64_MAX - digit) / 10)
			return INT64_MAX;
		value = value * 10 + digit;
	}
	return value;
}

// The exchange behind ThumbsUp and ThumbsDown.
void Feedback(const ServiceTransport& post, const std::string& trackToken, bool isPositive,
              const std::string& partnerId, const std::string& userId,
              const std::string& userAuthToken, int64_t timeOffset, const PartnerProfile& profile,
              const ResultCallback& callback)
{
	std::string body = JsonBody()
	                       .String("trackToken", trackToken)
	                       .Bool("isPositive", isPositive)
	                       .String("userAuthToken", userAuthToken)
	                       .Unsigned("syncTime", ServiceTimeFor(timeOffset))
	                       .Text();
	std::string reply, error;
	bool ok = ServiceCall(post, profile, partnerId, userId, userAuthToken, "station.addFeedback",
	                      body, reply, error);
	callback(ok, error);
}

} // namespace

std::string ServiceFailureCause(const std::string& host, const std::string& reply,
                                TransportError failure)
{
	// A transport failure outranks the reply text. With kNone the reply decides: it may be empty,
	// lack a "stat" key, or, like {"stat":"fail"}, have one and count as refused.
	switch (failure) {
	case TransportError::kNone:
		break;
	case TransportError::kUnresolved:
	case TransportError::kUnreachable:
		return std::string(TransportErrorText(failure)) + ": " + host;
	case TransportError::kCertificate: {
		// The certificate is for the name; the port says nothing about it.
		std::string name;
		uint16_t port = 0;
		if (!SplitHostPort(host, name, port))
			name = host;
		return std::string(TransportErrorText(failure)) + ": " + name;
	}
	default:
		return TransportErrorText(failure);
	}
	if (reply.empty())
		return "empty reply";
	if (reply.find("\"stat\"") == std::string::npos)
		return "malformed reply";
	return "refused";
}

PandoraAPI::PandoraAPI()
    : loggedIn(false), timeOffset(0), fProfileSupplied(false), fTransport(PostOverTls)
{
	const char* home = getenv("HOME");
	if (home != nullptr)
		credentialsPath = std::string(home) + "/config/settings/Wrenfold/credentials";
	else
		credentialsPath = "/tmp/wrenfold_creds";
	// A problem is kept in fProfileError rather than reported, since the constructor has no
	// callback; Login and the calls made through _Call report it later.
	_LoadProfile();
}

PandoraAPI::~PandoraAPI()
{
}

void PandoraAPI::SetTransport(ServiceTransport transport)
{
	fTransport = std::move(transport);
}

void PandoraAPI::SetPartnerProfile(const PartnerProfile& profile)
{
	// Marks the profile as supplied, so that the reload at each Login does not replace it with the
	// file's. Missing keys are only noted here and make later calls fail.
	fProfile = profile;
	fProfileSupplied = true;
	fProfileError = ProfileProblem(fProfile);
}

void PandoraAPI::_LoadProfile()
{
	if (fProfileSupplied)
		return;
	// The result replaces fProfile even when loading failed, so fProfile and fProfileError
	// describe the same attempt. Login calls this again, which lets a profile file put in place
	// after construction take effect without a new object.
	PartnerProfile profile;
	std::string error;
	profile.Load(PartnerProfile::DefaultPath(), error);
	fProfile = profile;
	fProfileError = error;
}

uint64_t PandoraAPI::ServiceTime() const
{
	return ServiceTimeFor(timeOffset);
}

int PandoraAPI::TakeErrorCode()
{
	int code = tErrorCode;
	tErrorCode = 0;
	return code;
}

// Keeps the partner id and token from the reply and measures the clock offset. `cause` may be null
// when the caller does not need the reason. On failure the earlier partner values and offset stay
// as they were.
bool PandoraAPI::DoPartnerLogin(std::string* cause)
{
	if (!fProfileError.empty()) {
		if (cause != nullptr)
			*cause = fProfileError;
		return false;
	}
	std::string body = JsonBody()
	                       .String("username", fProfile.partnerUser)
	                       .String("password", fProfile.partnerPassword)
	                       .String("deviceModel", fProfile.deviceModel)
	                       .String("version", "5")
	                       .Bool("includeUrls", true)
	                       .Text();
	TransportError failure = TransportError::kNone;
	std::string reply = fTransport(fProfile.serviceHost, "/services/json/?method=auth.partnerLogin",
	                               body, kContentType, failure);
	if (reply.empty() || !HasOk(reply)) {
		if (cause != nullptr) {
			*cause = JsonStr(reply, "message");
			if (cause->empty())
				*cause = ServiceFailureCause(fProfile.serviceHost, reply, failure);
		}
		return false;
	}

	partnerId = JsonStr(reply, "partnerId");
	partnerAuthToken = JsonStr(reply, "partnerAuthToken");

	// The first four deciphered bytes are not part of the number and are skipped. A text of four
	// bytes or fewer leaves timeOffset unchanged, and the login still succeeds.
	std::string clear = Blowfish(fProfile.responseKey).DecryptHex(JsonStr(reply, "syncTime"));
	if (clear.size() > 4) {
		int64_t serviceClock = ReadSyncClock(clear);
		int64_t now = static_cast<int64_t>(time(nullptr));
		// A service clock of 1700000100 at local time 1700000000 gives 100, which ServiceTime adds
		// to later clock readings. ReadSyncClock returns nothing negative, so the subtraction
		// cannot overflow while the local clock is past the epoch.
		timeOffset = serviceClock - now;
	}
	return true;
}

void PandoraAPI::Login(const std::string& username, const std::string& password,
                       const ResultCallback& callback)
{
	_LoadProfile();
	if (!fProfileError.empty()) {
		callback(false, fProfileError);
		return;
	}
	std::string cause;
	if (!DoPartnerLogin(&cause)) {
		callback(false, "Partner login failed (" + cause + ")");
		return;
	}

	// Has to follow DoPartnerLogin, which sets the offset this time is built from, as well as the
	// partner token used in the body and the path.
	uint64_t syncTime = ServiceTime();
	std::string body = JsonBody()
	                       .String("loginType", "user")
	                       .String("username", username)
	                       .String("password", password)
	                       .String("partnerAuthToken", partnerAuthToken)
	                       .Unsigned("syncTime", syncTime)
	                       .Bool("includePandoraOneInfo", true)
	                       .Bool("includeSubscriptionExpiration", true)
	                       .Bool("includeAdAttributes", true)
	                       .Bool("includeStationArtUrl", true)
	                       .Bool("returnStationList", true)
	                       .Bool("includeStationSeeds", true)
	                       .Bool("returnGenreStations", true)
	                       .Bool("includeShuffleInsteadOfQuickMix", true)
	                       .Text();
	// _Call does not fit here: this login is what yields the user id, and auth_token is the
	// partner's token instead of the user's.
	std::string path = "/services/json/?method=auth.userLogin&partner_id=" + partnerId +
	                   "&auth_token=" + partnerAuthToken;
	TransportError failure = TransportError::kNone;
	std::string reply =
	    fTransport(fProfile.serviceHost, path, Blowfish(fProfile.requestKey).EncryptToHex(body),
	               kContentType, failure);
	if (reply.empty() || !HasOk(reply)) {
		std::string message = JsonStr(reply, "message");
		if (message.empty())
			message =
			    "Login failed (" + ServiceFailureCause(fProfile.serviceHost, reply, failure) + ")";
		callback(false, message);
		return;
	}
	userId = JsonStr(reply, "userId");
	userAuthToken = JsonStr(reply, "userAuthToken");
	loggedIn = true;
	callback(true, std::string());
}

void PandoraAPI::Logout()
{
	// Purely local: nothing is sent to the service. timeOffset and the profile stay, and the next
	// Login's partner login supplies new identifiers.
	loggedIn = false;
	userId.clear();
	userAuthToken.clear();
	partnerAuthToken.clear();
	partnerId.clear();
}

bool PandoraAPI::_Call(const char* method, const std::string& body, std::string& reply,
                       std::string& error) const
{
	// Checked ahead of ServiceCall's own test because fProfileError holds what Load reported,
	// whereas ServiceCall could name only missing keys.
	if (!fProfileError.empty()) {
		reply.clear();
		error = fProfileError;
		return false;
	}
	return ServiceCall(fTransport, fProfile, partnerId, userId, userAuthToken, method, body, reply,
	                   error);
}

// A failure passes an empty list with the reason. An empty list with true means the service
// answered but no station with an id was found, since entries without one are dropped.
void PandoraAPI::GetStations(const StationsCallback& callback)
{
	std::vector<PandoraStation> stations;
	if (!loggedIn) {
		callback(false, stations, kNotLoggedIn);
		return;
	}
	std::string body = JsonBody()
	                       .String("userAuthToken", userAuthToken)
	                       .Unsigned("syncTime", ServiceTime())
	                       .Text();
	std::string reply, error;
	if (!_Call("user.getStationList", body, reply, error)) {
		callback(false, stations, error);
		return;
	}
	for (const std::string& object : JsonArrayObjects(reply, "stations")) {
		PandoraStation station;
		station.stationId = JsonStr(object, "stationId");
		if (station.stationId.empty())
			continue;
		station.stationToken = JsonStr(object, "stationToken");
		station.stationName = JsonStr(object, "stationName");
		station.isQuickMix = JsonFlag(object, "isQuickMix", false);
		stations.push_back(std::move(station));
	}
	callback(true, stations, std::string());
}

void PandoraAPI::GetPlaylist(const std::string& stationToken, const PlaylistCallback& callback)
{
	std::vector<PandoraTrack> tracks;
	if (!loggedIn) {
		callback(false, tracks, kNotLoggedIn);
		return;
	}
	std::string body = JsonBody()
	                       .String("stationToken", stationToken)
	                       .String("userAuthToken", userAuthToken)
	                       .Unsigned("syncTime", ServiceTime())
	                       .String("additionalAudioUrl", "HTTP_128_MP3")
	                       .Bool("audioAdPodcastSupport", false)
	                       .Text();
	std::string reply, error;
	if (!_Call("station.getPlaylist", body, reply, error)) {
		callback(false, tracks, error);
		return;
	}
	for (const std::string& item : JsonArrayObjects(reply, "items")) {
		// The text search drops items that lack the key before any field is parsed; the test after
		// it also drops those whose name is present but empty.
		if (item.find("songName") == std::string::npos)
			continue;
		PandoraTrack track;
		track.songName = JsonStr(item, "songName");
		if (track.songName.empty())
			continue;
		track.artistName = JsonStr(item, "artistName");
		track.albumName = JsonStr(item, "albumName");
		track.albumArtUrl = JsonStr(item, "albumArtUrl");
		track.trackToken = JsonStr(item, "trackToken");
		track.audioUrl = JsonStr(item, "audioUrl");
		std::string additional = JsonStr(item, "additionalAudioUrl");
		// The address for the format asked for in the request replaces the item's usual one;
		// without it, audioUrl keeps the value already read.
		if (!additional.empty())
			track.audioUrl = additional;
		track.allowSkip = JsonFlag(item, "allowSkip", true);
		track.trackLength = JsonInt(JsonNum(item, "trackLength"));
		track.songRating = JsonInt(JsonNum(item, "songRating"));
		tracks.push_back(std::move(track));
	}
	callback(true, tracks, std::string());
}

// For callers with no PandoraAPI object, who pass the session values themselves. It posts through
// PostOverTls whatever SetTransport was given, unlike ThumbsUp and ThumbsDown.
void SendFeedback(const std::string& trackToken, bool isPositive, const std::string& partnerId,
                  const std::string& userId, const std::string& userAuthToken, int64_t timeOffset,
                  const PartnerProfile& profile, const ResultCallback& callback)
{
	Feedback(PostOverTls, trackToken, isPositive, partnerId, userId, userAuthToken, timeOffset,
	         profile, callback);
}

void PandoraAPI::ThumbsUp(const std::string& trackToken, const ResultCallback& callback)
{
	Feedback(fTransport, trackToken, true, partnerId, userId, userAuthToken, timeOffset, fProfile,
	         callback);
}

void PandoraAPI::ThumbsDown(const std::string& trackToken, const ResultCallback& callback)
{
	Feedback(fTransport, trackToken, false, partnerId, userId, userAuthToken, timeOffset, fProfile,
	         callback);
}

void PandoraAPI::TiredOfSong(const std::string& trackToken, const ResultCallback& callback)
{
	if (!loggedIn) {
		callback(false, kNotLoggedIn);
		return;
	}
	std::string body = JsonBody()
	                       .String("trackToken", trackToken)
	                       .String("userAuthToken", userAuthToken)
	                       .Unsigned("syncTime", ServiceTime())
	                       .Text();
	std::string reply, error;
	bool ok = _Call("user.sleepSong", body, reply, error);
	callback(ok, error);
}

void PandoraAPI::SearchMusic(const std::string& searchText, const SearchCallback& callback)
{
	std::vector<SearchResult> results;
	if (!loggedIn) {
		callback(false, results, kNotLoggedIn);
		return;
	}
	std::string body = JsonBody()
	                       .String("searchText", searchText)
	                       .String("userAuthToken", userAuthToken)
	                       .Unsigned("syncTime", ServiceTime())
	                       .Text();
	std::string reply, error;
	if (!_Call("music.search", body, reply, error)) {
		callback(false, results, error);
		return;
	}
	// Artists are added before songs, so the results keep that order whatever order the reply has.
	// A hit without a musicToken is dropped, as CreateStation needs the token.
	for (const std::string& object : JsonArrayObjects(reply, "artists")) {
		SearchResult hit;
		hit.musicToken = JsonStr(object, "musicToken");
		if (hit.musicToken.empty())
			continue;
		hit.name = JsonStr(object, "artistName");
		hit.isArtist = true;
		results.push_back(std::move(hit));
	}
	for (const std::string& object : JsonArrayObjects(reply, "songs")) {
		SearchResult hit;
		hit.musicToken = JsonStr(object, "musicToken");
		if (hit.musicToken.empty())
			continue;
		hit.name = JsonStr(object, "songName") + " \xe2\x80\x94 " + JsonStr(object, "artistName");
		hit.isArtist = false;
		results.push_back(std::move(hit));
	}
	callback(true, results, std::string());
}

void PandoraAPI::CreateStation(const std::string& musicToken, const StationCallback& callback)
{
	PandoraStation station;
	if (!loggedIn) {
		callback(false, station, kNotLoggedIn);
		return;
	}
	std::string body = JsonBody()
	                       .String("musicToken", musicToken)
	                       .String("userAuthToken", userAuthToken)
	                       .Unsigned("syncTime", ServiceTime())
	                       .Text();
	std::string reply, error;
	if (!_Call("station.createStation", body, reply, error)) {
		callback(false, station, error);
		return;
	}
	station.stationId = JsonStr(reply, "stationId");
	station.stationToken = JsonStr(reply, "stationToken");
	station.stationName = JsonStr(reply, "stationName");
	callback(true, station, std::string());
}

namespace {

// Creates `path` and its missing parents, private to the user; existing ones are kept.
void MakeDirectories(const std::string& path)
{
	// Starting at index 1 skips a leading slash. For "/a/b/c" the parts are "/a", "/a/b" and, when
	// no slash is left, the full path. mkdir's result is ignored: an existing folder is no
	// failure, and a real one shows when the file is saved in it.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		std::string part = path.substr(0, slash);
		if (!part.empty())
			mkdir(part.c_str(), 0700);
		if (slash == std::string::npos)
			break;
	}
}

} // namespace

bool PandoraAPI::SaveCredentials(const std::string& email, const std::string& password)
{
	size_t slash = credentialsPath.rfind('/');
	if (slash != std::string::npos && slash > 0)
		MakeDirectories(credentialsPath.substr(0, slash));

	// A key store that refuses leaves the password nowhere rather than in the file.
	const bool stored = StorePassword(email, password);
	// The file is saved before `stored` is looked at, so the email is written even when the key
	// store refused; true needs both to have worked.
	return SaveCredentialsFile(credentialsPath, email) && stored;
}

bool PandoraAPI::LoadCredentials(std::string& email, std::string& password)
{
	std::string text;
	// Returning here leaves both outputs untouched.
	if (!LoadCredentialsFile(credentialsPath, text))
		return false;
	std::string second;
	ParseCredentials(text, email, second);
	// A password in the file itself wins; otherwise the key store is asked for the one kept under
	// this email, and not at all when the email is empty.
	if (!second.empty())
		password = second;
	else
		password = email.empty() ? std::string() : FindPassword(email);
	// False can come with `email` filled in, when the email is known but its password is not.
	return !email.empty() && !password.empty();
}
