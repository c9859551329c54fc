// A view's state changes only under its window's lock. Built with WF_LOCK_CHECKS (every build
// but Release and MinSizeRel), a call that breaks the rule on a view in a window stops the
// program and names the call, as Haiku's debugger call does; the check is one compare of
// the calling thread with the lock's owner.
#ifndef WF_INTERFACE_LOCK_CHECK_H
#define WF_INTERFACE_LOCK_CHECK_H

#include <Window.h>

namespace wf {

[[noreturn]] void LockCheckFailed(const char* call, const BWindow* window);

} // namespace wf

#if WF_LOCK_CHECKS
#define WF_CHECK_LOCK_OF(window, call)                                                             \
	do {                                                                                           \
		if ((window) != nullptr && !(window)->IsLocked())                                          \
			wf::LockCheckFailed((call), (window));                                                 \
	} while (0)
#else
#define WF_CHECK_LOCK_OF(window, call)                                                             \
	do {                                                                                           \
	} while (0)
#endif
#define WF_CHECK_LOCK(window) WF_CHECK_LOCK_OF(window, __PRETTY_FUNCTION__)

#endif
