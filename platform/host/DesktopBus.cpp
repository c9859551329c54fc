// The caller's side of the desktop-bus module (DesktopBus.h): loading it, and MediaSession
// and the Secret Service calls handed on to it.
#include "DesktopBus.h"

#include <Message.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace BPrivate {

const DesktopBus* LoadDesktopBus()
{
	static std::once_flag once;
	static const DesktopBus* bus = nullptr;
	std::call_once(once, [] {
		// Beside the program where the package installs it (relative to the program's
		// folder); the build's copy only for a program inside the build, so an installed
		// program never loads a module from the folder it was built in.
		std::string installed;
		std::string built;
		char program[4096];
		const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
		if (length > 0) {
			std::string path(program, size_t(length));
			installed = path.substr(0, path.rfind('/') + 1) + WF_DESKTOP_BUS_INSTALLED;
			char* folder = realpath(WF_BUILD_FOLDER, nullptr);
			if (folder != nullptr && path.compare(0, strlen(folder), folder) == 0 &&
			    path[strlen(folder)] == '/')
				built = WF_DESKTOP_BUS_BUILT;
			free(folder);
		}
		for (const std::string& path : {installed, built}) {
			// Never closed: GLib cannot be unloaded.
			void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
			if (module == nullptr)
				continue;
			auto entry = reinterpret_cast<const DesktopBus* (*)()>(dlsym(module, "wf_desktop_bus"));
			if (entry != nullptr) {
				bus = entry();
				break;
			}
		}
	});
	return bus;
}

status_t SecretServiceStore(const SecretEntry& entry, const std::string& password)
{
	const DesktopBus* bus = LoadDesktopBus();
	return bus != nullptr ? bus->store(entry, password) : B_ERROR;
}

status_t SecretServiceLookup(const SecretEntry& wanted, bool secondaryOptional, SecretEntry* found,
                             std::string* password)
{
	const DesktopBus* bus = LoadDesktopBus();
	return bus != nullptr ? bus->lookup(wanted, secondaryOptional, found, password) : B_ERROR;
}

status_t SecretServiceRemove(const SecretEntry& entry)
{
	const DesktopBus* bus = LoadDesktopBus();
	return bus != nullptr ? bus->remove(entry) : B_ERROR;
}

} // namespace BPrivate

MediaSession::MediaSession(const char* name, const char* identity, const char* desktopEntry,
                           BMessenger target)
{
	const BPrivate::DesktopBus* bus = BPrivate::LoadDesktopBus();
	if (bus == nullptr)
		return;
	fBus.reset(bus->newMediaSession(name, identity, desktopEntry,
	                                [target](Request request, int64 position, double volume) {
		                                BMessage message(kRequest);
		                                message.AddInt32(kRequestField, request);
		                                if (request == kSeek || request == kSetPosition)
			                                message.AddInt64(kPositionField, position);
		                                if (request == kSetVolume)
			                                message.AddDouble(kVolumeField, volume);
		                                target.SendMessage(&message);
	                                }));
}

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
	return fBus != nullptr ? fBus->BusName() : std::string();
}
