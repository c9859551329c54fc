#include "MediaLibrary.h"

namespace devservice {

MediaLibrary::MediaLibrary(double trackSeconds, uint16_t httpsPort, uint16_t httpPort)
    : fTrackSeconds(trackSeconds), fHttpsPort(httpsPort), fHttpPort(httpPort)
{
}

Reply MediaLibrary::Serve(const HttpRequest& request, bool tls) const
{
	return Reply::Text(404, "No such resource.\n");
}

} // namespace devservice
