/*
 * Builds the tracks and covers when constructed and then answers GET requests for them by path.
 * The encoded bytes come from two process-wide caches under one lock, and a library keeps shared
 * pointers to them, so a later library can reuse the same bytes. Serve checks the HTTP method and
 * hands the path to _Serve, which either finds a medium, makes a special reply, or strips one
 * wrapper prefix and calls itself on the rest. InitCheck should be asked after construction, since
 * a failed encoding shows up as empty bytes.
 */
#include "MediaLibrary.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <tuple>

#include "Catalogue.h"
#include "CoverArt.h"
#include "Hex.h"
#include "TrackEncoder.h"

namespace devservice {

namespace {

// Bounds the recursion of _Serve. Eight wrapper prefixes before a /media/ path still work, as that
// path is read at depth 8; a ninth /fault/ prefix gets the plain 404.
constexpr int kMaxNesting = 8;

// Encoded media outlive the services that serve them: tests start one service per case.
std::mutex gCacheLock;
// Keyed by length in milliseconds, track number and quality flag; lengths that round to the same
// millisecond share an entry.
std::map<std::tuple<long, size_t, int>, std::shared_ptr<const std::string>> gTrackCache;
std::map<size_t, std::shared_ptr<const std::string>> gArtCache;

std::shared_ptr<const std::string> CachedTrack(size_t track, double seconds, bool lowQuality)
{
	const auto key = std::make_tuple(std::lround(seconds * 1000), track, lowQuality ? 1 : 0);
	{
		std::lock_guard lock(gCacheLock);
		auto found = gTrackCache.find(key);
		if (found != gTrackCache.end())
			return found->second;
	}
	// Encoded outside the lock so that the tracks of one start encode side by side; when
	// two starts race for the same track, the first one stored wins.
	const int rate = lowQuality ? 22050 : 44100;
	const int channels = lowQuality ? 1 : 2;
	auto bytes = std::make_shared<const std::string>(
	    TrackEncoder::Encode(TrackEncoder::Synthesise(track, seconds, rate, channels), rate,
	                         channels, lowQuality ? 48 : 128));
	// A failed encoding is not stored, so a later start tries again.
	if (bytes->empty())
		return bytes;
	std::lock_guard lock(gCacheLock);
	return gTrackCache.emplace(key, bytes).first->second;
}

std::shared_ptr<const std::string> CachedArt(size_t album)
{
	std::lock_guard lock(gCacheLock);
	// The cover is made while the lock is held, so a second caller waits and then finds the slot
	// filled.
	auto& slot = gArtCache[album];
	if (slot == nullptr)
		slot = std::make_shared<const std::string>(CoverArt::Jpeg(album));
	return slot;
}

// Accepts one to three decimal digits, so the sum cannot overflow, and an index below `limit`.
// "007" reads as 7. After false, `index` may hold a partial number.
bool ReadIndex(const std::string& text, size_t limit, size_t& index)
{
	if (text.empty() || text.size() > 3)
		return false;
	index = 0;
	for (char c : text) {
		if (c < '0' || c > '9')
			return false;
		index = index * 10 + (c - '0');
	}
	return index < limit;
}

std::string PercentDecode(const std::string& text)
{
	std::string decoded;
	for (size_t i = 0; i < text.size(); i++) {
		// Needs two hex digits after the sign: "%2F" becomes "/", while "100%" and "%4" stay as
		// they are. A "+" is not turned into a space.
		if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
		    HexDigitValue(text[i + 2]) >= 0) {
			decoded += char(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
			i += 2;
		} else {
			decoded += text[i];
		}
	}
	return decoded;
}

Reply Binary(const std::shared_ptr<const std::string>& bytes, const char* type)
{
	Reply reply;
	reply.contentType = type;
	reply.body = *bytes;
	return reply;
}

Reply Redirect(int status, const std::string& location)
{
	Reply reply;
	reply.status = status;
	reply.contentType = "text/html; charset=utf-8";
	// An empty target, as from "?to=", gives a redirect without a Location header.
	if (!location.empty())
		reply.headers.emplace_back("Location", location);
	reply.body = "<!DOCTYPE html>\n<html><body><p>Moved.</p></body></html>\n";
	return reply;
}

} // namespace

MediaLibrary::MediaLibrary(double trackSeconds, uint16_t httpsPort, uint16_t httpPort)
    : fHttpsPort(httpsPort), fHttpPort(httpPort)
{
	for (size_t track = 0; track < kCatalogueTrackCount; track++) {
		// The slots exist before the threads start, so each thread writes its own element and the
		// vectors do not reallocate under them.
		fTracks.push_back(nullptr);
		fLowTracks.push_back(nullptr);
	}
	{
		std::vector<std::thread> encoders;
		for (size_t track = 0; track < kCatalogueTrackCount; track++) {
			for (bool low : {false, true}) {
				encoders.emplace_back([this, track, low, trackSeconds] {
					(low ? fLowTracks : fTracks)[track] = CachedTrack(track, trackSeconds, low);
				});
			}
		}
		// The joins must come before the tag is built, which reads the first track, and before the
		// captured locals go away.
		for (std::thread& encoder : encoders)
			encoder.join();
	}
	const CatalogueSong& song = kCatalogueSongs[0];
	fTagged = std::make_shared<const std::string>(
	    TrackEncoder::Id3Tag(std::string(song.name),
	                         std::string(kCatalogueArtists[song.artist].name)) +
	    *fTracks[0]);
	for (size_t album = 0; album < kCatalogueAlbumCount; album++)
		fArt.push_back(CachedArt(album));
}

bool MediaLibrary::InitCheck() const
{
	// The tagged track is not checked separately, because its music is a copy of the first track.
	for (const auto* list : {&fTracks, &fLowTracks, &fArt}) {
		for (const Bytes& bytes : *list) {
			if (bytes->empty())
				return false;
		}
	}
	return true;
}

std::string MediaLibrary::_Base(bool tls) const
{
	return tls ? "https://localhost:" + std::to_string(fHttpsPort)
	           : "http://127.0.0.1:" + std::to_string(fHttpPort);
}

std::string MediaLibrary::PercentEncode(const std::string& text)
{
	static const char kDigits[] = "0123456789ABCDEF";
	std::string encoded;
	for (unsigned char c : text) {
		// ":" and "/" stay readable, but "?", "&", "=" and "%" are encoded, so a whole URL fits
		// into one query value: "/a?b=1" becomes "/a%3Fb%3D1". PercentDecode reverses this for the
		// "to" parameter.
		if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
		    std::string_view("-._~:/").find(c) != std::string_view::npos) {
			encoded += char(c);
		} else {
			encoded += '%';
			encoded += kDigits[c >> 4];
			encoded += kDigits[c & 0xf];
		}
	}
	return encoded;
}

std::string MediaLibrary::Body(Media kind, int number) const
{
	size_t index = size_t(number);
	switch (kind) {
	case Media::Track:
		return number >= 0 && index < fTracks.size() ? *fTracks[index] : std::string();
	case Media::TrackLowQuality:
		return number >= 0 && index < fLowTracks.size() ? *fLowTracks[index] : std::string();
	case Media::TaggedTrack:
		return *fTagged;
	case Media::Art:
		return number >= 0 && index < fArt.size() ? *fArt[index] : std::string();
	default:
		return std::string();
	}
}

Reply MediaLibrary::Serve(const HttpRequest& request, bool tls) const
{
	if (request.Method() != "GET") {
		Reply reply = Reply::Text(405, "Media are fetched with GET.\n");
		reply.headers.emplace_back("Allow", "GET");
		return reply;
	}
	return _Serve(request.Path(), request.Query(), tls, 0);
}

Reply MediaLibrary::_Serve(const std::string& path, const HttpRequest::Parameters& query, bool tls,
                           int depth) const
{
	const auto startsWith = [&](const char* prefix) { return path.rfind(prefix, 0) == 0; };
	// Keeps the last slash of the prefix: "/fault/chunked/media/track/0.mp3" leaves
	// "/media/track/0.mp3", again a full path.
	const auto rest = [&](const char* prefix) { return path.substr(strlen(prefix) - 1); };
	size_t index = 0;

	if (startsWith("/media/track/")) {
		const std::string name = path.substr(13);
		if (name == "tagged.mp3")
			return Binary(fTagged, "audio/mpeg");
		// The longer suffix is tried first. A name that fails here cannot match below by accident,
		// since "5-22k" is no index.
		if (name.size() > 8 && name.compare(name.size() - 8, 8, "-22k.mp3") == 0 &&
		    ReadIndex(name.substr(0, name.size() - 8), fLowTracks.size(), index))
			return Binary(fLowTracks[index], "audio/mpeg");
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0 &&
		    ReadIndex(name.substr(0, name.size() - 4), fTracks.size(), index))
			return Binary(fTracks[index], "audio/mpeg");
	} else if (startsWith("/media/art/")) {
		const std::string name = path.substr(11);
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0 &&
		    ReadIndex(name.substr(0, name.size() - 4), fArt.size(), index))
			return Binary(fArt[index], "image/jpeg");
	} else if (startsWith("/fault/") && depth < kMaxNesting) {
		struct Wrapper
		{
			const char* prefix;
			Fault framing;
			bool lowercase;
		};
		static const Wrapper kWrappers[] = {
		    {"/fault/chunked/", Fault::Chunked, false},
		    {"/fault/cut-off/", Fault::CutOff, false},
		    {"/fault/stall/", Fault::Stall, false},
		    {"/fault/lowercase/", Fault::None, true},
		};
		for (const Wrapper& wrapper : kWrappers) {
			if (!startsWith(wrapper.prefix))
				continue;
			// The inner reply is made first and then changed, so with nested wrappers the
			// outermost framing wins. The lower-case wrapper has no framing of its own and leaves
			// the inner one alone. The query goes along, so a wrapped redirect still sees its
			// "to".
			Reply reply = _Serve(rest(wrapper.prefix), query, tls, depth + 1);
			if (wrapper.framing != Fault::None)
				reply.framing = wrapper.framing;
			reply.lowercaseHeaders = reply.lowercaseHeaders || wrapper.lowercase;
			return reply;
		}
		if (startsWith("/fault/redirect/")) {
			const std::string code = path.substr(16);
			// Just these five codes pass, so std::stoi below gets a valid number; another code
			// ends in the 404 at the bottom.
			if (code == "301" || code == "302" || code == "303" || code == "307" || code == "308") {
				std::string location = _Base(tls) + "/media/track/0.mp3";
				for (const auto& [name, value] : query) {
					if (name == "to") {
						location = PercentDecode(value);
						break;
					}
				}
				return Redirect(std::stoi(code), location);
			}
		} else if (path == "/fault/relative-redirect") {
			return Redirect(302, "/media/track/0.mp3");
		} else if (path == "/fault/redirect-loop") {
			return Redirect(302, _Base(tls) + "/fault/redirect-loop");
		} else if (path == "/fault/not-found") {
			Reply reply;
			reply.status = 404;
			reply.contentType = "text/html; charset=utf-8";
			reply.body = "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
			             "<body><h1>Not Found</h1><p>No such track.</p></body></html>\n";
			return reply;
		} else if (path == "/fault/no-blank-line") {
			Reply reply = Reply::Text(200, std::string());
			reply.omitBlankLine = true;
			return reply;
		}
	}
	return Reply::Text(404, "No such resource.\n");
}

} // namespace devservice
