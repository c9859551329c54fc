// Private to the kits: the desktop's media session on the session bus, MediaSession, is a
// module of their own (libwf_desktop_bus.so) that is loaded on first use: the first frame
// does not need it.
//
// The module uses no kit: what it hands back crosses as plain values. Without the module
// the media session shows nothing.
//
// Threads: LoadDesktopBus() may be called from any thread; the module is loaded once.
#ifndef WF_DESKTOP_BUS_H
#define WF_DESKTOP_BUS_H

#include <MediaSession.h>

#include <functional>
#include <string>

namespace BPrivate {

// One media session on the bus: MediaSession's calls, carried out in the module.
class BusMediaSession
{
public:
	virtual ~BusMediaSession() = default;
	virtual void SetTrack(const MediaSession::Track& track) = 0;
	virtual void SetState(MediaSession::State state, bigtime_t position) = 0;
	virtual void Seeked(bigtime_t position) = 0;
	virtual void SetVolume(double volume) = 0;
	virtual void SetAbilities(const MediaSession::Abilities& abilities) = 0;
	virtual std::string BusName() const = 0;
};

// Called on the session's thread for each request from the desktop, with the position of
// kSeek and kSetPosition and the volume of kSetVolume.
typedef std::function<void(MediaSession::Request request, int64 position, double volume)>
    BusRequestHandler;

struct DesktopBus
{
	BusMediaSession* (*newMediaSession)(const char* name, const char* identity,
	                                    const char* desktopEntry, BusRequestHandler handler);
};

// The module's calls; null when the module cannot be loaded.
const DesktopBus* LoadDesktopBus();

} // namespace BPrivate

// The one name the module exports.
extern "C" const BPrivate::DesktopBus* wf_desktop_bus();

#endif
