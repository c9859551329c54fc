#pragma once

// The development service: a local stand-in for the radio service's JSON interface
// (version 5) over verified TLS, plus media and cover art over HTTP and HTTPS.
// It binds to 127.0.0.1 only. Tests link it as a library and start one per fixture;
// the wrenfold-devservice executable wraps it for the demo.
//
// Threads: Start() spawns the accept threads; every other method may be called from
// any thread while it runs. Stop() (also run by the destructor) joins them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devservice {

enum class CertKind
{
	Good,       // chains to the CA written to caPemPath, valid for "localhost"
	SelfSigned, // a self-signed leaf that chains to nothing trusted
	WrongHost,  // signed by the CA, but for another host name
	Expired,    // signed by the CA, for "localhost", but out of date
};

// A fault the next matching request(s) get instead of a normal reply.
enum class Fault
{
	None,
	RefusePartnerLogin, // auth.partnerLogin answers stat "fail"
	RefuseUserLogin,    // auth.userLogin answers stat "fail" with faultMessage
	Chunked,            // the reply goes out with Transfer-Encoding: chunked
	CutOff,             // the connection closes half-way through the reply
	Stall,              // the reply's headers go out, then nothing until Stop()
	Slow,               // the reply goes out whole after FaultRule::delayMs
	NoCertificate,      // (TLS) the handshake offers an anonymous suite only
	BrokenTracks,       // station.getPlaylist: every song's audio URLs lead to a failure,
	                    // in turn a download cut off (of a cover, so no music arrives), a
	                    // reply without a blank line, a 404
	EmptyPlaylist,      // station.getPlaylist: a success without items
};

// What the media listeners serve. Every path works over HTTP (HttpPort(), host
// 127.0.0.1) and HTTPS (HttpsPort(), host localhost); MediaUrl() builds the URL.
//   Track             /media/track/<n>.mp3      n = 0..2: 44.1 kHz stereo, 128 kbit/s CBR
//   TrackLowQuality   /media/track/<n>-22k.mp3  the same music, 22.05 kHz mono, 48 kbit/s
//   TaggedTrack       /media/track/tagged.mp3   track 0 behind an ID3v2.4 tag whose data
//                                               holds a false MPEG frame header
//   Art               /media/art/<n>.jpg        n = 0..3: a 160x160 JPEG cover per album
//   Chunked           /fault/chunked/<path>     <path> with Transfer-Encoding: chunked,
//                                               chunks of changing sizes, some with
//                                               chunk extensions
//   LowercaseHeaders  /fault/lowercase/<path>   <path> with lower-case header names
//   CutOff            /fault/cut-off/<path>     <path>'s headers and half its body, then
//                                               the connection drops (no TLS close)
//   Stall             /fault/stall/<path>       <path>'s headers, then silence until the
//                                               client goes away or the service stops
//   Redirect          /fault/redirect/<code>?to=<url>  a <code> (301, 302, 303, 307 or
//                                               308) to the percent-encoded absolute <url>;
//                                               without "to", to Track 0 on the same
//                                               listener; with an empty "to", no Location
//   RelativeRedirect  /fault/relative-redirect  302 to "/media/track/0.mp3"
//   RedirectLoop      /fault/redirect-loop      302 to itself
//   NotFound          /fault/not-found          404 with an HTML body
//   NoBlankLine       /fault/no-blank-line      a status line and headers, no blank line,
//                                               no body, then the connection closes
// The fault prefixes nest: /fault/lowercase/fault/chunked/media/art/0.jpg.
enum class Media
{
	Track,
	TrackLowQuality,
	TaggedTrack,
	Art,
	Chunked,
	LowercaseHeaders,
	CutOff,
	Stall,
	Redirect,
	RelativeRedirect,
	RedirectLoop,
	NotFound,
	NoBlankLine,
};

// A fault to inject: see DevService::InjectFault. count < 0: every matching request.
struct FaultRule
{
	Fault fault = Fault::None;
	std::string method;
	int count = 1;
	std::string message = "Invalid username or password.";
	int delayMs = 2000; // Slow
};

struct Account
{
	std::string username;
	std::string password;
};

struct Options
{
	uint16_t httpsPort = 0; // 0: a free port
	uint16_t httpPort = 0;  // 0: a free port; media and art only
	CertKind cert = CertKind::Good;
	std::string caPemPath;       // where the CA certificate is written (required)
	int64_t clockOffset = 0;     // the service clock runs this many seconds ahead of time()
	int64_t syncTolerance = 300; // seconds a request's syncTime may differ from the service clock
	double trackSeconds = 2.0;   // length of the synthesised tracks
	// Seconds a user auth token stays valid, as the real service ends sessions after some
	// hours; later calls with it are refused with code 1001. 0: tokens never expire.
	double tokenLifetime = 0;
	std::vector<Account> accounts = {{"demo@wrenfold.test", "demo"}};
	// Partner profile the service accepts. Empty values are filled with fresh random
	// ones at Start(); read them back with Profile().
	std::string partnerUser = "android";
	std::string partnerPassword;
	std::string deviceModel = "android-generic";
	std::string requestKey;        // 11 characters
	std::string responseKey;       // 11 characters
	std::vector<FaultRule> faults; // in force from Start(), as if injected then
};

struct LoggedRequest
{
	std::string method;                       // e.g. "auth.userLogin", or "GET" for media
	std::string path;                         // the full request path with its query
	std::string partnerId, userId, authToken; // the path's parameters as received
	std::string body;                         // the deciphered body (partner login: the clear body)
	bool accepted = false;                    // the service answered stat "ok"
};

// The catalogue each account starts with (its own copy: stations created by one account
// are not seen by another). Stations, in this order: "QuickMix" (stationId 3000,
// isQuickMix), "Night Owls Radio" (3001), a name with UTF-8 accents and a sun (3002), and
// one with double quotes, escaped on the wire (3003); a stationToken is "ST" + stationId.
// Every playlist holds three songs, taken in turn from the station's songs, with an
// advertisement item (no songName) after the first. A song item carries audioUrl (the
// TrackLowQuality MP3 over HTTP), additionalAudioUrl (the Track MP3 over HTTPS, only when
// the request asks for "HTTP_128_MP3"), albumArtUrl (its Art over HTTP), a fresh
// trackToken, songRating (1 once liked), trackLength (trackSeconds rounded, at least 1)
// and allowSkip. "Slow Tide" has trackLength 0, "Copper Kettle" allowSkip false, and
// Say "Hello" has quotes. music.search matches artist and song names, ignoring ASCII
// case; station.createStation takes an artist's or a song's musicToken and appends
// "<name> Radio" to the account's stations.
class DevService
{
public:
	explicit DevService(Options options);
	~DevService();
	DevService(const DevService&) = delete;
	DevService& operator=(const DevService&) = delete;

	bool Start(); // false when a port cannot be bound or the certificates fail
	void Stop();

	uint16_t HttpsPort() const;
	uint16_t HttpPort() const;
	std::string Host() const;       // "localhost:<https port>", as the client's serviceHost
	const Options& Profile() const; // the options with the generated secrets filled in

	// The next `count` requests (for the JSON methods: of `method`, or any when empty)
	// get `fault`. faultMessage is the "message" of a refused user login.
	// A fault only applies where it makes sense: the refusals to their login method,
	// NoCertificate to the next TLS handshakes (method ignored), the reply faults to JSON
	// replies (method: the JSON method) and to media ("GET", or empty for any). Faults are
	// taken in the order injected; count < 0 keeps the fault for every matching request.
	void InjectFault(Fault fault, const std::string& method = "", int count = 1,
	                 const std::string& faultMessage = "Invalid username or password.");
	void InjectFault(const FaultRule& rule);
	void ClearFaults();

	// Ends every user session now: calls with the tokens issued so far are refused with
	// code 1001 (invalid auth token) until the client signs in again.
	void ExpireSessions();

	std::vector<LoggedRequest> Requests() const;
	void ClearRequests();

	// The URL of a media path (see Media). `number`: the track, the album, or the
	// redirect's status code. `target`: for the fault prefixes, the path they wrap
	// (default: Track 0); for Redirect, the absolute URL (default: Track 0 on the same
	// listener; "-" for a redirect without a Location).
	std::string MediaUrl(Media kind, bool https = false, int number = 0,
	                     const std::string& target = "") const;
	// The exact bytes served for Track, TrackLowQuality, TaggedTrack and Art; empty
	// otherwise.
	std::string MediaBody(Media kind, int number = 0) const;

	// Writes the partner profile ("key=value" lines) that lets the client reach this
	// service. The file is created readable by the user only.
	bool WriteProfile(const std::string& path) const;

private:
	struct Impl;
	std::unique_ptr<Impl> fImpl;
};

} // namespace devservice
