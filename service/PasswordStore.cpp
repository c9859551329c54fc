#include "PasswordStore.h"

#include <KeyStore.h>

namespace {

const char* const kSignature = "application/x-vnd.Wrenfold";

} // namespace

bool StorePassword(const std::string& email, const std::string& password)
{
	// The key store replaces an entry filed under the same identifiers.
	BPasswordKey key(password.c_str(), B_KEY_PURPOSE_GENERIC, kSignature, email.c_str());
	return BKeyStore().AddKey(key) == B_OK;
}

std::string FindPassword(const std::string& email)
{
	BPasswordKey key;
	if (BKeyStore().GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), key) != B_OK)
		return std::string();
	return key.Password();
}
