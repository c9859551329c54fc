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

// Cancels the call in progress when it outlasts the timeout. The watch thread is joined
// when the call returns.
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
	Service(GCancellable* cancellable, GError** error)
	{
		static std::mutex sLock;
		std::lock_guard<std::mutex> hold(sLock);
		fService = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, error);
	}

	~Service()
	{
		if (fService != NULL)
			g_object_unref(fService);
	}

	SecretService* Get() const { return fService; }

private:
	SecretService* fService;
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

// Searches and deletes item by item rather than through secret_password_clearv_sync: when
// the timeout falls on a deletion in flight, libsecret's clear returns its task twice (a
// GLib critical on standard error).
status_t Clear(const SecretEntry& entry, bool* removed)
{
	Attributes attributes(entry, true, false);
	CallTimer timer;
	GError* error = NULL;
	Service service(timer.Cancellable(), &error);
	GList* items = NULL;
	for (int attempt = 0; attempt < 3 && error == NULL; attempt++) {
		// A search also loads the items found; one deleted meanwhile fails it, so look again.
		items = secret_service_search_sync(service.Get(), PasswordSchema(), attributes.Table(),
		                                   SECRET_SEARCH_ALL, timer.Cancellable(), &error);
		if (!ItemIsGone(error))
			break;
		g_clear_error(&error);
	}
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
	// The service replaces only items with exactly the same attributes; clearing first
	// keeps one entry per identifiers even when the purpose changes.
	status_t status = Clear(entry, NULL);
	if (status != B_OK)
		return status;
	Attributes attributes(entry, true, true);
	std::string label = entry.identifier;
	if (!entry.secondary.empty())
		label += " (" + entry.secondary + ")";
	CallTimer timer;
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
	for (int pass = 0; pass < (secondaryOptional ? 2 : 1); pass++) {
		Attributes attributes(wanted, pass == 0, false);
		CallTimer timer;
		GError* error = NULL;
		Service service(timer.Cancellable(), &error);
		GList* items = NULL;
		if (error == NULL) {
			items = secret_service_search_sync(
			    service.Get(), PasswordSchema(), attributes.Table(),
			    (SecretSearchFlags)(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
			    timer.Cancellable(), &error);
		}
		if (error != NULL) {
			g_list_free_full(items, g_object_unref);
			return timer.Failure(error);
		}
		if (items == NULL)
			continue;

		SecretRetrievable* item = SECRET_RETRIEVABLE(items->data);
		SecretValue* value =
		    secret_retrievable_retrieve_secret_sync(item, timer.Cancellable(), &error);
		status_t status = B_OK;
		if (value == NULL || error != NULL) {
			status = timer.Failure(error);
		} else {
			if (password != NULL)
				*password =
				    secret_value_get_text(value) != NULL ? secret_value_get_text(value) : "";
			if (found != NULL) {
				GHashTable* table = secret_retrievable_get_attributes(item);
				found->keyring = AttributeOf(table, "keyring");
				found->identifier = AttributeOf(table, "identifier");
				found->secondary = AttributeOf(table, "secondary");
				found->purpose = atoi(AttributeOf(table, "purpose").c_str());
				g_hash_table_unref(table);
			}
		}
		if (value != NULL)
			secret_value_unref(value);
		g_list_free_full(items, g_object_unref);
		return status;
	}
	return B_ENTRY_NOT_FOUND;
}

status_t SecretServiceRemove(const SecretEntry& entry)
{
	bool removed = false;
	status_t status = Clear(entry, &removed);
	if (status != B_OK)
		return status;
	return removed ? B_OK : B_ENTRY_NOT_FOUND;
}

} // namespace BPrivate
