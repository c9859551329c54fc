/*
 * Tries the environment's locale, then a few fixed names, until one reports a UTF-8 codeset.
 */
#include "Utf8Locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <initializer_list>

namespace wf {

namespace {

bool CharacterTypeIsUtf8()
{
	const char* codeset = nl_langinfo(CODESET);
	return codeset != nullptr && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

} // namespace

bool UseUtf8CharacterType()
{
	// setlocale also succeeds for a locale that is not UTF-8, so the codeset of the locale just
	// set decides.
	if (setlocale(LC_CTYPE, "") != nullptr && CharacterTypeIsUtf8())
		return true;
	for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
		if (setlocale(LC_CTYPE, name) != nullptr && CharacterTypeIsUtf8())
			return true;
	return false;
}

} // namespace wf
