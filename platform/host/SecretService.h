// Private to the kits: the Secret Service client behind BKeyStore. It is an add-on of its own
// (libwf_secret_service.so, over libdbus and libcrypto), loaded on the key store's first
// call: the first frame needs neither.
//
// Entries are password items of one schema with the attributes keyring, purpose,
// identifier and secondary. Each call below is bounded as a whole by kSecretServiceTimeout,
// however many requests to the service it takes: when the service has not answered them all
// in time the call gives up and returns B_TIMED_OUT. Without a reachable service (or without
// the add-on) the calls return B_ERROR. Secrets are never printed.
//
// Threads: any; calls block, one at a time.
#ifndef WF_SECRET_SERVICE_H
#define WF_SECRET_SERVICE_H

#include <string>

#include <OS.h>

namespace BPrivate {

inline constexpr bigtime_t kSecretServiceTimeout = 5000000;

struct SecretEntry
{
	std::string keyring;
	int32 purpose = 0;
	std::string identifier;
	std::string secondary;
};

// Stores the password under the entry's attributes, replacing any entry filed under the
// same keyring, identifier and secondary (whatever its purpose).
status_t SecretServiceStore(const SecretEntry& entry, const std::string& password);
// Finds the entry filed under keyring, identifier and secondary, or with secondaryOptional
// and no exact match any entry under keyring and identifier, reading its secret once.
// B_ENTRY_NOT_FOUND when none, also for an entry another program deletes while it is found.
status_t SecretServiceLookup(const SecretEntry& wanted, bool secondaryOptional, SecretEntry* found,
                             std::string* password);
// Removes the entries filed under keyring, identifier and secondary; B_ENTRY_NOT_FOUND
// when there were none.
status_t SecretServiceRemove(const SecretEntry& entry);

// The add-on's calls, which the three above hand on to.
struct SecretServiceCalls
{
	status_t (*store)(const SecretEntry& entry, const std::string& password);
	status_t (*lookup)(const SecretEntry& wanted, bool secondaryOptional, SecretEntry* found,
	                   std::string* password);
	status_t (*remove)(const SecretEntry& entry);
};

} // namespace BPrivate

// The one name the add-on exports.
extern "C" const BPrivate::SecretServiceCalls* wf_secret_service();

#endif
