/*
 * Stores password keys in the secret service and finds them again. A key is turned into a
 * SecretEntry to be stored, looked up or removed, and a found entry is turned back into a key. The
 * shorter overloads just fill in arguments for the longest one, where a null keyring becomes an
 * empty name.
 */
#include <KeyStore.h>

#include <string.h>

#include "host/SecretService.h"

using BPrivate::SecretEntry;

BKeyStore::BKeyStore()
{
}

BKeyStore::~BKeyStore()
{
}

// With no secondary identifier to compare, the lookup is told that it is optional.
status_t BKeyStore::GetKey(BKeyType type, const char* identifier, BKey& key)
{
	return GetKey(NULL, type, identifier, NULL, true, key);
}

status_t BKeyStore::GetKey(BKeyType type, const char* identifier, const char* secondaryIdentifier,
                           BKey& key)
{
	return GetKey(NULL, type, identifier, secondaryIdentifier, false, key);
}

status_t BKeyStore::GetKey(BKeyType type, const char* identifier, const char* secondaryIdentifier,
                           bool secondaryIdentifierOptional, BKey& key)
{
	return GetKey(NULL, type, identifier, secondaryIdentifier, secondaryIdentifierOptional, key);
}

status_t BKeyStore::GetKey(const char* keyring, BKeyType type, const char* identifier, BKey& key)
{
	return GetKey(keyring, type, identifier, NULL, true, key);
}

status_t BKeyStore::GetKey(const char* keyring, BKeyType type, const char* identifier,
                           const char* secondaryIdentifier, BKey& key)
{
	return GetKey(keyring, type, identifier, secondaryIdentifier, false, key);
}

status_t BKeyStore::GetKey(const char* keyring, BKeyType type, const char* identifier,
                           const char* secondaryIdentifier, bool secondaryIdentifierOptional,
                           BKey& key)
{
	if (identifier == NULL)
		return B_BAD_VALUE;
	// Only password keys are kept here.
	if (type != B_KEY_TYPE_ANY && type != B_KEY_TYPE_PASSWORD)
		return B_ENTRY_NOT_FOUND;
	// The static_cast further down checks nothing at run time, so a key of another type has to be
	// turned away here.
	if (key.Type() != B_KEY_TYPE_PASSWORD)
		return B_BAD_VALUE;

	SecretEntry wanted;
	wanted.keyring = keyring != NULL ? keyring : "";
	wanted.identifier = identifier;
	wanted.secondary = secondaryIdentifier != NULL ? secondaryIdentifier : "";
	SecretEntry found;
	std::string password;
	// A null secondary identifier makes the match optional even if the caller passed false for it.
	status_t status = BPrivate::SecretServiceLookup(
	    wanted, secondaryIdentifierOptional || secondaryIdentifier == NULL, &found, &password);
	if (status == B_OK) {
		// The identifiers come from the entry found, not from the request, so the caller learns
		// which secondary identifier matched. After a failed lookup the key keeps its old
		// contents.
		status = static_cast<BPasswordKey&>(key).SetTo(password.c_str(), (BKeyPurpose)found.purpose,
		                                               found.identifier.c_str(),
		                                               found.secondary.c_str());
	}
	// Wipes the local plain text whether or not the lookup worked; the key holds its own copy by
	// now. Unlike memset, explicit_bzero is not optimised away before the string is destroyed.
	explicit_bzero(password.data(), password.size());
	return status;
}

status_t BKeyStore::AddKey(const BKey& key)
{
	return AddKey(NULL, key);
}

status_t BKeyStore::AddKey(const char* keyring, const BKey& key)
{
	// This has to come before the cast to BPasswordKey below.
	if (key.Type() != B_KEY_TYPE_PASSWORD)
		return B_NOT_SUPPORTED;
	if (key.fIdentifier.empty())
		return B_BAD_VALUE;
	SecretEntry entry;
	entry.keyring = keyring != NULL ? keyring : "";
	entry.purpose = key.Purpose();
	entry.identifier = key.fIdentifier;
	entry.secondary = key.fSecondaryIdentifier;
	std::string password = static_cast<const BPasswordKey&>(key).Password();
	status_t status = BPrivate::SecretServiceStore(entry, password);
	explicit_bzero(password.data(), password.size());
	return status;
}

status_t BKeyStore::RemoveKey(const BKey& key)
{
	return RemoveKey(NULL, key);
}

status_t BKeyStore::RemoveKey(const char* keyring, const BKey& key)
{
	if (key.fIdentifier.empty())
		return B_BAD_VALUE;
	// The entry is named by keyring and identifiers alone; neither the purpose nor the password is
	// passed on, so the key given need not hold the stored password.
	SecretEntry entry;
	entry.keyring = keyring != NULL ? keyring : "";
	entry.identifier = key.fIdentifier;
	entry.secondary = key.fSecondaryIdentifier;
	return BPrivate::SecretServiceRemove(entry);
}
