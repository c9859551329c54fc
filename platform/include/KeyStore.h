// BKeyStore: the user's key store, here the desktop's Secret Service (over D-Bus).
//
// Only password keys are kept. AddKey files a key under its keyring, identifier and
// secondary identifier and replaces an earlier key filed under the same ones. GetKey finds
// a key by type and identifiers: B_ENTRY_NOT_FOUND when there is none. With
// secondaryIdentifierOptional, a key with other secondary identifier may answer when none
// matches exactly.
//
// When no Secret Service answers, every call fails (B_ERROR) and nothing is stored
// anywhere else. Each call is bounded: a key store that does not answer within a few
// seconds gives B_TIMED_OUT, so no window thread hangs on it. Any thread; calls block.
// No call prints a secret.
#ifndef WF_KEY_STORE_H
#define WF_KEY_STORE_H

#include <Key.h>

class BKeyStore
{
public:
	BKeyStore();
	virtual ~BKeyStore();

	status_t GetKey(BKeyType type, const char* identifier, BKey& key);
	status_t GetKey(BKeyType type, const char* identifier, const char* secondaryIdentifier,
	                BKey& key);
	status_t GetKey(BKeyType type, const char* identifier, const char* secondaryIdentifier,
	                bool secondaryIdentifierOptional, BKey& key);
	status_t GetKey(const char* keyring, BKeyType type, const char* identifier, BKey& key);
	status_t GetKey(const char* keyring, BKeyType type, const char* identifier,
	                const char* secondaryIdentifier, BKey& key);
	status_t GetKey(const char* keyring, BKeyType type, const char* identifier,
	                const char* secondaryIdentifier, bool secondaryIdentifierOptional, BKey& key);

	status_t AddKey(const BKey& key);
	status_t AddKey(const char* keyring, const BKey& key);
	// B_ENTRY_NOT_FOUND when no key was filed under the key's identifiers.
	status_t RemoveKey(const BKey& key);
	status_t RemoveKey(const char* keyring, const BKey& key);
};

#endif
