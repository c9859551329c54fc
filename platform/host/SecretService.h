// Private to the kits: the Secret Service client behind BKeyStore (libsecret).
//
// Entries are password items of one schema with the attributes keyring, purpose,
// identifier and secondary. Each call below is bounded as a whole by kSecretServiceTimeout,
// however many requests to the service it takes: when the service has not answered them all
// in time the call is cancelled and returns B_TIMED_OUT. Without a reachable service the
// calls return B_ERROR. Secrets are never printed.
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

} // namespace BPrivate

#endif
