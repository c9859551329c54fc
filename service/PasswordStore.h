#pragma once

// Where the remembered password lives: an entry of the platform key store identified by
// the application signature "application/x-vnd.Wrenfold" and the e-mail address. One
// entry per address; storing replaces an earlier one. Never written anywhere else, never
// printed. Both calls may block briefly on the key store; any thread.

#include <string>

// False when the key store cannot take the password; it is then stored nowhere.
bool StorePassword(const std::string& email, const std::string& password);
// Empty when no entry exists or the key store cannot be reached.
std::string FindPassword(const std::string& email);
