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

#include <cstdint>
#include <mutex>

#include "PandoraAPI.h"
#include "SessionKeeper.h"

struct BackgroundLink
{
	PandoraAPI api;
	SessionKeeper session{api};
	std::mutex aliveLock;
	bool alive = true;
	// The remembered sign-in is saved or forgotten in the order of the session changes
	// that asked for it (their tickets): a save or forget older than the last one done is
	// dropped, so a sign-out's forgetting cannot undo the save of the sign-in after it.
	std::mutex credentialsLock;
	uint64_t credentialsTicket = 0;

	// Runs `change` (a save or a forget) unless a later session change's already ran.
	template <typename Change> void ChangeCredentials(uint64_t ticket, Change change)
	{
		std::lock_guard<std::mutex> hold(credentialsLock);
		if (ticket < credentialsTicket)
			return;
		credentialsTicket = ticket;
		change();
	}
};
