// The remembered sign-in's settings file. Input: the file's text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CredentialsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// The input has no terminating NUL, so the view's length is the parser's only bound.
	std::string_view text(reinterpret_cast<const char*>(data), size);
	std::string email, password;
	ParseCredentials(text, email, password);
	// Values are pieces of single lines, so neither holds a newline and together they never
	// outgrow the text; empty input must leave both empty.
	if (email.find('\n') != std::string::npos || password.find('\n') != std::string::npos ||
	    email.size() + password.size() > size)
		abort();
	return 0;
}
