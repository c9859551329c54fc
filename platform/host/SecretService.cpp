#include "SecretService.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace BPrivate {

namespace {

const SecretSchema* PasswordSchema()
{
	static const SecretSchema schema = {"org.wrenfold.KeyStore.Password",
	                                    SECRET_SCHEMA_NONE,
	                                    {
	                                        {"keyring", SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                        {"purpose", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
	                                        {"identifier", SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                        {"secondary", SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                        {NULL, SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                    },
	                                    0,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL};
	return &schema;
}

// One time limit for the whole of one call of ours, however many calls to the service it
// makes: once kSecretServiceTimeout has passed since the timer was made, whatever is in
// progress is cancelled, and so is everything after. The watch thread is joined when the
// timer goes.
class CallTimer
{
public:
	CallTimer() : fCancellable(g_cancellable_new())
	{
		fThread = std::thread([this] {
			std::unique_lock<std::mutex> guard(fLock);
			if (!fDone.wait_for(guard, std::chrono::microseconds(kSecretServiceTimeout),
			                    [this] { return fFinished; })) {
				fFired = true;
				g_cancellable_cancel(fCancellable);
			}
		});
	}

	~CallTimer()
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fFinished = true;
		}
		fDone.notify_all();
		fThread.join();
		g_object_unref(fCancellable);
	}

	GCancellable* Cancellable() const { return fCancellable; }

	// The status for a call that failed with error (which it frees).
	status_t Failure(GError* error)
	{
		bool fired;
		{
			std::lock_guard<std::mutex> guard(fLock);
			fired = fFired;
		}
		if (error != NULL)
			g_error_free(error);
		return fired ? B_TIMED_OUT : B_ERROR;
	}

private:
	GCancellable* fCancellable;
	std::thread fThread;
	std::mutex fLock;
	std::condition_variable fDone;
	bool fFinished = false;
	bool fFired = false;
};

// The service, held for one whole call. The items a search finds point back to their
// service without keeping it alive, and libsecret keeps only the first of the services
// that threads asking at once each build: another thread's items could lose theirs between
// the search and the deletion, which then never finished. So the service is asked for one
// thread at a time (after the first, libsecret hands out the one it keeps) and held until
// the items are done with.
class Service
{
public:
	explicit Service(CallTimer& timer)
	{
		static std::mutex sLock;
		std::lock_guard<std::mutex> hold(sLock);
		GError* error = NULL;
		fService = secret_service_get_sync(SECRET_SERVICE_NONE, timer.Cancellable(), &error);
		fStatus = fService != NULL ? B_OK : timer.Failure(error);
	}

	~Service()
	{
		if (fService != NULL)
			g_object_unref(fService);
	}

	// B_OK once the service is reached, else how the call failed.
	status_t InitCheck() const { return fStatus; }
	SecretService* Get() const { return fService; }

private:
	SecretService* fService;
	status_t fStatus;
};

// The attributes of one lookup; the strings live as long as the object.
class Attributes
{
public:
	Attributes(const SecretEntry& entry, bool withSecondary, bool withPurpose)
	    : fPurpose(std::to_string(entry.purpose)), fTable(g_hash_table_new(g_str_hash, g_str_equal))
	{
		g_hash_table_insert(fTable, (gpointer) "keyring", (gpointer)entry.keyring.c_str());
		g_hash_table_insert(fTable, (gpointer) "identifier", (gpointer)entry.identifier.c_str());
		if (withSecondary) {
			g_hash_table_insert(fTable, (gpointer) "secondary", (gpointer)entry.secondary.c_str());
		}
		if (withPurpose)
			g_hash_table_insert(fTable, (gpointer) "purpose", (gpointer)fPurpose.c_str());
	}

	~Attributes() { g_hash_table_unref(fTable); }

	GHashTable* Table() const { return fTable; }

private:
	std::string fPurpose;
	GHashTable* fTable;
};

std::string AttributeOf(GHashTable* table, const char* name)
{
	const char* value = (const char*)g_hash_table_lookup(table, name);
	return value != NULL ? value : "";
}

// Whether a call on an item failed because the item is no longer there: another program
// (or thread) using the same entry deleted it between our search and the call.
bool ItemIsGone(const GError* error)
{
	return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
	       g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
	       g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT);
}

// The items filed under the attributes (with SECRET_SEARCH_ALL every one, else the first). A
// search also loads the items found, so one that another program deleted meanwhile fails it:
// then look again; an entry that keeps going away is none.
GList* Search(const Service& service, const Attributes& attributes, SecretSearchFlags flags,
              CallTimer& timer, GError** error)
{
	GList* items = NULL;
	for (int attempt = 0; attempt < 3; attempt++) {
		items = secret_service_search_sync(service.Get(), PasswordSchema(), attributes.Table(),
		                                   flags, timer.Cancellable(), error);
		if (!ItemIsGone(*error))
			break;
		g_clear_error(error);
	}
	return items;
}

// Searches and deletes item by item rather than through secret_password_clearv_sync: when
// the timeout falls on a deletion in flight, libsecret's clear returns its task twice (a
// GLib critical on standard error).
status_t Clear(const Service& service, const SecretEntry& entry, CallTimer& timer, bool* removed)
{
	Attributes attributes(entry, true, false);
	GError* error = NULL;
	GList* items = Search(service, attributes, SECRET_SEARCH_ALL, timer, &error);
	bool cleared = false;
	for (GList* item = items; item != NULL && error == NULL; item = item->next) {
		// As the clear did: a locked item stays, since deleting it would ask the user.
		if (secret_item_get_locked(SECRET_ITEM(item->data)))
			continue;
		if (secret_item_delete_sync(SECRET_ITEM(item->data), timer.Cancellable(), &error))
			cleared = true;
		else if (ItemIsGone(error))
			g_clear_error(&error);
	}
	g_list_free_full(items, g_object_unref);
	if (error != NULL)
		return timer.Failure(error);
	if (removed != NULL)
		*removed = cleared;
	return B_OK;
}

} // namespace

status_t SecretServiceStore(const SecretEntry& entry, const std::string& password)
{
	CallTimer timer;
	Service service(timer);
	// The service replaces only items with exactly the same attributes; clearing first
	// keeps one entry per identifiers even when the purpose changes.
	status_t status = service.InitCheck();
	if (status == B_OK)
		status = Clear(service, entry, timer, NULL);
	if (status != B_OK)
		return status;
	Attributes attributes(entry, true, true);
	std::string label = entry.identifier;
	if (!entry.secondary.empty())
		label += " (" + entry.secondary + ")";
	GError* error = NULL;
	gboolean stored =
	    secret_password_storev_sync(PasswordSchema(), attributes.Table(), SECRET_COLLECTION_DEFAULT,
	                                label.c_str(), password.c_str(), timer.Cancellable(), &error);
	if (!stored || error != NULL)
		return timer.Failure(error);
	return B_OK;
}

status_t SecretServiceLookup(const SecretEntry& wanted, bool secondaryOptional, SecretEntry* found,
                             std::string* password)
{
	CallTimer timer;
	Service service(timer);
	if (service.InitCheck() != B_OK)
		return service.InitCheck();
	for (int pass = 0; pass < (secondaryOptional ? 2 : 1); pass++) {
		Attributes attributes(wanted, pass == 0, false);
		GError* error = NULL;
		// The secret is read on its own below, once: a search that loads the secrets too
		// does not give up when cancelled.
		GList* items = Search(service, attributes, SECRET_SEARCH_UNLOCK, timer, &error);
		if (error != NULL) {
			g_list_free_full(items, g_object_unref);
			return timer.Failure(error);
		}
		if (items == NULL)
			continue;

		SecretItem* item = SECRET_ITEM(items->data);
		status_t status = B_OK;
		SecretValue* value = NULL;
		if (!secret_item_load_secret_sync(item, timer.Cancellable(), &error)) {
			// Gone before its secret was read, deleted by another program: there is none.
			if (ItemIsGone(error)) {
				g_clear_error(&error);
				status = B_ENTRY_NOT_FOUND;
			} else {
				status = timer.Failure(error);
			}
		} else if ((value = secret_item_get_secret(item)) == NULL) {
			status = B_ERROR;
		} else {
			if (password != NULL)
				*password =
				    secret_value_get_text(value) != NULL ? secret_value_get_text(value) : "";
			if (found != NULL) {
				GHashTable* table = secret_item_get_attributes(item);
				found->keyring = AttributeOf(table, "keyring");
				found->identifier = AttributeOf(table, "identifier");
				found->secondary = AttributeOf(table, "secondary");
				found->purpose = atoi(AttributeOf(table, "purpose").c_str());
				g_hash_table_unref(table);
			}
			secret_value_unref(value);
		}
		g_list_free_full(items, g_object_unref);
		return status;
	}
	return B_ENTRY_NOT_FOUND;
}

status_t SecretServiceRemove(const SecretEntry& entry)
{
	CallTimer timer;
	Service service(timer);
	bool removed = false;
	status_t status = service.InitCheck();
	if (status == B_OK)
		status = Clear(service, entry, timer, &removed);
	if (status != B_OK)
		return status;
	return removed ? B_OK : B_ENTRY_NOT_FOUND;
}

} // namespace BPrivate
