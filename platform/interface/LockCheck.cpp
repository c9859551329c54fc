/*
 * Reports a call made without the window's lock on stderr, then aborts.
 */
#include "LockCheck.h"

#include <cstdio>
#include <cstdlib>

namespace wf {

void LockCheckFailed(const char* call, const BWindow* window)
{
	fprintf(stderr, "%s: the window \"%s\" is not locked by the calling thread\n", call,
	        window->Title());
	abort();
}

} // namespace wf
