#include "PasswordStore.h"

// This platform build has no key store yet: nothing is stored and nothing is found, which
// is how the program behaves whenever the key store cannot be reached.

bool StorePassword(const std::string& email, const std::string& password)
{
	return false;
}

std::string FindPassword(const std::string& email)
{
	return std::string();
}
