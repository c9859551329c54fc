// The desktop-bus module's one export (see DesktopBus.h).
#include "DesktopBus.h"

BPrivate::BusMediaSession* NewBusMediaSession(const char* name, const char* identity,
                                              const char* desktopEntry,
                                              BPrivate::BusRequestHandler handler);

extern "C" __attribute__((visibility("default"))) const BPrivate::DesktopBus* wf_desktop_bus()
{
	// A static table, so the pointer handed out stays valid as long as the module is loaded.
	// NewBusMediaSession is reached only through it.
	static const BPrivate::DesktopBus bus = {NewBusMediaSession};
	return &bus;
}
