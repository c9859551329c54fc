// MediaSession over libdbus, in the desktop-bus module (DesktopBus.h): the MPRIS interfaces
// org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2 on a
// private connection to the session bus, served by a thread of its own (BusLoop). The
// connection is touched on that thread only; the callers' side meets it only in the
// published record under fLock and in BusLoop::Wake(). Nothing on that thread waits for the
// bus: the handshake, the name and every reply go through the loop, so a bus that never
// answers leaves the session off the bus and its destructor still returns at once.
#include "DesktopBus.h"

#include "BusLoop.h"

#include <dbus/dbus.h>

#include <string.h>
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

// The one object served: Connect() registers OnMessage here, and Flush() sends its signals from
// the same path.
const char* const kObjectPath = "/org/mpris/MediaPlayer2";
// OnHello() appends fName, so a session named "player" asks for org.mpris.MediaPlayer2.player.
const char* const kBusNamePrefix = "org.mpris.MediaPlayer2.";
const char* const kRootInterface = "org.mpris.MediaPlayer2";
const char* const kPlayerInterface = "org.mpris.MediaPlayer2.Player";
const char* const kPropertiesInterface = "org.freedesktop.DBus.Properties";
const char* const kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";
// Metadata() gives this as mpris:trackid while fTrack.number is 0, because the entry must hold a
// valid object path even with nothing loaded.
const char* const kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// Handed out verbatim by Introspect, so it has to be kept in step by hand with kMethods in
// Answer(), the two property lists below and Property(). The Peer methods are listed though
// Answer() does not know them: libdbus answers that interface itself.
const char* const kIntrospection =
    R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
<interface name="org.freedesktop.DBus.Introspectable">
	<method name="Introspect"><arg direction="out" name="xml_data" type="s"/></method>
</interface>
<interface name="org.freedesktop.DBus.Peer">
	<method name="Ping"/>
	<method name="GetMachineId"><arg direction="out" name="machine_uuid" type="s"/></method>
</interface>
<interface name="org.freedesktop.DBus.Properties">
	<method name="Get">
		<arg direction="in" name="interface_name" type="s"/>
		<arg direction="in" name="property_name" type="s"/>
		<arg direction="out" name="value" type="v"/>
	</method>
	<method name="GetAll">
		<arg direction="in" name="interface_name" type="s"/>
		<arg direction="out" name="properties" type="a{sv}"/>
	</method>
	<method name="Set">
		<arg direction="in" name="interface_name" type="s"/>
		<arg direction="in" name="property_name" type="s"/>
		<arg direction="in" name="value" type="v"/>
	</method>
	<signal name="PropertiesChanged">
		<arg name="interface_name" type="s"/>
		<arg name="changed_properties" type="a{sv}"/>
		<arg name="invalidated_properties" type="as"/>
	</signal>
</interface>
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

// What GetAll answers with, as the introspection above lists them.
const char* const kRootProperties[] = {
    "CanQuit",
    "CanRaise",
    "HasTrackList",
    "Identity",
    "DesktopEntry",
    "SupportedUriSchemes",
    "SupportedMimeTypes",
};
// AnswerProperties() takes a name as known only if it is listed here, and Property() must write a
// value for each one. A name Property() does not know would leave a dictionary entry without its
// value, which makes the message malformed.
const char* const kPlayerProperties[] = {
    "PlaybackStatus", "Rate",        "Metadata",   "Volume",        "Position",
    "MinimumRate",    "MaximumRate", "CanGoNext",  "CanGoPrevious", "CanPlay",
    "CanPause",       "CanSeek",     "CanControl",
};

// The session bus as libdbus's own bus lookup would find it, except that nothing is
// autolaunched: without DBUS_SESSION_BUS_ADDRESS and without a bus socket in XDG_RUNTIME_DIR
// there is none.
std::string SessionBusAddress()
{
	// An empty variable counts as unset and falls through to the socket in XDG_RUNTIME_DIR.
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && address[0] != '\0') {
		// libdbus would start a bus for an "autolaunch:" entry.
		DBusAddressEntry** entries = nullptr;
		int count = 0;
		// A malformed address means no bus. It does not fall back to the runtime directory, since
		// the user did name a bus.
		if (!dbus_parse_address(address, &entries, &count, nullptr))
			return "";
		// The variable may hold several addresses separated by ";". One autolaunch entry rejects
		// the whole list: "unix:path=/tmp/bus;autolaunch:" gives an empty string, because libdbus
		// would reach the second entry when the first fails.
		bool launches = false;
		for (int i = 0; i < count; i++)
			launches |= strcmp(dbus_address_entry_get_method(entries[i]), "autolaunch") == 0;
		dbus_address_entries_free(entries);
		return launches ? "" : address;
	}
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	// A relative path would depend on the current directory, so only an absolute one is taken.
	if (runtime == nullptr || runtime[0] != '/')
		return "";
	const std::string path = std::string(runtime) + "/bus";
	struct stat info;
	// Checking for a socket here lets the constructor skip the thread altogether when no bus is
	// there.
	if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
		return "";
	// Bytes with a meaning in an address, such as "," or ";", have to be escaped in the path. The
	// result belongs to libdbus's allocator, hence dbus_free() below; null means out of memory.
	char* escaped = dbus_address_escape_value(path.c_str());
	if (escaped == nullptr)
		return "";
	std::string result = std::string("unix:path=") + escaped;
	dbus_free(escaped);
	return result;
}

// Unlike isalnum() this ignores the locale and accepts negative char values, so the bytes of a
// multi-byte character are simply not alphanumeric.
bool IsAsciiAlnum(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Object paths take letters, digits and "_" only.
std::string PathPart(const std::string& text)
{
	// Works byte by byte: "my-player" becomes "my_player", and a two-byte character becomes two
	// underscores.
	std::string part = text;
	for (char& c : part) {
		if (!IsAsciiAlnum(c))
			c = '_';
	}
	return part.empty() ? std::string("player") : part;
}

// D-Bus strings must be UTF-8 without zero bytes; the service's texts are handed on as they
// came, each byte that starts no valid character replaced by U+FFFD.
std::string Utf8(const std::string& text)
{
	// Valid sequences are copied whole, while a bad byte is replaced alone and scanning resumes at
	// the very next byte. C3 28 therefore gives U+FFFD and "(", and a text cut off after E2 82
	// gives two U+FFFD.
	std::string valid;
	valid.reserve(text.size());
	const size_t size = text.size();
	for (size_t i = 0; i < size;) {
		// The unsigned type matters: as a signed char, bytes from 0x80 up would be negative and
		// fail the comparisons below.
		const unsigned char lead = text[i];
		// Stays 0 for a byte that cannot start a character: zero, a stray continuation byte 80 to
		// BF, C0 and C1 (overlong forms) and F5 upwards.
		size_t length = 0;
		unsigned char low = 0x80, high = 0xbf; // the range of the second byte
		if (lead >= 0x01 && lead <= 0x7f)
			length = 1;
		else if (lead >= 0xc2 && lead <= 0xdf)
			length = 2;
		else if (lead >= 0xe0 && lead <= 0xef) {
			length = 3;
			if (lead == 0xe0)
				low = 0xa0; // no overlong forms
			else if (lead == 0xed)
				high = 0x9f; // no surrogates
		} else if (lead >= 0xf0 && lead <= 0xf4) {
			length = 4;
			if (lead == 0xf0)
				low = 0x90;
			else if (lead == 0xf4)
				high = 0x8f; // nothing beyond U+10FFFF
		}
		// The length is checked against the end first, so the loop below never reads past a
		// truncated character.
		bool ok = length > 0 && i + length <= size;
		for (size_t k = 1; ok && k < length; k++) {
			const unsigned char next = text[i + k];
			// Only the second byte has a range that depends on the lead byte; the third and fourth
			// take the full 80 to BF.
			ok = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xbf;
		}
		if (ok) {
			valid.append(text, i, length);
			i += length;
		} else {
			valid += "\xef\xbf\xbd";
			i++;
		}
	}
	return valid;
}

// A file:// URI for an absolute path, or empty.
std::string FileUri(const std::string& path)
{
	// Metadata() relies on the empty result to leave out the cover when the track has none or its
	// path is relative.
	if (path.empty() || path[0] != '/')
		return "";
	static const char kHex[] = "0123456789ABCDEF";
	std::string uri = "file://";
	for (const char c : path) {
		if (IsAsciiAlnum(c) || strchr("!$&'()*+,-./:=@_~", c) != nullptr) {
			uri += c;
		} else {
			uri += '%';
			// The cast keeps the shift from working on a negative number: byte C3 gives 12 and 3,
			// thus "%C3".
			uri += kHex[(unsigned char)c >> 4];
			uri += kHex[c & 0xf];
		}
	}
	return uri;
}

// Writing values into a message.
void AppendVariant(DBusMessageIter* iter, int type, const void* value)
{
	// The type code doubles as the variant's signature, which holds for basic types only; arrays
	// need their own function, as in AppendStrings(). `value` points at the value, so for strings
	// and paths it is the address of a char pointer.
	const char signature[] = {char(type), '\0'};
	DBusMessageIter variant;
	dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, signature, &variant);
	dbus_message_iter_append_basic(&variant, type, value);
	dbus_message_iter_close_container(iter, &variant);
}

void AppendString(DBusMessageIter* iter, const std::string& text)
{
	// The checked copy has to outlive the append, as `value` points into it. libdbus copies the
	// text into the message.
	const std::string valid = Utf8(text);
	const char* value = valid.c_str();
	AppendVariant(iter, DBUS_TYPE_STRING, &value);
}

void AppendBool(DBusMessageIter* iter, bool flag)
{
	// libdbus reads a boolean as a 32-bit dbus_bool_t, so the one-byte bool must be widened before
	// its address is passed.
	const dbus_bool_t value = flag;
	AppendVariant(iter, DBUS_TYPE_BOOLEAN, &value);
}

void AppendDouble(DBusMessageIter* iter, double value)
{
	AppendVariant(iter, DBUS_TYPE_DOUBLE, &value);
}

void AppendInt64(DBusMessageIter* iter, int64 number)
{
	const dbus_int64_t value = number;
	AppendVariant(iter, DBUS_TYPE_INT64, &value);
}

void AppendPath(DBusMessageIter* iter, const std::string& path)
{
	// No conversion here: the caller must pass a well-formed object path, as TrackPath() and
	// kNoTrack are.
	const char* value = path.c_str();
	AppendVariant(iter, DBUS_TYPE_OBJECT_PATH, &value);
}

void AppendStrings(DBusMessageIter* iter, const std::vector<std::string>& texts)
{
	// Containers nest and are closed in reverse order. An empty list still writes a typed, empty
	// array, which is what SupportedUriSchemes answers with.
	DBusMessageIter variant, array;
	dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "as", &variant);
	dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &array);
	for (const std::string& text : texts) {
		const std::string valid = Utf8(text);
		const char* value = valid.c_str();
		dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &value);
	}
	dbus_message_iter_close_container(&variant, &array);
	dbus_message_iter_close_container(iter, &variant);
}

// One {sv} of an a{sv}: the key, then the value that `append` writes.
template <typename Append> void AppendEntry(DBusMessageIter* dict, const char* key, Append append)
{
	// `append` must write exactly one variant into the entry, since the dictionary's type is fixed
	// at a{sv}. A dictionary entry is opened with a null signature because libdbus takes it from
	// the enclosing array.
	DBusMessageIter entry;
	dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
	dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
	append(&entry);
	dbus_message_iter_close_container(dict, &entry);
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
	// The monotonic clock does not jump when the wall clock is set, so differences between two
	// readings are real elapsed time. 5 s and 250000500 ns give 5250000. The cast comes before the
	// multiplication so that it is done in 64 bits.
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

// The two sides meet in a record of current values, not in a queue of messages. Setters store a
// value and mark its property name; the session's thread later reads whatever is current, both for
// Flush() and for a client's Get. A setter therefore never touches libdbus, and quick changes in a
// row collapse into one signal.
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
	void Call(DBusMessage* message, DBusPendingCallNotifyFunction notify);
	DBusMessage* Answer(DBusMessage* call);
	DBusMessage* AnswerProperties(DBusMessage* call, const char* method);
	bool Property(const char* interface, const char* property,
	              DBusMessageIter* iter) const; // fLock held
	void Metadata(DBusMessageIter* iter) const; // fLock held
	std::string TrackPath(uint64 number) const;
	bigtime_t CurrentPosition() const; // fLock held

	// Any thread, fLock held: the bus hears of `property` soon (and of fSeeks).
	void Changed(const char* property);
	void ScheduleFlush();

	// libdbus's callbacks, on the session's thread; `data` is the BusSession.
	static DBusHandlerResult OnMessage(DBusConnection*, DBusMessage* message, void* data);
	static DBusHandlerResult OnFilter(DBusConnection*, DBusMessage* message, void* data);
	static void OnHello(DBusPendingCall* pending, void* data);
	static void OnRequestName(DBusPendingCall* pending, void* data);

	// The const members up to fHandler are set before the thread starts and never change, so both
	// sides read them without fLock.
	const std::string fName;
	const std::string fIdentity;
	const std::string fDesktopEntry;
	const std::string fAddress;
	const BPrivate::BusRequestHandler fHandler;

	// What was published, and what the bus has not heard of yet.
	mutable std::mutex fLock;
	// Number 0 means no track. Metadata() then gives only the placeholder id, and SetPosition
	// requests are ignored.
	Track fTrack;
	State fState = kStopped;
	// The position as it was at fPositionTime. The two are written together, since
	// CurrentPosition() extrapolates from the pair while playing.
	bigtime_t fPosition = 0;
	bigtime_t fPositionTime = 0;
	double fVolume = 1.0;
	Abilities fAbilities;
	// Property names only. The values are looked up when Flush() builds the signal, so a property
	// changed three times is announced once, with its latest value.
	std::set<std::string> fChanged;
	// Unlike property changes, seeks are not merged: each is sent as its own Seeked signal in the
	// order it came.
	std::vector<bigtime_t> fSeeks;
	// Set from the first change until Flush() collects it, so that a burst of changes wakes the
	// loop once.
	bool fFlushPending = false;
	bool fConnected = false; // a live connection that hears of changes
	// Empty until the bus has granted a name, and again once the connection is lost.
	std::string fBusName;

	wf::BusLoop fLoop;
	// Atomic because the destructor sets it without taking fLock while the session's thread polls
	// it.
	std::atomic<bool> fStopping{false};
	std::thread fThread;

	// Only on the session's thread.
	DBusConnection* fConnection = nullptr;
	// Remembered here because the reply to RequestName holds only a result code, not the name it
	// is about.
	std::string fRequestedName;
	// Limits OnRequestName() to one further attempt; without it a refused instance name would be
	// requested over and over.
	bool fTriedInstanceName = false;
};

// The thread is started in the body, after all members are initialised, because Run() uses them at
// once. With no bus address the setters still work and keep the record, but nobody reads it and
// BusName() stays empty.
BusSession::BusSession(const char* name, const char* identity, const char* desktopEntry,
                       BPrivate::BusRequestHandler handler)
    : fName(name), fIdentity(identity), fDesktopEntry(desktopEntry), fAddress(SessionBusAddress()),
      fHandler(std::move(handler))
{
	// Without a bus there is nothing to serve, so no thread either.
	if (!fAddress.empty() && dbus_threads_init_default())
		fThread = std::thread([this] { Run(); });
}

BusSession::~BusSession()
{
	// The flag must be set before the wake, or the thread could wake, find nothing to do and go
	// back to waiting. Joining ensures that no callback still uses the object when its members are
	// destroyed.
	fStopping = true;
	fLoop.Wake();
	if (fThread.joinable())
		fThread.join();
}

void BusSession::Run()
{
	// If this fails, fConnection stays null and the thread remains in the loop until the
	// destructor ends it; there is no second attempt.
	Connect();
	while (!fStopping.load()) {
		if (fLoop.Iterate())
			Flush();
	}
	Disconnect();
}

void BusSession::Connect()
{
	DBusError error;
	dbus_error_init(&error);
	// A private connection is not shared with other libdbus users in the process, so this session
	// may close it. The error text is dropped, as the null result is all that counts.
	fConnection = dbus_connection_open_private(fAddress.c_str(), &error);
	dbus_error_free(&error);
	if (fConnection == nullptr)
		return;
	// A bus that goes away ends the session, not the program.
	dbus_connection_set_exit_on_disconnect(fConnection, FALSE);
	// The filter sees libdbus's local Disconnected signal, which is how the record learns that the
	// bus is gone. Filter and object path are in place before Hello is sent, so no early message
	// finds them missing.
	dbus_connection_add_filter(fConnection, OnFilter, this, nullptr);
	static const DBusObjectPathVTable kVTable = {nullptr, OnMessage, nullptr,
	                                             nullptr, nullptr,   nullptr};
	dbus_connection_register_object_path(fConnection, kObjectPath, &kVTable, this);
	fLoop.Attach(fConnection);
	// The handshake goes on in the loop; Hello's answer makes the connection a bus client.
	Call(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
	                                  "Hello"),
	     OnHello);
}

// Takes over the caller's reference to `message`, and accepts null so that callers need not check
// the allocation. `notify` runs later on this thread, when the reply, an error or the timeout is
// dispatched.
void BusSession::Call(DBusMessage* message, DBusPendingCallNotifyFunction notify)
{
	if (message == nullptr)
		return;
	DBusPendingCall* pending = nullptr;
	// libdbus can report success and still leave `pending` null, namely when the connection is
	// already closed. Then there is no reply to wait for and `notify` is not called.
	if (dbus_connection_send_with_reply(fConnection, message, &pending, DBUS_TIMEOUT_USE_DEFAULT) &&
	    pending != nullptr) {
		dbus_pending_call_set_notify(pending, notify, this, nullptr);
		// The connection holds its own reference until the reply arrives, so this one can go now.
		dbus_pending_call_unref(pending);
	}
	dbus_message_unref(message);
}

void BusSession::OnHello(DBusPendingCall* pending, void* data)
{
	BusSession* impl = static_cast<BusSession*>(data);
	// Stealing hands the reply's reference to this function. `unique` points into that message, so
	// it must be used before the unref at the end.
	DBusMessage* reply = dbus_pending_call_steal_reply(pending);
	const char* unique = nullptr;
	// An error reply is also a reply, and Disconnect() produces one for a call still waiting;
	// hence the check of the message type as well as of fStopping. If any condition fails,
	// fConnected stays false and no name is requested. The unique name must be set by hand because
	// Hello was sent directly and not through dbus_bus_register().
	if (reply != nullptr && !impl->fStopping.load() &&
	    dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
	    dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID) &&
	    dbus_bus_set_unique_name(impl->fConnection, unique)) {
		{
			std::lock_guard<std::mutex> hold(impl->fLock);
			// Whoever looks now reads the current values; nothing earlier needs telling.
			impl->fConnected = dbus_connection_get_is_connected(impl->fConnection);
			impl->fChanged.clear();
			impl->fSeeks.clear();
		}
		impl->Own(kBusNamePrefix + impl->fName);
	}
	if (reply != nullptr)
		dbus_message_unref(reply);
}

void BusSession::Own(const std::string& busName)
{
	// `name` below points into this member, and OnRequestName() publishes it if the bus agrees.
	fRequestedName = busName;
	DBusMessage* message = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
	                                                    DBUS_INTERFACE_DBUS, "RequestName");
	const char* name = fRequestedName.c_str();
	// Without this flag a taken name would put the session in the queue of waiting owners. With it
	// the bus answers at once that the name exists, and OnRequestName() can try another.
	const dbus_uint32_t flags = DBUS_NAME_FLAG_DO_NOT_QUEUE;
	if (message != nullptr)
		dbus_message_append_args(message, DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32, &flags,
		                         DBUS_TYPE_INVALID);
	Call(message, OnRequestName);
}

void BusSession::OnRequestName(DBusPendingCall* pending, void* data)
{
	BusSession* impl = static_cast<BusSession*>(data);
	DBusMessage* reply = dbus_pending_call_steal_reply(pending);
	dbus_uint32_t result = 0;
	// Decided before the lock is taken. A refusal, an error reply, a timeout and a malformed
	// answer all count as not owned.
	const bool owned =
	    reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
	    dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &result, DBUS_TYPE_INVALID) &&
	    (result == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER ||
	     result == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER);
	if (reply != nullptr)
		dbus_message_unref(reply);
	{
		std::lock_guard<std::mutex> hold(impl->fLock);
		if (owned)
			impl->fBusName = impl->fRequestedName;
		else
			impl->fBusName.clear();
	}
	// Another process is this player already: take the name the convention gives a second
	// instance, once.
	if (!owned && !impl->fTriedInstanceName && !impl->fStopping.load() &&
	    dbus_connection_get_is_connected(impl->fConnection)) {
		impl->fTriedInstanceName = true;
		// For process 4242 and the name "player" this asks for
		// org.mpris.MediaPlayer2.player.instance4242. The process id keeps instances apart.
		impl->Own(kBusNamePrefix + impl->fName + ".instance" + std::to_string(getpid()));
	}
}

DBusHandlerResult BusSession::OnFilter(DBusConnection*, DBusMessage* message, void* data)
{
	if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
		BusSession* impl = static_cast<BusSession*>(data);
		std::lock_guard<std::mutex> hold(impl->fLock);
		impl->fConnected = false;
		impl->fBusName.clear();
	}
	// Returned for the Disconnected signal too: the filter only observes, and other handlers must
	// still get every message.
	return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void BusSession::Disconnect()
{
	{
		// The record is cleared even if Connect() failed, and before closing, so from here on
		// setters no longer schedule a flush.
		std::lock_guard<std::mutex> hold(fLock);
		fConnected = false;
		fBusName.clear();
	}
	if (fConnection == nullptr)
		return;
	// Closing fails the calls still waiting for a reply; dispatching them (their callbacks
	// see fStopping) is what lets the connection go.
	dbus_connection_close(fConnection);
	while (dbus_connection_dispatch(fConnection) == DBUS_DISPATCH_DATA_REMAINS) {
	}
	// Path and filter carry a plain pointer to this object, so both are removed before the last
	// reference is given up. A filter is found again by function and data, which must match those
	// given in Connect().
	dbus_connection_unregister_object_path(fConnection, kObjectPath);
	dbus_connection_remove_filter(fConnection, OnFilter, this);
	fLoop.Detach();
	// libdbus requires a private connection to be closed before its last unref, which was done
	// above.
	dbus_connection_unref(fConnection);
	fConnection = nullptr;
}

void BusSession::Changed(const char* property)
{
	fChanged.insert(property);
	ScheduleFlush();
}

void BusSession::ScheduleFlush()
{
	// Without a connection the name just stays in fChanged, and OnHello() discards it because a
	// new client reads current values anyway. With a flush pending, the wake already sent covers
	// this change as well.
	if (!fConnected || fFlushPending)
		return;
	fFlushPending = true;
	fLoop.Wake();
}

// Sends one PropertiesChanged for all marked properties, then the seeks. If SetVolume(0.3),
// SetVolume(0.5) and SetState(kPaused) come before the thread wakes, clients get a single signal
// with PlaybackStatus "Paused" and Volume 0.5.
void BusSession::Flush()
{
	// Nobody can hear the changes, so they are dropped. The pending flag must be reset too, or
	// ScheduleFlush() would hold back every later wake.
	if (fConnection == nullptr || !dbus_connection_get_is_connected(fConnection)) {
		std::lock_guard<std::mutex> hold(fLock);
		fChanged.clear();
		fSeeks.clear();
		fFlushPending = false;
		return;
	}
	DBusMessage* changed =
	    dbus_message_new_signal(kObjectPath, kPropertiesInterface, "PropertiesChanged");
	if (changed == nullptr)
		return;
	std::vector<bigtime_t> seeks;
	bool any;
	{
		std::lock_guard<std::mutex> hold(fLock);
		// The seeks are moved out so that they can be sent after the lock is released. Clearing
		// the flag in the same locked section as reading the names means a change made afterwards
		// schedules a flush of its own and is not lost.
		seeks.swap(fSeeks);
		fFlushPending = false;
		any = !fChanged.empty();
		DBusMessageIter iter, dict, invalidated;
		dbus_message_iter_init_append(changed, &iter);
		dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &kPlayerInterface);
		dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
		for (const std::string& name : fChanged) {
			AppendEntry(&dict, name.c_str(), [&](DBusMessageIter* entry) {
				// The result can be ignored because the setters pass Changed() only names that
				// Property() knows.
				Property(kPlayerInterface, name.c_str(), entry);
			});
		}
		dbus_message_iter_close_container(&iter, &dict);
		// The signal's signature is sa{sv}as, so the list of invalidated properties has to be
		// present even though it is empty: values are sent along instead.
		dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &invalidated);
		dbus_message_iter_close_container(&iter, &invalidated);
		fChanged.clear();
	}
	// A flush caused by Seeked() alone has no changed names, and the prepared signal is thrown
	// away unsent.
	if (any)
		dbus_connection_send(fConnection, changed, nullptr);
	dbus_message_unref(changed);
	for (bigtime_t position : seeks) {
		DBusMessage* seeked = dbus_message_new_signal(kObjectPath, kPlayerInterface, "Seeked");
		const dbus_int64_t value = position;
		if (seeked == nullptr)
			continue;
		dbus_message_append_args(seeked, DBUS_TYPE_INT64, &value, DBUS_TYPE_INVALID);
		// Sending queues the message with a reference of its own, so the local one is released
		// right after.
		dbus_connection_send(fConnection, seeked, nullptr);
		dbus_message_unref(seeked);
	}
}

// Runs the program's handler on the session's thread. Callers must not hold fLock here: it is not
// recursive, and a handler that calls SetVolume() or another setter directly would deadlock.
void BusSession::Post(Request request, int64 position, double volume) const
{
	fHandler(request, position, volume);
}

DBusHandlerResult BusSession::OnMessage(DBusConnection* connection, DBusMessage* message,
                                        void* data)
{
	if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
		return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
	DBusMessage* reply = static_cast<BusSession*>(data)->Answer(message);
	// Answer() returns null only when a message could not be allocated; wrong calls get an error
	// reply instead. This result tells libdbus to try the message again later.
	if (reply == nullptr)
		return DBUS_HANDLER_RESULT_NEED_MEMORY;
	// A caller may state that it wants no reply. The call has been carried out all the same.
	if (!dbus_message_get_no_reply(message))
		dbus_connection_send(connection, reply, nullptr);
	dbus_message_unref(reply);
	return DBUS_HANDLER_RESULT_HANDLED;
}

// Checks a call in three steps: the method must be known, its arguments must have the listed
// signature, and then it is carried out. Requests to the player are only posted, so the empty
// reply means "received", not "done".
DBusMessage* BusSession::Answer(DBusMessage* call)
{
	const char* interface = dbus_message_get_interface(call);
	const char* method = dbus_message_get_member(call);
	// A call may leave out the interface: then the method's name alone says which.
	auto is = [&](const char* wantedInterface, const char* wantedMethod) {
		// `method` may be null in a malformed call, so the lookup below tests that before it uses
		// this.
		return (interface == nullptr || strcmp(interface, wantedInterface) == 0) &&
		       strcmp(method, wantedMethod) == 0;
	};
	static const struct
	{
		const char* interface;
		const char* method;
		const char* signature;
	} kMethods[] = {
	    {kIntrospectableInterface, "Introspect", ""},
	    {kPropertiesInterface, "Get", "ss"},
	    {kPropertiesInterface, "GetAll", "s"},
	    {kPropertiesInterface, "Set", "ssv"},
	    {kRootInterface, "Raise", ""},
	    {kRootInterface, "Quit", ""},
	    {kPlayerInterface, "Play", ""},
	    {kPlayerInterface, "Pause", ""},
	    {kPlayerInterface, "PlayPause", ""},
	    {kPlayerInterface, "Stop", ""},
	    {kPlayerInterface, "Next", ""},
	    {kPlayerInterface, "Previous", ""},
	    {kPlayerInterface, "Seek", "x"},
	    {kPlayerInterface, "SetPosition", "ox"},
	    {kPlayerInterface, "OpenUri", "s"},
	};
	const auto* known =
	    method == nullptr
	        ? std::end(kMethods)
	        : std::find_if(std::begin(kMethods), std::end(kMethods),
	                       [&](const auto& entry) { return is(entry.interface, entry.method); });
	if (known == std::end(kMethods)) {
		return dbus_message_new_error_printf(call, DBUS_ERROR_UNKNOWN_METHOD,
		                                     "No method %s.%s here", interface ? interface : "",
		                                     method ? method : "");
	}
	// Seek called with a 32-bit integer is answered with "Seek takes (x), not (i)". The code after
	// this point, including AnswerProperties(), reads its arguments without checking types again
	// and depends on this test.
	if (!dbus_message_has_signature(call, known->signature)) {
		return dbus_message_new_error_printf(call, DBUS_ERROR_INVALID_ARGS,
		                                     "%s takes (%s), not (%s)", method, known->signature,
		                                     dbus_message_get_signature(call));
	}
	if (strcmp(known->interface, kPropertiesInterface) == 0)
		return AnswerProperties(call, method);
	if (is(kIntrospectableInterface, "Introspect")) {
		DBusMessage* reply = dbus_message_new_method_return(call);
		if (reply != nullptr)
			dbus_message_append_args(reply, DBUS_TYPE_STRING, &kIntrospection, DBUS_TYPE_INVALID);
		return reply;
	}

	static const struct
	{
		const char* method;
		Request request;
	} kPlain[] = {
	    {"Play", kPlay}, {"Pause", kPause}, {"PlayPause", kPlayPause},
	    {"Stop", kStop}, {"Next", kNext},   {"Previous", kPrevious},
	};
	// At most one entry matches. Introspect has returned by now, and the other methods fall
	// through to the checks below.
	for (const auto& plain : kPlain) {
		if (is(kPlayerInterface, plain.method))
			Post(plain.request);
	}
	if (is(kPlayerInterface, "Seek")) {
		dbus_int64_t offset = 0;
		dbus_message_get_args(call, nullptr, DBUS_TYPE_INT64, &offset, DBUS_TYPE_INVALID);
		// The offset is relative to the current position and may be negative; it is passed on
		// unclamped.
		Post(kSeek, offset);
	} else if (is(kPlayerInterface, "SetPosition")) {
		const char* track = nullptr;
		dbus_int64_t position = 0;
		dbus_message_get_args(call, nullptr, DBUS_TYPE_OBJECT_PATH, &track, DBUS_TYPE_INT64,
		                      &position, DBUS_TYPE_INVALID);
		// Decided under the lock but posted after it. With a length of 180000000 a position of
		// 200000000 is dropped, yet the caller still gets an ordinary reply. A length of 0 or less
		// means unknown, so there is no upper bound.
		bool current;
		{
			std::lock_guard<std::mutex> hold(fLock);
			// A position for another track, or beyond this one, is ignored.
			current = track != nullptr && fTrack.number != 0 && TrackPath(fTrack.number) == track &&
			          position >= 0 && (fTrack.length <= 0 || position <= fTrack.length);
		}
		if (current)
			Post(kSetPosition, position);
	} else if (is(kPlayerInterface, "OpenUri")) {
		return dbus_message_new_error(call, DBUS_ERROR_NOT_SUPPORTED, "This player opens no URI");
	}
	// Raise and Quit: the player can do neither (CanRaise and CanQuit are false).
	return dbus_message_new_method_return(call);
}

DBusMessage* BusSession::AnswerProperties(DBusMessage* call, const char* method)
{
	DBusMessageIter args;
	// The signature check in Answer() guarantees a leading string. The strings read here point
	// into `call` and stay valid while it does.
	dbus_message_iter_init(call, &args);
	const char* interface = nullptr;
	dbus_message_iter_get_basic(&args, &interface);
	const char* const* names;
	size_t count;
	if (strcmp(interface, kRootInterface) == 0) {
		names = kRootProperties;
		count = std::size(kRootProperties);
	} else if (strcmp(interface, kPlayerInterface) == 0) {
		names = kPlayerProperties;
		count = std::size(kPlayerProperties);
	} else {
		return dbus_message_new_error_printf(call, DBUS_ERROR_UNKNOWN_INTERFACE,
		                                     "No interface %s here", interface);
	}
	if (strcmp(method, "GetAll") == 0) {
		DBusMessage* reply = dbus_message_new_method_return(call);
		if (reply == nullptr)
			return nullptr;
		DBusMessageIter iter, dict;
		dbus_message_iter_init_append(reply, &iter);
		dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
		{
			// Held across all properties, so the answer is one consistent snapshot, for example a
			// status and a position that belong together.
			std::lock_guard<std::mutex> hold(fLock);
			for (size_t i = 0; i < count; i++) {
				AppendEntry(&dict, names[i],
				            [&](DBusMessageIter* entry) { Property(interface, names[i], entry); });
			}
		}
		dbus_message_iter_close_container(&iter, &dict);
		return reply;
	}

	const char* property = nullptr;
	dbus_message_iter_next(&args);
	dbus_message_iter_get_basic(&args, &property);
	// Checking against the list first ensures that Property() below finds the name and fills the
	// reply.
	if (std::none_of(names, names + count,
	                 [&](const char* name) { return strcmp(name, property) == 0; })) {
		return dbus_message_new_error_printf(call, DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s.%s",
		                                     interface, property);
	}
	if (strcmp(method, "Get") == 0) {
		DBusMessage* reply = dbus_message_new_method_return(call);
		if (reply == nullptr)
			return nullptr;
		DBusMessageIter iter;
		dbus_message_iter_init_append(reply, &iter);
		std::lock_guard<std::mutex> hold(fLock);
		Property(interface, property, &iter);
		return reply;
	}

	// Set: only the volume can be.
	if (strcmp(interface, kPlayerInterface) != 0 || strcmp(property, "Volume") != 0) {
		return dbus_message_new_error_printf(call, DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only",
		                                     property);
	}
	// The signature ssv says only that the third argument is a variant, not what it holds, so the
	// inner type is checked before it is read as a double.
	DBusMessageIter value;
	dbus_message_iter_next(&args);
	dbus_message_iter_recurse(&args, &value);
	if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_DOUBLE) {
		return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "Volume is a double (d)");
	}
	double volume = 0;
	dbus_message_iter_get_basic(&value, &volume);
	// The program applies it and publishes the volume it took.
	Post(kSetVolume, 0, std::max(0.0, volume));
	return dbus_message_new_method_return(call);
}

std::string BusSession::TrackPath(uint64 number) const
{
	// Track 7 of "my-player" is /org/my_player/track/7. SetPosition compares a client's id with
	// this text, so the form must be the same wherever a track id is given out.
	return "/org/" + PathPart(fName) + "/track/" + std::to_string(number);
}

bigtime_t BusSession::CurrentPosition() const
{
	// Published at 10000000 and read 2.5 s later while playing, this gives 12500000; paused or
	// stopped it stays at 10000000. A known length of 11000000 would cap the first result there.
	bigtime_t position = fPosition;
	if (fState == kPlaying)
		position += Now() - fPositionTime;
	if (fTrack.length > 0)
		position = std::min(position, fTrack.length);
	return std::max<bigtime_t>(0, position);
}

void BusSession::Metadata(DBusMessageIter* iter) const
{
	DBusMessageIter variant, dict;
	dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "a{sv}", &variant);
	dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "{sv}", &dict);
	if (fTrack.number == 0) {
		AppendEntry(&dict, "mpris:trackid",
		            [&](DBusMessageIter* entry) { AppendPath(entry, kNoTrack); });
	} else {
		AppendEntry(&dict, "mpris:trackid",
		            [&](DBusMessageIter* entry) { AppendPath(entry, TrackPath(fTrack.number)); });
		// An unknown length is left out, not sent as 0, which a client could take for a real
		// duration.
		if (fTrack.length > 0) {
			AppendEntry(&dict, "mpris:length",
			            [&](DBusMessageIter* entry) { AppendInt64(entry, fTrack.length); });
		}
		AppendEntry(&dict, "xesam:title",
		            [&](DBusMessageIter* entry) { AppendString(entry, fTrack.title); });
		// The convention makes the artist a list, so the single name is sent as an array of one.
		AppendEntry(&dict, "xesam:artist",
		            [&](DBusMessageIter* entry) { AppendStrings(entry, {fTrack.artist}); });
		AppendEntry(&dict, "xesam:album",
		            [&](DBusMessageIter* entry) { AppendString(entry, fTrack.album); });
		struct stat info;
		const std::string uri = FileUri(fTrack.artPath);
		// The file is looked for each time the metadata is written, so a cover that does not exist
		// yet is left out instead of giving clients a dead address.
		if (!uri.empty() && stat(fTrack.artPath.c_str(), &info) == 0) {
			AppendEntry(&dict, "mpris:artUrl",
			            [&](DBusMessageIter* entry) { AppendString(entry, uri); });
		}
	}
	dbus_message_iter_close_container(&variant, &dict);
	dbus_message_iter_close_container(iter, &variant);
}

// Writes one variant and returns true, or writes nothing and returns false for an unknown name.
// Any interface other than the root one is treated as the player's, so callers check the interface
// beforehand.
bool BusSession::Property(const char* interface, const char* property, DBusMessageIter* iter) const
{
	const std::string name = property;
	if (strcmp(interface, kRootInterface) == 0) {
		if (name == "CanQuit" || name == "CanRaise" || name == "HasTrackList")
			AppendBool(iter, false);
		else if (name == "Identity")
			AppendString(iter, fIdentity);
		else if (name == "DesktopEntry")
			AppendString(iter, fDesktopEntry);
		else if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes")
			AppendStrings(iter, {});
		else
			return false;
		return true;
	}
	if (name == "PlaybackStatus") {
		const char* status = fState == kPlaying  ? "Playing"
		                     : fState == kPaused ? "Paused"
		                                         : "Stopped";
		AppendString(iter, status);
	} else if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate") {
		// Playback speed is fixed, which matches CurrentPosition() advancing by one second per
		// second.
		AppendDouble(iter, 1.0);
	} else if (name == "Metadata") {
		Metadata(iter);
	} else if (name == "Volume") {
		AppendDouble(iter, fVolume);
	} else if (name == "Position") {
		AppendInt64(iter, CurrentPosition());
	} else {
		const std::pair<const char*, bool> flags[] = {
		    {"CanGoNext", fAbilities.canGoNext}, {"CanGoPrevious", fAbilities.canGoPrevious},
		    {"CanPlay", fAbilities.canPlay},     {"CanPause", fAbilities.canPause},
		    {"CanSeek", fAbilities.canSeek},     {"CanControl", true},
		};
		const auto* flag = std::find_if(std::begin(flags), std::end(flags),
		                                [&](const auto& entry) { return name == entry.first; });
		if (flag == std::end(flags))
			return false;
		AppendBool(iter, flag->second);
	}
	return true;
}

// #pragma mark - the caller's side

void BusSession::SetTrack(const Track& track)
{
	std::lock_guard<std::mutex> hold(fLock);
	Track& current = fTrack;
	// Publishing the same track again announces nothing. The cover is compared by path, so a new
	// picture under the same path is not noticed.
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
	// Rebased even when the state is unchanged. No signal is sent for the position: clients work
	// it out from the status and are told only of jumps, through Seeked().
	fPosition = position;
	fPositionTime = Now();
}

void BusSession::Seeked(bigtime_t position)
{
	std::lock_guard<std::mutex> hold(fLock);
	fPosition = position;
	fPositionTime = Now();
	// The position is copied, so the signal carries the value of this jump even if playback has
	// moved on by the time it is sent.
	fSeeks.push_back(position);
	ScheduleFlush();
}

void BusSession::SetVolume(double volume)
{
	std::lock_guard<std::mutex> hold(fLock);
	// Breaks the circle when a client's Set comes back through the program with the volume already
	// published.
	if (volume == fVolume)
		return;
	fVolume = volume;
	Changed("Volume");
}

void BusSession::SetAbilities(const Abilities& abilities)
{
	std::lock_guard<std::mutex> hold(fLock);
	Abilities& current = fAbilities;
	// Pairs each D-Bus name with its member, so only abilities that really differ are announced.
	// CanControl is missing because Property() always answers true.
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
	// Assigning after the loop is early enough: Changed() only notes the names, and Flush() cannot
	// read the values until the lock is released.
	current = abilities;
}

std::string BusSession::BusName() const
{
	// Returns a copy made under the lock, since the session's thread may rewrite the name at any
	// moment.
	std::lock_guard<std::mutex> hold(fLock);
	return fBusName;
}

BPrivate::BusMediaSession* NewBusMediaSession(const char* name, const char* identity,
                                              const char* desktopEntry,
                                              BPrivate::BusRequestHandler handler)
{
	// The caller owns the result. The three texts are copied into strings, so they must not be
	// null but need not outlive this call.
	return new BusSession(name, identity, desktopEntry, std::move(handler));
}
