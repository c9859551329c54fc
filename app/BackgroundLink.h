#pragma once

// What the main window shares with its detached background threads: the service client
// with the keeper of its session (which keeps sign-in and sign-out apart from the other
// calls and renews a session the service has ended), and the window's liveness. Held by shared_ptr,
// so a thread that outlives the window still has a client to finish its call on.
//
// A completion that is to touch the window's data takes `aliveLock`, checks `alive` and
// only then touches the window (under the window's fLock) and posts to it; the window's
// destructor clears `alive` under `aliveLock` before any of its members goes away, so a
// late completion touches nothing and is dropped. The completion holds `aliveLock` only
// for that copy and post.

#include <mutex>

#include "PandoraAPI.h"
#include "SessionKeeper.h"

struct BackgroundLink
{
	PandoraAPI api;
	SessionKeeper session{api};
	std::mutex aliveLock;
	bool alive = true;
};
