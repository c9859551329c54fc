// Private to the kits: thread bookkeeping beyond the public OS.h calls.
#ifndef WF_KIT_THREADS_H
#define WF_KIT_THREADS_H

#include <OS.h>

namespace BPrivate {

// Drops the kit's record of a thread nobody will wait for (a looper that quits on its own
// thread). The thread keeps running; wait_for_thread on it then fails.
void forget_thread(thread_id thread);

} // namespace BPrivate

#endif
