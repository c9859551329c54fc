/*
 * Answers the Secret Service calls of a key store from memory. The constructor connects to the
 * session bus, registers the service and collection objects, requests the bus name and starts a
 * thread that runs a private main loop. GDBus then calls HandleCall and HandleGet on that thread,
 * and Call chooses the answer by method name. The items, prompts and flags are shared with the
 * test's thread under fLock. Where consent is needed, Call hands out a prompt object, and the lock
 * or default flag changes only when the client calls Prompt on it.
 */
#include "FakeSecretService.h"

namespace {

const char* kServicePath = "/org/freedesktop/secrets";
const char* kCollectionPath = "/org/freedesktop/secrets/collection/login";
// No object is registered at this path; it is only the handle that OpenSession returns and
// GetSecret puts into its reply.
const char* kSessionPath = "/org/freedesktop/secrets/session/plain";

// Register looks its interfaces up here by name, and GDBus rejects calls whose arguments do not
// fit these signatures before HandleCall runs. The format strings in Call rely on that, so the two
// must change together.
const char* kInterfaces = R"(<node>
<interface name='org.freedesktop.Secret.Service'>
 <method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>
  <arg type='v' direction='out'/><arg type='o' direction='out'/></method>
 <method name='SearchItems'><arg type='a{ss}' direction='in'/>
  <arg type='ao' direction='out'/><arg type='ao' direction='out'/></method>
 <method name='Unlock'><arg type='ao' direction='in'/>
  <arg type='ao' direction='out'/><arg type='o' direction='out'/></method>
 <method name='ReadAlias'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>
 <method name='CreateCollection'><arg type='a{sv}' direction='in'/><arg type='s' direction='in'/>
  <arg type='o' direction='out'/><arg type='o' direction='out'/></method>
</interface>
<interface name='org.freedesktop.Secret.Collection'>
 <method name='CreateItem'><arg type='a{sv}' direction='in'/><arg type='(oayays)' direction='in'/>
  <arg type='b' direction='in'/><arg type='o' direction='out'/><arg type='o' direction='out'/></method>
</interface>
<interface name='org.freedesktop.Secret.Item'>
 <method name='GetSecret'><arg type='o' direction='in'/><arg type='(oayays)' direction='out'/></method>
 <method name='Delete'><arg type='o' direction='out'/></method>
 <property name='Attributes' type='a{ss}' access='read'/>
</interface>
<interface name='org.freedesktop.Secret.Prompt'>
 <method name='Prompt'><arg type='s' direction='in'/></method>
 <signal name='Completed'><arg type='b'/><arg type='v'/></signal>
</interface>
</node>)";

std::map<std::string, std::string> AttributesOf(GVariant* dictionary)
{
	std::map<std::string, std::string> attributes;
	GVariantIter iter;
	const char* name;
	const char* value;
	g_variant_iter_init(&iter, dictionary);
	// The strings are borrowed from the dictionary and copied into the map, so the caller may
	// release the dictionary afterwards. If a name occurs twice, the last value stays.
	while (g_variant_iter_next(&iter, "{&s&s}", &name, &value))
		attributes[name] = value;
	return attributes;
}

} // namespace

FakeSecretService::FakeSecretService(const Behaviour& behaviour)
    : fBehaviour(behaviour), fHasDefault(!behaviour.noDefault)
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	fInterfaces = g_dbus_node_info_new_for_xml(kInterfaces, NULL);
	// Leaves fStarted false and no thread running; the destructor tests each member for this case.
	if (address == NULL || fInterfaces == NULL)
		return;
	fContext = g_main_context_new();
	fLoop = g_main_loop_new(fContext, FALSE);
	// GDBus delivers an object's calls to the context that is the thread's default when it is
	// registered. Without this push, the calls would go to the test thread's context, which no
	// loop here serves.
	g_main_context_push_thread_default(fContext);
	fConnection = g_dbus_connection_new_for_address_sync(
	    address,
	    GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
	                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
	    NULL, NULL, NULL);
	if (fConnection != NULL) {
		Register(kServicePath, "org.freedesktop.Secret.Service");
		Register(kCollectionPath, "org.freedesktop.Secret.Collection");
	}
	// Given up before fThread takes it, because a context can be owned by only one thread at a
	// time.
	g_main_context_pop_thread_default(fContext);
	if (fConnection == NULL)
		return;
	// The objects are registered before the name is requested, so a client that finds the name
	// finds them too. Calls that arrive before the thread starts wait in fContext.
	GVariant* reply = g_dbus_connection_call_sync(
	    fConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
	    "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"),
	    G_DBUS_CALL_FLAGS_NONE, -1, NULL, NULL);
	if (reply != NULL) {
		guint32 result = 0;
		g_variant_get(reply, "(u)", &result);
		fStarted = result == 1; // the primary owner
		g_variant_unref(reply);
	}
	// Objects registered while a call is handled are served there too.
	fThread = std::thread([this] {
		g_main_context_push_thread_default(fContext);
		g_main_loop_run(fLoop);
		g_main_context_pop_thread_default(fContext);
	});
}

FakeSecretService::~FakeSecretService()
{
	// The loop must have ended before anything below is released, since its callbacks use the
	// connection, the prompts and the interfaces.
	if (fThread.joinable()) {
		g_main_loop_quit(fLoop);
		fThread.join();
	}
	if (fConnection != NULL) {
		g_dbus_connection_close_sync(fConnection, NULL, NULL);
		g_object_unref(fConnection);
	}
	// Releases the one reference that NewPrompt took for each prompt.
	for (auto& [path, prompt] : fPrompts)
		g_variant_unref(prompt.result);
	if (fLoop != NULL)
		g_main_loop_unref(fLoop);
	if (fContext != NULL)
		g_main_context_unref(fContext);
	if (fInterfaces != NULL)
		g_dbus_node_info_unref(fInterfaces);
}

void FakeSecretService::Lock()
{
	std::lock_guard<std::mutex> guard(fLock);
	// Locks the collection again in mid-test; a later prompt that is not dismissed can unlock it.
	fBehaviour.locked = true;
}

std::vector<std::string> FakeSecretService::Algorithms()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fAlgorithms;
}

int FakeSecretService::PromptsShown()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fPromptsShown;
}

size_t FakeSecretService::Items()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fItems.size();
}

// Called with fLock held, or before the service runs.
std::string FakeSecretService::Register(const std::string& path, const char* interface)
{
	// The last NULL is the property setter, which is not needed as the only property is read-only.
	// Passing this as the user data is what lets the static handlers find their object.
	static const GDBusInterfaceVTable vtable = {HandleCall, HandleGet, NULL, {}};
	// The id is kept by path because unregistering needs it when an item is deleted or replaced.
	fRegistrations[path] = g_dbus_connection_register_object(
	    fConnection, path.c_str(), g_dbus_node_info_lookup_interface(fInterfaces, interface),
	    &vtable, this, NULL, NULL);
	return path;
}

// Called with fLock held.
std::string FakeSecretService::NewPrompt(GVariant* result, bool unlocks, bool makesDefault)
{
	// Prompts and items share one counter, so no number is used twice: after p1 the next item is
	// i2.
	std::string path = "/org/freedesktop/secrets/prompt/p" + std::to_string(fNextObject++);
	// Sinking takes over a new floating value, as CreateCollection passes, and adds a reference to
	// one the caller already owns, as Unlock passes. Either way the prompt holds exactly one.
	fPrompts[path] = {g_variant_ref_sink(result), unlocks, makesDefault};
	return Register(path, "org.freedesktop.Secret.Prompt");
}

void FakeSecretService::HandleCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                   const gchar* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation, gpointer data)
{
	((FakeSecretService*)data)->Call(path, method, parameters, invocation);
}

GVariant* FakeSecretService::HandleGet(GDBusConnection*, const gchar*, const gchar* path,
                                       const gchar*, const gchar*, GError**, gpointer data)
{
	// Attributes is the only property declared, so its name is not checked. A path without an item
	// gives an empty dictionary.
	FakeSecretService* service = (FakeSecretService*)data;
	std::lock_guard<std::mutex> guard(service->fLock);
	GVariantBuilder builder;
	g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
	auto item = service->fItems.find(path);
	if (item != service->fItems.end()) {
		for (const auto& [name, value] : item->second.attributes)
			g_variant_builder_add(&builder, "{ss}", name.c_str(), value.c_str());
	}
	return g_variant_builder_end(&builder);
}

void FakeSecretService::Call(const std::string& path, const std::string& method,
                             GVariant* parameters, GDBusMethodInvocation* invocation)
{
	// Held for the whole call, so the test's thread never sees a half-made change.
	std::unique_lock<std::mutex> guard(fLock);
	auto locked = [&] {
		g_dbus_method_invocation_return_dbus_error(
		    invocation, "org.freedesktop.Secret.Error.IsLocked", "the collection is locked");
	};
	if (method == "OpenSession") {
		const char* algorithm;
		GVariant* input;
		g_variant_get(parameters, "(&sv)", &algorithm, &input);
		g_variant_unref(input);
		// Recorded before the check, so refused algorithms are listed too: a client that is
		// refused once and then falls back leaves two entries, the last one "plain".
		fAlgorithms.push_back(algorithm);
		if (fAlgorithms.back() != "plain") {
			g_dbus_method_invocation_return_dbus_error(
			    invocation, "org.freedesktop.DBus.Error.NotSupported", "plain only");
			return;
		}
		g_dbus_method_invocation_return_value(
		    invocation, g_variant_new("(vo)", g_variant_new_string(""), kSessionPath));
	} else if (method == "SearchItems") {
		GVariant* wanted;
		g_variant_get(parameters, "(@a{ss})", &wanted);
		std::map<std::string, std::string> attributes = AttributesOf(wanted);
		g_variant_unref(wanted);
		GVariantBuilder found;
		GVariantBuilder none;
		g_variant_builder_init(&found, G_VARIANT_TYPE("ao"));
		g_variant_builder_init(&none, G_VARIANT_TYPE("ao"));
		for (const auto& [itemPath, item] : fItems) {
			bool matches = true;
			// An item matches when it has every wanted name with the same value; its other
			// attributes do not matter. A search for identifier=a finds an item with identifier=a
			// and purpose=1, and an empty search finds every item.
			for (const auto& [name, value] : attributes) {
				auto have = item.attributes.find(name);
				matches &= have != item.attributes.end() && have->second == value;
			}
			if (matches)
				g_variant_builder_add(&found, "o", itemPath.c_str());
		}
		// The reply lists unlocked items first and locked ones second. One flag covers the whole
		// collection, so all matches go into one list and the other stays empty.
		g_dbus_method_invocation_return_value(
		    invocation, fBehaviour.locked ? g_variant_new("(aoao)", &none, &found)
		                                  : g_variant_new("(aoao)", &found, &none));
	} else if (method == "Unlock") {
		GVariant* objects = g_variant_get_child_value(parameters, 0);
		// With nothing to unlock, the objects come straight back as unlocked, and "/" means that
		// no prompt is needed.
		if (!fBehaviour.locked) {
			g_dbus_method_invocation_return_value(invocation,
			                                      g_variant_new("(@aoo)", objects, "/"));
			g_variant_unref(objects);
			return;
		}
		// The flag is not cleared yet: the reply lists nothing as unlocked, and the client gets
		// these objects from the Completed signal after it has called Prompt.
		std::string prompt = NewPrompt(objects, true, false);
		g_variant_unref(objects);
		g_dbus_method_invocation_return_value(
		    invocation,
		    g_variant_new("(@aoo)", g_variant_new_array(G_VARIANT_TYPE_OBJECT_PATH, NULL, 0),
		                  prompt.c_str()));
	} else if (method == "ReadAlias") {
		g_dbus_method_invocation_return_value(
		    invocation, g_variant_new("(o)", fHasDefault ? kCollectionPath : "/"));
	} else if (method == "CreateCollection") {
		// The collection object has been registered since construction; what the prompt adds is
		// the default alias, which ReadAlias reports only once the prompt has completed.
		std::string prompt = NewPrompt(g_variant_new_object_path(kCollectionPath), false, true);
		g_dbus_method_invocation_return_value(invocation,
		                                      g_variant_new("(oo)", "/", prompt.c_str()));
	} else if (method == "CreateItem") {
		if (fBehaviour.locked)
			return locked();
		GVariant* properties;
		const char* session;
		GVariant* parametersBytes;
		GVariant* value;
		const char* type;
		gboolean replace;
		// Values read with @ are new references and are released below; strings read with & point
		// into parameters and must not be freed.
		g_variant_get(parameters, "(@a{sv}(&o@ay@ay&s)b)", &properties, &session, &parametersBytes,
		              &value, &type, &replace);
		GVariant* attributes = g_variant_lookup_value(
		    properties, "org.freedesktop.Secret.Item.Attributes", G_VARIANT_TYPE("a{ss}"));
		Item item;
		if (attributes != NULL) {
			item.attributes = AttributesOf(attributes);
			g_variant_unref(attributes);
		}
		gsize length = 0;
		const char* bytes = (const char*)g_variant_get_fixed_array(value, &length, 1);
		// Copied by length, so zero bytes survive, and before value is released, since bytes
		// points into it.
		item.secret.assign(bytes, length);
		g_variant_unref(properties);
		g_variant_unref(parametersBytes);
		g_variant_unref(value);
		if (replace) {
			for (auto other = fItems.begin(); other != fItems.end();) {
				// Only an item with exactly the same attributes is replaced. One that differs in a
				// single value, such as purpose=1 against purpose=2, stays beside the new one.
				if (other->second.attributes == item.attributes) {
					// Comes before the erase, because the path is read through the iterator that
					// the erase invalidates.
					g_dbus_connection_unregister_object(fConnection, fRegistrations[other->first]);
					other = fItems.erase(other);
				} else {
					++other;
				}
			}
		}
		std::string itemPath =
		    Register(std::string(kCollectionPath) + "/i" + std::to_string(fNextObject++),
		             "org.freedesktop.Secret.Item");
		fItems[itemPath] = item;
		g_dbus_method_invocation_return_value(invocation,
		                                      g_variant_new("(oo)", itemPath.c_str(), "/"));
	} else if (method == "GetSecret") {
		if (fBehaviour.locked)
			return locked();
		const std::string& secret = fItems[path].secret;
		// The bytes are copied into the reply, so it does not depend on the stored item.
		GVariant* value =
		    g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, secret.data(), secret.size(), 1);
		GVariant* none = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, NULL, 0, 1);
		g_dbus_method_invocation_return_value(
		    invocation, g_variant_new("((o@ay@ays))", kSessionPath, none, value, "text/plain"));
	} else if (method == "Delete") {
		if (fBehaviour.locked)
			return locked();
		g_dbus_connection_unregister_object(fConnection, fRegistrations[path]);
		fItems.erase(path);
		g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", "/"));
	} else if (method == "Prompt") {
		// Counted before the outcome is decided, so dismissed and unanswered prompts are included.
		fPromptsShown++;
		// The method returns at once with no value; the outcome travels only in the Completed
		// signal, which is what a client has to wait for.
		g_dbus_method_invocation_return_value(invocation, NULL);
		Prompt prompt = fPrompts[path];
		if (fBehaviour.neverAnswers)
			return;
		// The flags change before the signal goes out, so a client that goes on as soon as it sees
		// Completed finds the collection unlocked or the alias set.
		if (!fBehaviour.dismissed) {
			if (prompt.unlocks)
				fBehaviour.locked = false;
			if (prompt.makesDefault)
				fHasDefault = true;
		}
		// The two cases differ in ownership: the new string is floating and is taken over by the
		// variant around it, while the extra reference on the stored result remains ours and is
		// dropped after the signal.
		GVariant* result =
		    fBehaviour.dismissed ? g_variant_new_string("") : g_variant_ref(prompt.result);
		g_dbus_connection_emit_signal(
		    fConnection, NULL, path.c_str(), "org.freedesktop.Secret.Prompt", "Completed",
		    g_variant_new("(b@v)", fBehaviour.dismissed, g_variant_new_variant(result)), NULL);
		if (!fBehaviour.dismissed)
			g_variant_unref(result);
	}
}
