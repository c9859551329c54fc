// The caller's side of the desktop-bus module (DesktopBus.h): loading it, and MediaSession
// handed on to it.
#include "DesktopBus.h"

#include <Message.h>
#include <image.h>

#include <mutex>
#include <string>

namespace BPrivate {

// call_once makes concurrent first callers wait for the one load. A failed load is remembered as
// null and not tried again.
const DesktopBus* LoadDesktopBus()
{
	static std::once_flag once;
	static const DesktopBus* bus = nullptr;
	std::call_once(once, [] {
		// Never unloaded: GLib cannot be.
		void* entry = nullptr;
		// The exported symbol is a function, not the table: it is called once here and the table
		// it returns is kept in `bus`.
		image_id module = load_add_on("libwf_desktop_bus.so");
		if (module >= 0 &&
		    get_image_symbol(module, "wf_desktop_bus", B_SYMBOL_TYPE_TEXT, &entry) == B_OK)
			bus = reinterpret_cast<const DesktopBus* (*)()>(entry)();
	});
	return bus;
}

} // namespace BPrivate

MediaSession::MediaSession(const char* name, const char* identity, const char* desktopEntry,
                           BMessenger target)
{
	const BPrivate::DesktopBus* bus = BPrivate::LoadDesktopBus();
	// fBus stays null, and each method below then does nothing.
	if (bus == nullptr)
		return;
	// The handler runs on the session's thread, so it captures its own copy of the messenger and
	// refers to nothing in this object.
	fBus.reset(bus->newMediaSession(name, identity, desktopEntry,
	                                [target](Request request, int64 position, double volume) {
		                                BMessage message(kRequest);
		                                message.AddInt32(kRequestField, request);
		                                // Position and volume travel only with the requests that
		                                // use them; a receiver finds no such field in the others.
		                                if (request == kSeek || request == kSetPosition)
			                                message.AddInt64(kPositionField, position);
		                                if (request == kSetVolume)
			                                message.AddDouble(kVolumeField, volume);
		                                target.SendMessage(&message);
	                                }));
}

// Defined here, where BusMediaSession is a complete type with a virtual destructor.
MediaSession::~MediaSession() = default;

void MediaSession::SetTrack(const Track& track)
{
	if (fBus != nullptr)
		fBus->SetTrack(track);
}

void MediaSession::SetState(State state, bigtime_t position)
{
	if (fBus != nullptr)
		fBus->SetState(state, position);
}

void MediaSession::Seeked(bigtime_t position)
{
	if (fBus != nullptr)
		fBus->Seeked(position);
}

void MediaSession::SetVolume(double volume)
{
	if (fBus != nullptr)
		fBus->SetVolume(volume);
}

void MediaSession::SetAbilities(const Abilities& abilities)
{
	if (fBus != nullptr)
		fBus->SetAbilities(abilities);
}

std::string MediaSession::BusName() const
{
	// An empty name stands for no session.
	return fBus != nullptr ? fBus->BusName() : std::string();
}
