// MediaSession over GDBus, in the desktop-bus module (DesktopBus.h): the MPRIS interfaces
// org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2 on a
// private connection to the session bus, served by a thread with a GMainContext of its own.
// Every GLib object lives on that thread; the callers' side meets it only in the published
// record under fLock and in idle sources attached to its context.
#include "DesktopBus.h"

#include <gio/gio.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

const char* const kObjectPath = "/org/mpris/MediaPlayer2";
const char* const kBusNamePrefix = "org.mpris.MediaPlayer2.";
const char* const kRootInterface = "org.mpris.MediaPlayer2";
const char* const kPlayerInterface = "org.mpris.MediaPlayer2.Player";
const char* const kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

const char* const kIntrospection = R"(<node>
<interface name="org.mpris.MediaPlayer2">
	<method name="Raise"/>
	<method name="Quit"/>
	<property name="CanQuit" type="b" access="read"/>
	<property name="CanRaise" type="b" access="read"/>
	<property name="HasTrackList" type="b" access="read"/>
	<property name="Identity" type="s" access="read"/>
	<property name="DesktopEntry" type="s" access="read"/>
	<property name="SupportedUriSchemes" type="as" access="read"/>
	<property name="SupportedMimeTypes" type="as" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
	<method name="Next"/>
	<method name="Previous"/>
	<method name="Pause"/>
	<method name="PlayPause"/>
	<method name="Stop"/>
	<method name="Play"/>
	<method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
	<method name="SetPosition">
		<arg direction="in" name="TrackId" type="o"/>
		<arg direction="in" name="Position" type="x"/>
	</method>
	<method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
	<signal name="Seeked"><arg name="Position" type="x"/></signal>
	<property name="PlaybackStatus" type="s" access="read"/>
	<property name="Rate" type="d" access="read"/>
	<property name="Metadata" type="a{sv}" access="read"/>
	<property name="Volume" type="d" access="readwrite"/>
	<property name="Position" type="x" access="read"/>
	<property name="MinimumRate" type="d" access="read"/>
	<property name="MaximumRate" type="d" access="read"/>
	<property name="CanGoNext" type="b" access="read"/>
	<property name="CanGoPrevious" type="b" access="read"/>
	<property name="CanPlay" type="b" access="read"/>
	<property name="CanPause" type="b" access="read"/>
	<property name="CanSeek" type="b" access="read"/>
	<property name="CanControl" type="b" access="read"/>
</interface>
</node>)";

// The session bus as GDBus would find it, except that nothing is autolaunched: without
// DBUS_SESSION_BUS_ADDRESS and without a bus socket in XDG_RUNTIME_DIR there is none.
std::string SessionBusAddress()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && address[0] != '\0')
		return address;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || runtime[0] != '/')
		return "";
	const std::string path = std::string(runtime) + "/bus";
	struct stat info;
	if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
		return "";
	gchar* escaped = g_dbus_address_escape_value(path.c_str());
	std::string result = std::string("unix:path=") + escaped;
	g_free(escaped);
	return result;
}

// Object paths take letters, digits and "_" only.
std::string PathPart(const std::string& text)
{
	std::string part = text;
	for (char& c : part) {
		if (!g_ascii_isalnum(c))
			c = '_';
	}
	return part.empty() ? std::string("player") : part;
}

// D-Bus strings must be UTF-8; the service's texts are handed on as they came.
GVariant* Utf8(const std::string& text)
{
	gchar* valid = g_utf8_make_valid(text.c_str(), gssize(text.size()));
	GVariant* value = g_variant_new_string(valid);
	g_free(valid);
	return value;
}

} // namespace

using Request = MediaSession::Request;
using State = MediaSession::State;
using Track = MediaSession::Track;
using Abilities = MediaSession::Abilities;
using enum MediaSession::Request;
using enum MediaSession::State;

namespace {

// The module has no kits: the clock is read here (system_time's clock, microseconds).
bigtime_t Now()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

struct BusSession final : BPrivate::BusMediaSession
{
	BusSession(const char* name, const char* identity, const char* desktopEntry,
	           BPrivate::BusRequestHandler handler);
	~BusSession() override;

	void SetTrack(const Track& track) override;
	void SetState(State state, bigtime_t position) override;
	void Seeked(bigtime_t position) override;
	void SetVolume(double volume) override;
	void SetAbilities(const Abilities& abilities) override;
	std::string BusName() const override;

	// On the session's thread.
	void Run();
	void Connect();
	void Own(const std::string& busName);
	void Disconnect();
	void Flush();
	void Post(Request request, int64 position = 0, double volume = 0) const;
	void MethodCall(const char* interface, const char* method, GVariant* parameters,
	                GDBusMethodInvocation* invocation);
	GVariant* Property(const char* interface, const char* property) const; // fLock held
	GVariant* Metadata() const;                                            // fLock held
	std::string TrackPath(uint64 number) const;
	bigtime_t CurrentPosition() const; // fLock held

	// Any thread, fLock held: the bus hears of `property` soon (and of fSeeks).
	void Changed(const char* property);
	void ScheduleFlush();

	// GDBus's callbacks, on the session's thread; `data` is the BusSession.
	static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
	                         const gchar* method, GVariant* parameters,
	                         GDBusMethodInvocation* invocation, gpointer data);
	static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*,
	                               const gchar* interface, const gchar* property, GError** error,
	                               gpointer data);
	static gboolean OnSetProperty(GDBusConnection*, const gchar*, const gchar*,
	                              const gchar* interface, const gchar* property, GVariant* value,
	                              GError** error, gpointer data);
	static void OnNameAcquired(GDBusConnection*, const gchar* name, gpointer data);
	static void OnNameLost(GDBusConnection*, const gchar* name, gpointer data);
	static gboolean OwnInstanceName(gpointer data);
	static void OnClosed(GDBusConnection*, gboolean, GError*, gpointer data);
	static gboolean OnFlush(gpointer data);
	static const GDBusInterfaceVTable kVTable;

	const std::string fName;
	const std::string fIdentity;
	const std::string fDesktopEntry;
	const std::string fAddress;
	const BPrivate::BusRequestHandler fHandler;

	// What was published, and what the bus has not heard of yet.
	mutable std::mutex fLock;
	Track fTrack;
	State fState = kStopped;
	bigtime_t fPosition = 0;
	bigtime_t fPositionTime = 0;
	double fVolume = 1.0;
	Abilities fAbilities;
	std::set<std::string> fChanged;
	std::vector<bigtime_t> fSeeks;
	bool fFlushPending = false;
	bool fConnected = false; // a live connection that hears of changes
	std::string fBusName;

	GMainContext* fContext;
	GCancellable* fCancellable;
	std::atomic<bool> fStopping{false};
	std::thread fThread;

	// Only on the session's thread.
	GDBusConnection* fConnection = nullptr;
	GDBusNodeInfo* fNode = nullptr;
	guint fObjects[2] = {0, 0};
	guint fOwner = 0;
	gulong fClosedHandler = 0;
	bool fTriedInstanceName = false;
};

BusSession::BusSession(const char* name, const char* identity, const char* desktopEntry,
                       BPrivate::BusRequestHandler handler)
    : fName(name), fIdentity(identity), fDesktopEntry(desktopEntry), fAddress(SessionBusAddress()),
      fHandler(std::move(handler)), fContext(g_main_context_new()),
      fCancellable(g_cancellable_new())
{
	// Without a bus there is nothing to serve, so no thread either.
	if (!fAddress.empty())
		fThread = std::thread([this] { Run(); });
}

BusSession::~BusSession()
{
	fStopping = true;
	g_cancellable_cancel(fCancellable);
	g_main_context_wakeup(fContext);
	if (fThread.joinable())
		fThread.join();
	g_object_unref(fCancellable);
	g_main_context_unref(fContext);
}

void BusSession::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer data)
{
	static_cast<BusSession*>(data)->MethodCall(interface, method, parameters, invocation);
}

GVariant* BusSession::OnGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                    const gchar* interface, const gchar* property, GError** error,
                                    gpointer data)
{
	BusSession* impl = static_cast<BusSession*>(data);
	std::lock_guard<std::mutex> hold(impl->fLock);
	GVariant* value = impl->Property(interface, property);
	if (value == nullptr)
		g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
	return value;
}

gboolean BusSession::OnSetProperty(GDBusConnection*, const gchar*, const gchar*,
                                   const gchar* interface, const gchar* property, GVariant* value,
                                   GError** error, gpointer data)
{
	if (g_strcmp0(interface, kPlayerInterface) != 0 || g_strcmp0(property, "Volume") != 0) {
		g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only",
		            property);
		return FALSE;
	}
	// The program applies it and publishes the volume it took.
	static_cast<BusSession*>(data)->Post(MediaSession::kSetVolume, 0,
	                                     std::max(0.0, g_variant_get_double(value)));
	return TRUE;
}

const GDBusInterfaceVTable BusSession::kVTable = {
    OnMethodCall, OnGetProperty, OnSetProperty, {nullptr}};

void BusSession::OnNameAcquired(GDBusConnection*, const gchar* name, gpointer data)
{
	BusSession* impl = static_cast<BusSession*>(data);
	std::lock_guard<std::mutex> hold(impl->fLock);
	impl->fBusName = name;
}

gboolean BusSession::OwnInstanceName(gpointer data)
{
	BusSession* impl = static_cast<BusSession*>(data);
	if (impl->fConnection != nullptr && !g_dbus_connection_is_closed(impl->fConnection))
		impl->Own(kBusNamePrefix + impl->fName + ".instance" + std::to_string(getpid()));
	return G_SOURCE_REMOVE;
}

void BusSession::OnNameLost(GDBusConnection*, const gchar*, gpointer data)
{
	BusSession* impl = static_cast<BusSession*>(data);
	{
		std::lock_guard<std::mutex> hold(impl->fLock);
		impl->fBusName.clear();
	}
	// Another process is this player already: take the name the convention gives a second
	// instance, once, outside this callback of the first name's owner.
	if (!impl->fTriedInstanceName && impl->fConnection != nullptr &&
	    !g_dbus_connection_is_closed(impl->fConnection)) {
		impl->fTriedInstanceName = true;
		GSource* source = g_idle_source_new();
		g_source_set_callback(source, OwnInstanceName, impl, nullptr);
		g_source_attach(source, impl->fContext);
		g_source_unref(source);
	}
}

void BusSession::OnClosed(GDBusConnection*, gboolean, GError*, gpointer data)
{
	BusSession* impl = static_cast<BusSession*>(data);
	std::lock_guard<std::mutex> hold(impl->fLock);
	impl->fConnected = false;
	impl->fBusName.clear();
}

gboolean BusSession::OnFlush(gpointer data)
{
	static_cast<BusSession*>(data)->Flush();
	return G_SOURCE_REMOVE;
}

void BusSession::Run()
{
	g_main_context_push_thread_default(fContext);
	Connect();
	while (!fStopping.load())
		g_main_context_iteration(fContext, TRUE);
	Disconnect();
	g_main_context_pop_thread_default(fContext);
}

void BusSession::Connect()
{
	if (fAddress.empty())
		return;
	GError* error = nullptr;
	fConnection = g_dbus_connection_new_for_address_sync(
	    fAddress.c_str(),
	    GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
	                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
	    nullptr, fCancellable, &error);
	if (fConnection == nullptr) {
		g_clear_error(&error);
		return;
	}
	// A bus that goes away ends the session, not the program.
	g_dbus_connection_set_exit_on_close(fConnection, FALSE);
	fClosedHandler = g_signal_connect(fConnection, "closed", G_CALLBACK(OnClosed), this);
	fNode = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
	for (int i = 0; i < 2; i++) {
		fObjects[i] = g_dbus_connection_register_object(
		    fConnection, kObjectPath, fNode->interfaces[i], &kVTable, this, nullptr, nullptr);
	}
	{
		std::lock_guard<std::mutex> hold(fLock);
		// Whoever looks now reads the current values; nothing earlier needs telling.
		fConnected = !g_dbus_connection_is_closed(fConnection);
		fChanged.clear();
		fSeeks.clear();
	}
	Own(kBusNamePrefix + fName);
}

void BusSession::Own(const std::string& busName)
{
	if (fOwner != 0)
		g_bus_unown_name(fOwner);
	fOwner = g_bus_own_name_on_connection(fConnection, busName.c_str(),
	                                      G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, OnNameAcquired,
	                                      OnNameLost, this, nullptr);
}

void BusSession::Disconnect()
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		fConnected = false;
		fBusName.clear();
	}
	if (fOwner != 0)
		g_bus_unown_name(fOwner);
	if (fConnection != nullptr) {
		for (guint object : fObjects) {
			if (object != 0)
				g_dbus_connection_unregister_object(fConnection, object);
		}
		g_signal_handler_disconnect(fConnection, fClosedHandler);
		if (!g_dbus_connection_is_closed(fConnection))
			g_dbus_connection_close_sync(fConnection, nullptr, nullptr);
		g_object_unref(fConnection);
		fConnection = nullptr;
	}
	if (fNode != nullptr)
		g_dbus_node_info_unref(fNode);
	fNode = nullptr;
}

void BusSession::Changed(const char* property)
{
	fChanged.insert(property);
	ScheduleFlush();
}

void BusSession::ScheduleFlush()
{
	if (!fConnected || fFlushPending)
		return;
	fFlushPending = true;
	GSource* source = g_idle_source_new();
	g_source_set_callback(source, OnFlush, this, nullptr);
	g_source_attach(source, fContext);
	g_source_unref(source);
}

void BusSession::Flush()
{
	std::set<std::string> changed;
	std::vector<bigtime_t> seeks;
	GVariantBuilder properties;
	g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
	{
		std::lock_guard<std::mutex> hold(fLock);
		changed.swap(fChanged);
		seeks.swap(fSeeks);
		fFlushPending = false;
		for (const std::string& name : changed)
			g_variant_builder_add(&properties, "{sv}", name.c_str(),
			                      Property(kPlayerInterface, name.c_str()));
	}
	if (fConnection == nullptr || g_dbus_connection_is_closed(fConnection)) {
		g_variant_builder_clear(&properties);
		return;
	}
	if (changed.empty()) {
		g_variant_builder_clear(&properties);
	} else {
		const gchar* const invalidated[] = {nullptr};
		g_dbus_connection_emit_signal(
		    fConnection, nullptr, kObjectPath, "org.freedesktop.DBus.Properties",
		    "PropertiesChanged",
		    g_variant_new("(sa{sv}^as)", kPlayerInterface, &properties, invalidated), nullptr);
	}
	for (bigtime_t position : seeks) {
		g_dbus_connection_emit_signal(fConnection, nullptr, kObjectPath, kPlayerInterface, "Seeked",
		                              g_variant_new("(x)", gint64(position)), nullptr);
	}
}

void BusSession::Post(Request request, int64 position, double volume) const
{
	fHandler(request, position, volume);
}

void BusSession::MethodCall(const char* interface, const char* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation)
{
	static const struct
	{
		const char* method;
		Request request;
	} kPlain[] = {
	    {"Play", kPlay}, {"Pause", kPause}, {"PlayPause", kPlayPause},
	    {"Stop", kStop}, {"Next", kNext},   {"Previous", kPrevious},
	};
	if (g_strcmp0(interface, kPlayerInterface) == 0) {
		for (const auto& plain : kPlain) {
			if (g_strcmp0(method, plain.method) == 0)
				Post(plain.request);
		}
		if (g_strcmp0(method, "Seek") == 0) {
			gint64 offset = 0;
			g_variant_get(parameters, "(x)", &offset);
			Post(kSeek, offset);
		} else if (g_strcmp0(method, "SetPosition") == 0) {
			const gchar* track = nullptr;
			gint64 position = 0;
			g_variant_get(parameters, "(&ox)", &track, &position);
			bool current;
			{
				std::lock_guard<std::mutex> hold(fLock);
				// A position for another track, or beyond this one, is ignored.
				current = fTrack.number != 0 && TrackPath(fTrack.number) == track &&
				          position >= 0 && (fTrack.length <= 0 || position <= fTrack.length);
			}
			if (current)
				Post(kSetPosition, position);
		} else if (g_strcmp0(method, "OpenUri") == 0) {
			g_dbus_method_invocation_return_dbus_error(
			    invocation, "org.freedesktop.DBus.Error.NotSupported", "This player opens no URI");
			return;
		}
	}
	// Raise and Quit: the player can do neither (CanRaise and CanQuit are false).
	g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::string BusSession::TrackPath(uint64 number) const
{
	return "/org/" + PathPart(fName) + "/track/" + std::to_string(number);
}

bigtime_t BusSession::CurrentPosition() const
{
	bigtime_t position = fPosition;
	if (fState == kPlaying)
		position += Now() - fPositionTime;
	if (fTrack.length > 0)
		position = std::min(position, fTrack.length);
	return std::max<bigtime_t>(0, position);
}

GVariant* BusSession::Metadata() const
{
	GVariantBuilder metadata;
	g_variant_builder_init(&metadata, G_VARIANT_TYPE("a{sv}"));
	if (fTrack.number == 0) {
		g_variant_builder_add(&metadata, "{sv}", "mpris:trackid",
		                      g_variant_new_object_path(kNoTrack));
		return g_variant_builder_end(&metadata);
	}
	g_variant_builder_add(&metadata, "{sv}", "mpris:trackid",
	                      g_variant_new_object_path(TrackPath(fTrack.number).c_str()));
	if (fTrack.length > 0)
		g_variant_builder_add(&metadata, "{sv}", "mpris:length",
		                      g_variant_new_int64(fTrack.length));
	g_variant_builder_add(&metadata, "{sv}", "xesam:title", Utf8(fTrack.title));
	GVariant* artist = Utf8(fTrack.artist);
	g_variant_builder_add(&metadata, "{sv}", "xesam:artist",
	                      g_variant_new_array(G_VARIANT_TYPE_STRING, &artist, 1));
	g_variant_builder_add(&metadata, "{sv}", "xesam:album", Utf8(fTrack.album));
	struct stat info;
	if (!fTrack.artPath.empty() && stat(fTrack.artPath.c_str(), &info) == 0) {
		if (gchar* uri = g_filename_to_uri(fTrack.artPath.c_str(), nullptr, nullptr)) {
			g_variant_builder_add(&metadata, "{sv}", "mpris:artUrl", g_variant_new_string(uri));
			g_free(uri);
		}
	}
	return g_variant_builder_end(&metadata);
}

GVariant* BusSession::Property(const char* interface, const char* property) const
{
	const std::string name = property;
	if (g_strcmp0(interface, kRootInterface) == 0) {
		if (name == "CanQuit" || name == "CanRaise" || name == "HasTrackList")
			return g_variant_new_boolean(FALSE);
		if (name == "Identity")
			return g_variant_new_string(fIdentity.c_str());
		if (name == "DesktopEntry")
			return g_variant_new_string(fDesktopEntry.c_str());
		if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes")
			return g_variant_new_strv(nullptr, 0);
		return nullptr;
	}
	if (name == "PlaybackStatus") {
		const char* status = fState == kPlaying  ? "Playing"
		                     : fState == kPaused ? "Paused"
		                                         : "Stopped";
		return g_variant_new_string(status);
	}
	if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
		return g_variant_new_double(1.0);
	if (name == "Metadata")
		return Metadata();
	if (name == "Volume")
		return g_variant_new_double(fVolume);
	if (name == "Position")
		return g_variant_new_int64(CurrentPosition());
	const std::pair<const char*, bool> flags[] = {
	    {"CanGoNext", fAbilities.canGoNext}, {"CanGoPrevious", fAbilities.canGoPrevious},
	    {"CanPlay", fAbilities.canPlay},     {"CanPause", fAbilities.canPause},
	    {"CanSeek", fAbilities.canSeek},     {"CanControl", true},
	};
	for (const auto& [flag, value] : flags) {
		if (name == flag)
			return g_variant_new_boolean(value);
	}
	return nullptr;
}

// #pragma mark - the caller's side

void BusSession::SetTrack(const Track& track)
{
	std::lock_guard<std::mutex> hold(fLock);
	Track& current = fTrack;
	if (track.number == current.number && track.title == current.title &&
	    track.artist == current.artist && track.album == current.album &&
	    track.length == current.length && track.artPath == current.artPath)
		return;
	current = track;
	Changed("Metadata");
}

void BusSession::SetState(State state, bigtime_t position)
{
	std::lock_guard<std::mutex> hold(fLock);
	if (state != fState) {
		fState = state;
		Changed("PlaybackStatus");
	}
	fPosition = position;
	fPositionTime = Now();
}

void BusSession::Seeked(bigtime_t position)
{
	std::lock_guard<std::mutex> hold(fLock);
	fPosition = position;
	fPositionTime = Now();
	fSeeks.push_back(position);
	ScheduleFlush();
}

void BusSession::SetVolume(double volume)
{
	std::lock_guard<std::mutex> hold(fLock);
	if (volume == fVolume)
		return;
	fVolume = volume;
	Changed("Volume");
}

void BusSession::SetAbilities(const Abilities& abilities)
{
	std::lock_guard<std::mutex> hold(fLock);
	Abilities& current = fAbilities;
	const std::pair<const char*, bool Abilities::*> flags[] = {
	    {"CanPlay", &Abilities::canPlay},
	    {"CanPause", &Abilities::canPause},
	    {"CanSeek", &Abilities::canSeek},
	    {"CanGoNext", &Abilities::canGoNext},
	    {"CanGoPrevious", &Abilities::canGoPrevious},
	};
	for (const auto& [name, flag] : flags) {
		if (current.*flag != abilities.*flag)
			Changed(name);
	}
	current = abilities;
}

std::string BusSession::BusName() const
{
	std::lock_guard<std::mutex> hold(fLock);
	return fBusName;
}

BPrivate::BusMediaSession* NewBusMediaSession(const char* name, const char* identity,
                                              const char* desktopEntry,
                                              BPrivate::BusRequestHandler handler)
{
	return new BusSession(name, identity, desktopEntry, std::move(handler));
}
