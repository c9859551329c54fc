#pragma once

// The service's media: synthesised MP3 tracks and JPEG covers, and the fixed fault paths
// that let download code meet odd servers. Built per start; the encoded tracks are cached
// for the whole process (keyed by length and format) so that starting a service per test
// stays cheap. Serve() may be called from any connection thread.

#include <cstdint>
#include <string>

#include "HttpRequest.h"
#include "Reply.h"

namespace devservice {

class MediaLibrary
{
public:
	MediaLibrary(double trackSeconds, uint16_t httpsPort, uint16_t httpPort);

	Reply Serve(const HttpRequest& request, bool tls) const;

private:
	double fTrackSeconds;
	uint16_t fHttpsPort;
	uint16_t fHttpPort;
};

} // namespace devservice
