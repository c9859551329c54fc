/*
 * Talks to the Secret Service over a private D-Bus connection that is opened anew for each store,
 * lookup or removal. The static calls build a client, whose deadline starts at once, take a
 * CallTurn so that only one runs at a time, then connect and open a session. Each request goes
 * through Call, which derives its timeout from the time left and turns D-Bus errors into a status.
 * Where the service wants the user's consent it answers with a prompt path, and RunPrompt waits
 * for the outcome. Connect has to succeed first, as it sets up the connection, the session and the
 * transfer keys the other steps use.
 */
#include "SecretServiceClient.h"

#include <dbus/dbus.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace BPrivate {

namespace {

const char* kBusName = "org.freedesktop.secrets";
const char* kServicePath = "/org/freedesktop/secrets";
const char* kServiceInterface = "org.freedesktop.Secret.Service";
const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
const char* kItemInterface = "org.freedesktop.Secret.Item";
const char* kPromptInterface = "org.freedesktop.Secret.Prompt";
const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// The schema's name, which every entry carries as libsecret filed them: entries remembered
// by earlier versions keep being found.
const char* kSchema = "org.wrenfold.KeyStore.Password";
const char* kDhAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
// The path the service gives in place of an object when there is none. It is compared with
// prompts, and also with collection and item paths.
const char* kNoPrompt = "/";

// The message is handed to Call once its arguments are appended, and Call releases it whatever the
// outcome.
DBusMessage* NewCall(const std::string& path, const char* interface, const char* method)
{
	return dbus_message_new_method_call(kBusName, path.c_str(), interface, method);
}

// libdbus wants the address of the char pointer, not the pointer itself. The text ends at the
// first zero byte, as it goes through c_str.
void AppendString(DBusMessageIter* iter, const std::string& value)
{
	const char* text = value.c_str();
	dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &text);
}

// Appends an ay value. The container's signature names only the element type, y, and the
// fixed-array call takes the address of the data pointer.
void AppendBytes(DBusMessageIter* iter, const std::vector<uint8>& bytes)
{
	DBusMessageIter array;
	const uint8* data = bytes.data();
	dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "y", &array);
	dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data, (int)bytes.size());
	dbus_message_iter_close_container(iter, &array);
}

void AppendPaths(DBusMessageIter* iter, const std::vector<std::string>& paths)
{
	DBusMessageIter array;
	dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "o", &array);
	for (const std::string& path : paths) {
		const char* text = path.c_str();
		dbus_message_iter_append_basic(&array, DBUS_TYPE_OBJECT_PATH, &text);
	}
	dbus_message_iter_close_container(iter, &array);
}

// Appends an a{ss} value. A dictionary is an array of entries in D-Bus; each entry container must
// be closed before the next opens, and takes no signature of its own.
void AppendAttributes(DBusMessageIter* iter,
                      const std::vector<std::pair<std::string, std::string>>& attributes)
{
	DBusMessageIter array;
	dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "{ss}", &array);
	for (const auto& [name, value] : attributes) {
		DBusMessageIter entry;
		dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
		AppendString(&entry, name);
		AppendString(&entry, value);
		dbus_message_iter_close_container(&array, &entry);
	}
	dbus_message_iter_close_container(iter, &array);
}

// One {sv} entry of a property dictionary, its value appended by `value`.
template <typename Append>
void AppendProperty(DBusMessageIter* dictionary, const char* name, const char* signature,
                    Append value)
{
	DBusMessageIter entry;
	DBusMessageIter variant;
	dbus_message_iter_open_container(dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
	AppendString(&entry, name);
	dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
	value(&variant);
	dbus_message_iter_close_container(&entry, &variant);
	dbus_message_iter_close_container(dictionary, &entry);
}

// Takes object paths as well as strings, since both arrive as a char pointer. It does not advance
// the iterator, and returns false past the last value, which is what ends the loop in ReadPaths.
bool ReadString(DBusMessageIter* iter, std::string* value)
{
	int type = dbus_message_iter_get_arg_type(iter);
	if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
		return false;
	const char* text = nullptr;
	dbus_message_iter_get_basic(iter, &text);
	*value = text;
	return true;
}

// Gives a pointer into the message instead of a copy, so data holds only while the caller keeps
// the message referenced.
bool ReadBytes(DBusMessageIter* iter, const uint8** data, int* length)
{
	if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY ||
	    dbus_message_iter_get_element_type(iter) != DBUS_TYPE_BYTE)
		return false;
	DBusMessageIter array;
	dbus_message_iter_recurse(iter, &array);
	dbus_message_iter_get_fixed_array(&array, data, length);
	return true;
}

// Adds to paths without clearing it; Unlock relies on this to join two lists. An empty array is a
// success that adds nothing.
bool ReadPaths(DBusMessageIter* iter, std::vector<std::string>* paths)
{
	if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY ||
	    dbus_message_iter_get_element_type(iter) != DBUS_TYPE_OBJECT_PATH)
		return false;
	DBusMessageIter array;
	dbus_message_iter_recurse(iter, &array);
	for (std::string path; ReadString(&array, &path); dbus_message_iter_next(&array))
		paths->push_back(path);
	return true;
}

// A variant's content, or the iterator itself when it is none.
DBusMessageIter Unwrap(DBusMessageIter* iter)
{
	DBusMessageIter inner = *iter;
	if (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_VARIANT)
		dbus_message_iter_recurse(iter, &inner);
	return inner;
}

// Deletes the message when it goes.
struct MessageRef
{
	// Passed by address as the out parameter of Call and RunPrompt. It stays null when they fail,
	// and then nothing is released.
	DBusMessage* message = nullptr;
	~MessageRef()
	{
		if (message != nullptr)
			dbus_message_unref(message);
	}
};

// The address libdbus would use for the session bus, except that nothing is started to
// have one: the environment's, else the desktop's usual socket in the runtime folder.
std::string SessionBusAddress()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && address[0] != '\0')
		return address;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || runtime[0] == '\0')
		return "";
	std::string socket = std::string(runtime) + "/bus";
	struct stat info;
	// Without a socket at that path there is no bus to try, and the caller gets an empty address.
	if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
		return "";
	// Characters with a meaning in D-Bus addresses must be escaped: a space in the folder's name
	// becomes %20. The result is libdbus's memory and goes back through dbus_free.
	char* escaped = dbus_address_escape_value(socket.c_str());
	if (escaped == nullptr)
		return "";
	std::string result = std::string("unix:path=") + escaped;
	dbus_free(escaped);
	return result;
}

// One call at a time: each waits for the one before within its own limit. (Not a
// timed_mutex: ThreadSanitizer does not see the lock its timed wait takes.)
class CallTurn
{
public:
	// The mutex is held only while sBusy is looked at and changed; the turn itself is the flag. So
	// waiting for a long call means waiting on the condition variable, which can time out.
	explicit CallTurn(std::chrono::microseconds limit)
	{
		std::unique_lock<std::mutex> guard(sLock);
		// The predicate guards against spurious wake-ups, and its last value is the result: at a
		// limit of zero a free turn is still taken, a busy one is refused.
		fHeld = sFree.wait_for(guard, limit, [] { return !sBusy; });
		if (fHeld)
			sBusy = true;
	}

	~CallTurn()
	{
		// A caller that timed out must not clear the flag, which belongs to the call still
		// running.
		if (!fHeld)
			return;
		{
			std::lock_guard<std::mutex> guard(sLock);
			sBusy = false;
		}
		// A freed turn can serve one waiter only, so waking one is enough.
		sFree.notify_one();
	}

	bool Held() const { return fHeld; }

private:
	// Shared by all turns in the process; sBusy is read and written only under sLock.
	static inline std::mutex sLock;
	static inline std::condition_variable sFree;
	static inline bool sBusy = false;
	bool fHeld;
};

} // namespace

// The limit covers the whole client, not one request: with 5 s in all, a call that waits 2 s for
// its turn has 3 s left for everything after.
SecretServiceClient::SecretServiceClient()
    : fDeadline(std::chrono::steady_clock::now() + std::chrono::microseconds(kSecretServiceTimeout))
{
}

SecretServiceClient::~SecretServiceClient()
{
	if (fConnection != nullptr) {
		// The service closes the session with the connection.
		dbus_connection_close(fConnection);
		// Closing does not drop the reference. A private connection needs both steps, in this
		// order.
		dbus_connection_unref(fConnection);
	}
}

// The service matches items that carry at least the attributes given, so leaving one out widens
// the search: without secondary, any entry under the keyring and identifier matches. Purpose is
// added only when an item is created, so it never narrows a search.
SecretServiceClient::Attributes
SecretServiceClient::AttributesOf(const SecretEntry& entry, bool withSecondary, bool withPurpose)
{
	Attributes attributes = {
	    {"xdg:schema", kSchema}, {"keyring", entry.keyring}, {"identifier", entry.identifier}};
	if (withSecondary)
		attributes.emplace_back("secondary", entry.secondary);
	if (withPurpose)
		attributes.emplace_back("purpose", std::to_string(entry.purpose));
	return attributes;
}

// Never negative, so callers can treat zero as expired and pass the rest on as a timeout.
std::chrono::microseconds SecretServiceClient::TimeLeft() const
{
	return std::max(std::chrono::duration_cast<std::chrono::microseconds>(
	                    fDeadline - std::chrono::steady_clock::now()),
	                std::chrono::microseconds(0));
}

// Opens the connection, waits for authentication, registers with the bus and opens the session,
// all against the one deadline. A failure may leave the connection open; the destructor closes it.
status_t SecretServiceClient::Connect()
{
	std::string address = SessionBusAddress();
	if (address.empty())
		return B_ERROR;
	// Calls may come from any thread, so libdbus needs its locks set up before the connection
	// exists.
	dbus_threads_init_default();
	DBusError error;
	dbus_error_init(&error);
	// A private connection is not shared with other libdbus users in the process, so it can be
	// closed here and its incoming messages taken from the queue without robbing anyone.
	fConnection = dbus_connection_open_private(address.c_str(), &error);
	dbus_error_free(&error);
	if (fConnection == nullptr)
		return B_ERROR;
	// Losing the bus should come back as an error status; with this setting on, libdbus would end
	// the process.
	dbus_connection_set_exit_on_disconnect(fConnection, FALSE);
	// A blocking call waits for the handshake without its time limit: a bus that accepts
	// the connection and never answers would hold it for libdbus's own 25 s or more.
	while (!dbus_connection_get_is_authenticated(fConnection)) {
		bigtime_t left = TimeLeft().count();
		if (left <= 0)
			return B_TIMED_OUT;
		// Microseconds are rounded up to milliseconds: 1500 gives 2 and 1 gives 1. Rounding down
		// would make the last 999 a timeout of 0 and the loop would spin. False means the
		// connection is gone.
		if (!dbus_connection_read_write(fConnection, (int)((left + 999) / 1000)))
			return B_ERROR;
	}

	// dbus_bus_register() would wait up to libdbus's own 25 s.
	MessageRef reply;
	// Hello has to be the first message on a new connection; the bus accepts no other before it.
	// Its reply is the unique name, which is stored below as dbus_bus_register would do.
	status_t status = Call(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
	                                                    DBUS_INTERFACE_DBUS, "Hello"),
	                       &reply.message);
	if (status != B_OK)
		return status;
	DBusMessageIter iter;
	std::string name;
	if (!dbus_message_iter_init(reply.message, &iter) || !ReadString(&iter, &name) ||
	    !dbus_bus_set_unique_name(fConnection, name.c_str()))
		return B_ERROR;
	return OpenSession();
}

// Offers the encrypted transfer first and falls back to plain only on one particular error. Either
// way it leaves the session's path in fSession and fTransfer ready for sealing and opening
// secrets.
status_t SecretServiceClient::OpenSession()
{
	std::vector<uint8> publicKey;
	if (!fTransfer.MakeKeys(&publicKey))
		return B_ERROR;
	DBusMessage* request = NewCall(kServicePath, kServiceInterface, "OpenSession");
	DBusMessageIter iter;
	DBusMessageIter variant;
	dbus_message_iter_init_append(request, &iter);
	AppendString(&iter, kDhAlgorithm);
	dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "ay", &variant);
	AppendBytes(&variant, publicKey);
	dbus_message_iter_close_container(&iter, &variant);
	MessageRef reply;
	status_t status = Call(request, &reply.message);
	if (status == B_OK) {
		DBusMessageIter output;
		const uint8* peerKey = nullptr;
		int length = 0;
		if (!dbus_message_iter_init(reply.message, &iter))
			return B_ERROR;
		// Unwrap works on a copy, so iter still stands on the variant and the next step moves it
		// to the session path.
		output = Unwrap(&iter);
		// peerKey points into reply, which is still referenced when Agree reads it.
		if (!ReadBytes(&output, &peerKey, &length) || !dbus_message_iter_next(&iter) ||
		    !ReadString(&iter, &fSession) || !fTransfer.Agree(peerKey, length))
			return B_ERROR;
		return B_OK;
	}
	// Only a service that does not know the encrypted transfer gets the secrets as they are
	// (they still cross no more than the local bus).
	if (fError != DBUS_ERROR_NOT_SUPPORTED)
		return status;
	request = NewCall(kServicePath, kServiceInterface, "OpenSession");
	dbus_message_iter_init_append(request, &iter);
	AppendString(&iter, "plain");
	dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "s", &variant);
	AppendString(&variant, "");
	dbus_message_iter_close_container(&iter, &variant);
	MessageRef plainReply;
	status = Call(request, &plainReply.message);
	if (status != B_OK)
		return status;
	// The reply has the same shape as before, an output and then the session path, but a plain
	// session has no use for the output, so it is skipped.
	if (!dbus_message_iter_init(plainReply.message, &iter) || !dbus_message_iter_next(&iter) ||
	    !ReadString(&iter, &fSession))
		return B_ERROR;
	fTransfer.SetPlain();
	return B_OK;
}

// Sends one request and blocks for its reply within the time left. It takes over the request and
// releases it on every path. On B_OK the caller owns the reply; otherwise reply is null and fError
// holds the D-Bus error name, if one was received, until the next call clears it. With toItem set,
// an object that no longer exists gives B_ENTRY_NOT_FOUND, which lets Lookup retry and Clear carry
// on.
status_t SecretServiceClient::Call(DBusMessage* request, DBusMessage** reply, bool toItem)
{
	// Made before the early returns, so an expired deadline releases the request too.
	MessageRef sent{request};
	fError.clear();
	*reply = nullptr;
	if (request == nullptr)
		return B_NO_MEMORY;
	bigtime_t left = TimeLeft().count();
	if (left <= 0)
		return B_TIMED_OUT;
	DBusError error;
	dbus_error_init(&error);
	*reply = dbus_connection_send_with_reply_and_block(fConnection, request,
	                                                   (int)((left + 999) / 1000), &error);
	if (*reply != nullptr)
		return B_OK;
	// Copied before the error is freed, as the name belongs to it. The time left then settles what
	// NoReply means: with under 10 ms to go it was the timer, and the result is B_TIMED_OUT; with
	// 3 s to go the service dropped out, and it is B_ERROR.
	fError = error.name != nullptr ? error.name : "";
	dbus_error_free(&error);
	// libdbus says NoReply both when its timer ran out and when the service left unanswered.
	if (fError == DBUS_ERROR_NO_REPLY && TimeLeft().count() < 10000)
		return B_TIMED_OUT;
	// The item went away between the search that found it and this call: another program
	// (or thread) deleted the entry meanwhile.
	if (toItem && (fError == DBUS_ERROR_UNKNOWN_METHOD || fError == DBUS_ERROR_UNKNOWN_OBJECT ||
	               fError == "org.freedesktop.Secret.Error.NoSuchObject"))
		return B_ENTRY_NOT_FOUND;
	return B_ERROR;
}

// Shows the prompt and waits for its Completed signal within the time left. A prompt the
// user dismisses fails the call.
status_t SecretServiceClient::RunPrompt(const std::string& prompt, DBusMessage** completed)
{
	*completed = nullptr;
	// The path limits the rule to this prompt, so the completion of another one does not arrive
	// through it.
	std::string rule = "type='signal',interface='" + std::string(kPromptInterface) +
	                   "',member='Completed',path='" + prompt + "'";
	// The match must be in place before the prompt is shown: a prompt that completes at once would
	// otherwise send its signal before the bus knew to deliver it, and the wait would run to the
	// deadline.
	DBusMessage* match = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
	                                                  DBUS_INTERFACE_DBUS, "AddMatch");
	DBusMessageIter iter;
	dbus_message_iter_init_append(match, &iter);
	AppendString(&iter, rule);
	MessageRef matched;
	status_t status = Call(match, &matched.message);
	if (status != B_OK)
		return status;

	DBusMessage* request = NewCall(prompt, kPromptInterface, "Prompt");
	dbus_message_iter_init_append(request, &iter);
	AppendString(&iter, ""); // no window of ours to place it over
	MessageRef shown;
	status = Call(request, &shown.message);
	if (status != B_OK)
		return status;
	for (;;) {
		// The queue is emptied before waiting, because the signal may have come in while Call was
		// blocked on the reply to Prompt. Reading from the connection only queues messages;
		// nothing dispatches them but this loop.
		while (DBusMessage* message = dbus_connection_pop_message(fConnection)) {
			if (dbus_message_is_signal(message, kPromptInterface, "Completed") &&
			    dbus_message_has_path(message, prompt.c_str())) {
				// Starts as dismissed, so a signal without the expected boolean counts as a
				// refusal.
				dbus_bool_t dismissed = TRUE;
				if (dbus_message_iter_init(message, &iter) &&
				    dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_BOOLEAN)
					dbus_message_iter_get_basic(&iter, &dismissed);
				if (dismissed) {
					dbus_message_unref(message);
					return B_ERROR;
				}
				*completed = message;
				// The message's reference passes to the caller, who reads the result from its
				// second argument and releases it.
				return B_OK;
			}
			// Other messages, such as the bus's own NameAcquired signal, have no reader on this
			// connection and are dropped.
			dbus_message_unref(message);
		}
		bigtime_t left = TimeLeft().count();
		if (left <= 0)
			return B_TIMED_OUT;
		if (!dbus_connection_read_write(fConnection, (int)((left + 999) / 1000)))
			return B_ERROR;
	}
}

// Finds the items carrying the attributes, in two lists as the service replies: those readable now
// and those that need Unlock first. No match is B_OK with both lists empty.
status_t SecretServiceClient::Search(const Attributes& attributes, Paths* unlocked, Paths* locked)
{
	DBusMessage* request = NewCall(kServicePath, kServiceInterface, "SearchItems");
	DBusMessageIter iter;
	dbus_message_iter_init_append(request, &iter);
	AppendAttributes(&iter, attributes);
	MessageRef reply;
	status_t status = Call(request, &reply.message);
	if (status != B_OK)
		return status;
	if (!dbus_message_iter_init(reply.message, &iter) || !ReadPaths(&iter, unlocked) ||
	    !dbus_message_iter_next(&iter) || !ReadPaths(&iter, locked))
		return B_ERROR;
	return B_OK;
}

// Unlocks the objects, through a prompt when the service asks for one.
status_t SecretServiceClient::Unlock(const Paths& objects, Paths* unlocked)
{
	// The reply has the objects unlocked at once and a prompt path for the rest. B_OK does not
	// mean that all were unlocked, so callers look at the list.
	DBusMessage* request = NewCall(kServicePath, kServiceInterface, "Unlock");
	DBusMessageIter iter;
	dbus_message_iter_init_append(request, &iter);
	AppendPaths(&iter, objects);
	MessageRef reply;
	status_t status = Call(request, &reply.message);
	if (status != B_OK)
		return status;
	std::string prompt;
	if (!dbus_message_iter_init(reply.message, &iter) || !ReadPaths(&iter, unlocked) ||
	    !dbus_message_iter_next(&iter) || !ReadString(&iter, &prompt))
		return B_ERROR;
	if (prompt == kNoPrompt)
		return B_OK;
	MessageRef completed;
	status = RunPrompt(prompt, &completed.message);
	if (status != B_OK)
		return status;
	// Completed carries the objects it unlocked.
	if (!dbus_message_iter_init(completed.message, &iter) || !dbus_message_iter_next(&iter))
		return B_ERROR;
	DBusMessageIter result = Unwrap(&iter);
	// Adds to the objects that were unlocked without the prompt, as ReadPaths keeps what is there.
	return ReadPaths(&result, unlocked) ? B_OK : B_ERROR;
}

// Reads the item's Attributes property. The call is marked as one to an item, so an entry deleted
// since the search gives B_ENTRY_NOT_FOUND instead of a plain error. Pairs read before a malformed
// one stay in attributes.
status_t SecretServiceClient::ReadAttributes(const std::string& item, Attributes* attributes)
{
	DBusMessage* request = NewCall(item, kPropertiesInterface, "Get");
	DBusMessageIter iter;
	dbus_message_iter_init_append(request, &iter);
	AppendString(&iter, kItemInterface);
	AppendString(&iter, "Attributes");
	MessageRef reply;
	status_t status = Call(request, &reply.message, true);
	if (status != B_OK)
		return status;
	if (!dbus_message_iter_init(reply.message, &iter))
		return B_ERROR;
	DBusMessageIter value = Unwrap(&iter);
	if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY)
		return B_ERROR;
	DBusMessageIter array;
	dbus_message_iter_recurse(&value, &array);
	// At the end of the array the type is no longer a dictionary entry, which also covers an empty
	// array.
	for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_DICT_ENTRY;
	     dbus_message_iter_next(&array)) {
		DBusMessageIter entry;
		dbus_message_iter_recurse(&array, &entry);
		std::string name;
		std::string text;
		if (!ReadString(&entry, &name) || !dbus_message_iter_next(&entry) ||
		    !ReadString(&entry, &text))
			return B_ERROR;
		attributes->emplace_back(name, text);
	}
	return B_OK;
}

status_t SecretServiceClient::ReadSecret(const std::string& item, std::string* secret)
{
	DBusMessage* request = NewCall(item, kItemInterface, "GetSecret");
	DBusMessageIter iter;
	dbus_message_iter_init_append(request, &iter);
	// The service encodes the secret for the session named here, so it has to be the one whose
	// keys fTransfer holds.
	const char* session = fSession.c_str();
	dbus_message_iter_append_basic(&iter, DBUS_TYPE_OBJECT_PATH, &session);
	MessageRef reply;
	status_t status = Call(request, &reply.message, true);
	if (status != B_OK)
		return status;
	// (session o, parameters ay, value ay, content type s)
	DBusMessageIter structure;
	const uint8* parameters = nullptr;
	const uint8* value = nullptr;
	int parametersLength = 0;
	int valueLength = 0;
	if (!dbus_message_iter_init(reply.message, &iter) ||
	    dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRUCT)
		return B_ERROR;
	dbus_message_iter_recurse(&iter, &structure);
	// The first field, the session, is stepped over without being read. parameters and value point
	// into reply, which lives until Open has finished with them.
	if (!dbus_message_iter_next(&structure) ||
	    !ReadBytes(&structure, &parameters, &parametersLength) ||
	    !dbus_message_iter_next(&structure) || !ReadBytes(&structure, &value, &valueLength))
		return B_ERROR;
	return fTransfer.Open(parameters, parametersLength, value, valueLength, secret) ? B_OK
	                                                                                : B_ERROR;
}

// Deletes the unlocked items filed under the entry's keyring, identifier and secondary. A
// locked one stays, as deleting it would ask the user; one that another program deletes
// meanwhile is gone all the same.
status_t SecretServiceClient::Clear(const SecretEntry& entry, bool* removed)
{
	// The caller must set removed to false beforehand; it is only ever set to true here. It stays
	// as it was for an item that someone else deleted first, although the status is then B_OK.
	Paths unlocked;
	Paths locked;
	// Purpose is left out of the search, so an entry filed under another purpose is deleted as
	// well.
	status_t status = Search(AttributesOf(entry, true, false), &unlocked, &locked);
	for (size_t i = 0; i < unlocked.size() && status == B_OK; i++) {
		MessageRef reply;
		status = Call(NewCall(unlocked[i], kItemInterface, "Delete"), &reply.message, true);
		std::string prompt;
		DBusMessageIter iter;
		// Delete answers with a prompt path when the service wants consent; the item counts as
		// removed only after that prompt completes.
		if (status == B_OK && dbus_message_iter_init(reply.message, &iter) &&
		    ReadString(&iter, &prompt) && prompt != kNoPrompt) {
			MessageRef completed;
			status = RunPrompt(prompt, &completed.message);
		}
		if (status == B_OK)
			*removed = true;
		else if (status == B_ENTRY_NOT_FOUND)
			status = B_OK;
	}
	return status;
}

// The default collection, made when there is none (as libsecret does) and unlocked.
status_t SecretServiceClient::DefaultCollection(std::string* collection)
{
	// The alias leads to whichever collection the user has as default. The result is B_OK only
	// when the service lists that collection as unlocked, so CreateItem can follow directly.
	DBusMessage* request = NewCall(kServicePath, kServiceInterface, "ReadAlias");
	DBusMessageIter iter;
	dbus_message_iter_init_append(request, &iter);
	AppendString(&iter, "default");
	MessageRef reply;
	status_t status = Call(request, &reply.message);
	if (status != B_OK)
		return status;
	if (!dbus_message_iter_init(reply.message, &iter) || !ReadString(&iter, collection))
		return B_ERROR;
	// No collection has the alias yet.
	if (*collection == kNoPrompt) {
		request = NewCall(kServicePath, kServiceInterface, "CreateCollection");
		DBusMessageIter properties;
		dbus_message_iter_init_append(request, &iter);
		dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &properties);
		AppendProperty(&properties, "org.freedesktop.Secret.Collection.Label", "s",
		               [](DBusMessageIter* variant) { AppendString(variant, "Default keyring"); });
		dbus_message_iter_close_container(&iter, &properties);
		// The alias given to the new collection, so that the next ReadAlias finds it and no second
		// one is made.
		AppendString(&iter, "default");
		MessageRef created;
		status = Call(request, &created.message);
		if (status != B_OK)
			return status;
		std::string prompt;
		if (!dbus_message_iter_init(created.message, &iter) || !ReadString(&iter, collection) ||
		    !dbus_message_iter_next(&iter) || !ReadString(&iter, &prompt))
			return B_ERROR;
		// Creation is waiting for the user, for instance to choose a password. The path is then
		// not in this reply but in the variant that comes with Completed.
		if (*collection == kNoPrompt) {
			MessageRef completed;
			status = RunPrompt(prompt, &completed.message);
			if (status != B_OK)
				return status;
			if (!dbus_message_iter_init(completed.message, &iter) || !dbus_message_iter_next(&iter))
				return B_ERROR;
			DBusMessageIter result = Unwrap(&iter);
			if (!ReadString(&result, collection))
				return B_ERROR;
		}
	}
	Paths unlocked;
	status = Unlock({*collection}, &unlocked);
	if (status != B_OK)
		return status;
	// Unlock can succeed without having unlocked what was asked, so the collection itself is
	// looked for in the list.
	for (const std::string& path : unlocked) {
		if (path == *collection)
			return B_OK;
	}
	return B_ERROR;
}

// Files the password as a new item in a collection that must already be unlocked. The secret is
// sealed for the current session, so a connected client is needed.
status_t SecretServiceClient::CreateItem(const std::string& collection, const SecretEntry& entry,
                                         const std::string& password)
{
	std::vector<uint8> parameters;
	std::vector<uint8> value;
	if (!fTransfer.Seal(password, &parameters, &value))
		return B_ERROR;
	// The label is what keyring programs show; lookups go by the attributes. Identifier mail with
	// secondary work gives "mail (work)", and without a secondary just "mail".
	std::string label = entry.identifier;
	if (!entry.secondary.empty())
		label += " (" + entry.secondary + ")";

	DBusMessage* request = NewCall(collection, kCollectionInterface, "CreateItem");
	DBusMessageIter iter;
	DBusMessageIter properties;
	DBusMessageIter secret;
	dbus_message_iter_init_append(request, &iter);
	dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &properties);
	AppendProperty(&properties, "org.freedesktop.Secret.Item.Label", "s",
	               [&](DBusMessageIter* variant) { AppendString(variant, label); });
	AppendProperty(&properties, "org.freedesktop.Secret.Item.Attributes", "a{ss}",
	               [&](DBusMessageIter* variant) {
		               // Purpose is included here, unlike in searches, so that Lookup can read it
		               // back.
		               AppendAttributes(variant, AttributesOf(entry, true, true));
	               });
	dbus_message_iter_close_container(&iter, &properties);
	// Field order is fixed by the protocol and is the one ReadSecret takes apart: session,
	// parameters, value, content type.
	dbus_message_iter_open_container(&iter, DBUS_TYPE_STRUCT, nullptr, &secret);
	const char* session = fSession.c_str();
	dbus_message_iter_append_basic(&secret, DBUS_TYPE_OBJECT_PATH, &session);
	AppendBytes(&secret, parameters);
	// The message gets its own copy, so wiping value further down leaves the request intact.
	AppendBytes(&secret, value);
	AppendString(&secret, "text/plain");
	dbus_message_iter_close_container(&iter, &secret);
	// Replaces an item with the very same attributes, such as one that another program filed after
	// Clear ran.
	dbus_bool_t replace = TRUE;
	dbus_message_iter_append_basic(&iter, DBUS_TYPE_BOOLEAN, &replace);
	// A plain session's value is the password itself.
	explicit_bzero(value.data(), value.size());

	MessageRef reply;
	status_t status = Call(request, &reply.message);
	if (status != B_OK)
		return status;
	std::string item;
	std::string prompt;
	if (!dbus_message_iter_init(reply.message, &iter) || !ReadString(&iter, &item) ||
	    !dbus_message_iter_next(&iter) || !ReadString(&iter, &prompt))
		return B_ERROR;
	// Either the item exists already or there is no prompt to wait for. Only a missing item
	// together with a prompt means the outcome is still open.
	if (item != kNoPrompt || prompt == kNoPrompt)
		return B_OK;
	MessageRef completed;
	return RunPrompt(prompt, &completed.message);
}

status_t SecretServiceClient::Store(const SecretEntry& entry, const std::string& password)
{
	// Built before the turn is asked for, so the time spent waiting for other calls counts against
	// the deadline.
	SecretServiceClient client;
	CallTurn turn(client.TimeLeft());
	if (!turn.Held())
		return B_TIMED_OUT;
	status_t status = client.Connect();
	// The service replaces only items with exactly the same attributes; clearing first
	// keeps one entry per identifiers even when the purpose changes.
	bool removed = false;
	// From here each step runs only if the one before succeeded, and the first failure is what the
	// caller gets. Whether anything was removed does not matter to a store.
	if (status == B_OK)
		status = client.Clear(entry, &removed);
	std::string collection;
	if (status == B_OK)
		status = client.DefaultCollection(&collection);
	if (status == B_OK)
		status = client.CreateItem(collection, entry, password);
	return status;
}

// Looks for an exact match first and, if allowed, then for any secondary. Both found and password
// may be null. They are written only on success, so a failed lookup leaves the caller's values
// alone.
status_t SecretServiceClient::Lookup(const SecretEntry& wanted, bool secondaryOptional,
                                     SecretEntry* found, std::string* password)
{
	SecretServiceClient client;
	CallTurn turn(client.TimeLeft());
	if (!turn.Held())
		return B_TIMED_OUT;
	status_t status = client.Connect();
	if (status != B_OK)
		return status;
	for (int pass = 0; pass < (secondaryOptional ? 2 : 1); pass++) {
		// An item that another program deletes between the search and its reading is
		// looked for again; an entry that keeps going away is none.
		for (int attempt = 0; attempt < 3; attempt++) {
			Paths unlocked;
			Paths locked;
			status = client.Search(AttributesOf(wanted, pass == 0, false), &unlocked, &locked);
			// The user is asked to unlock only when no readable item matches; one unlocked match
			// is enough to leave the locked ones alone.
			if (status == B_OK && unlocked.empty() && !locked.empty())
				status = client.Unlock(locked, &unlocked);
			if (status != B_OK)
				return status;
			if (unlocked.empty()) {
				if (!locked.empty())
					return B_ERROR; // left locked
				// Nothing matched: trying again would not help, so this leaves the attempts and
				// goes on to the wider pass, if there is one.
				break;
			}
			Attributes attributes;
			std::string secret;
			// Only the first match is read, even when several fit, as can happen in the pass
			// without secondary.
			status = client.ReadAttributes(unlocked.front(), &attributes);
			if (status == B_OK)
				status = client.ReadSecret(unlocked.front(), &secret);
			// Deleted by someone else since the search, so search again. After three such attempts
			// the pass ends as if nothing had matched.
			if (status == B_ENTRY_NOT_FOUND)
				continue;
			if (status != B_OK)
				return status;
			if (password != nullptr)
				password->swap(secret);
			// After the swap this holds the caller's former string, and without a password
			// argument the secret just read; either is wiped before its memory is released.
			explicit_bzero(secret.data(), secret.size());
			if (found != nullptr) {
				*found = SecretEntry();
				// Attributes with other names, such as the schema, are passed over. A missing
				// purpose stays 0, and atoi also gives 0 for text that is no number.
				for (const auto& [name, value] : attributes) {
					if (name == "keyring")
						found->keyring = value;
					else if (name == "identifier")
						found->identifier = value;
					else if (name == "secondary")
						found->secondary = value;
					else if (name == "purpose")
						found->purpose = atoi(value.c_str());
				}
			}
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

// Waits its turn, connects and lets Clear do the deleting. The removed flag tells a deletion from
// a search that came up empty, as Clear returns B_OK for both.
status_t SecretServiceClient::Remove(const SecretEntry& entry)
{
	SecretServiceClient client;
	CallTurn turn(client.TimeLeft());
	if (!turn.Held())
		return B_TIMED_OUT;
	bool removed = false;
	status_t status = client.Connect();
	if (status == B_OK)
		status = client.Clear(entry, &removed);
	if (status != B_OK)
		return status;
	return removed ? B_OK : B_ENTRY_NOT_FOUND;
}

} // namespace BPrivate
