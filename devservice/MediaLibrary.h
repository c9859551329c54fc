#pragma once

// The service's media, served on both listeners: synthesised MP3 tracks, JPEG covers,
// and the fault paths that let download code meet odd servers (see DevService::Media for
// the paths). Built per start; the encoded tracks are cached for the whole process, keyed
// by length and format, so that starting a service per test stays cheap. Serve() and
// Body() may be called from any connection thread; the library is read-only once built.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevService.h"
#include "HttpRequest.h"
#include "Reply.h"

namespace devservice {

class MediaLibrary
{
public:
	MediaLibrary(double trackSeconds, uint16_t httpsPort, uint16_t httpPort);

	// False when a track or a cover could not be encoded.
	bool InitCheck() const;

	Reply Serve(const HttpRequest& request, bool tls) const;

	// The exact bytes served for a track or cover; empty for the other kinds.
	std::string Body(Media kind, int number) const;

	static std::string PercentEncode(const std::string& text);

private:
	using Bytes = std::shared_ptr<const std::string>;

	Reply _Serve(const std::string& path, const HttpRequest::Parameters& query, bool tls,
	             int depth) const;
	std::string _Base(bool tls) const;

	const uint16_t fHttpsPort;
	const uint16_t fHttpPort;
	std::vector<Bytes> fTracks;    // 44.1 kHz stereo
	std::vector<Bytes> fLowTracks; // 22.05 kHz mono
	Bytes fTagged;
	std::vector<Bytes> fArt;
};

} // namespace devservice
