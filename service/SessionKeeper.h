#pragma once

// Keeps the session of one PandoraAPI: sign-in and sign-out run through it alone (in the
// order of their tickets, see ServiceGate), every other call through Call, which renews a
// session that the service has ended. The real service ends sessions after some hours and
// then refuses every call with code 1001 (invalid auth token); Call then signs in again
// once, alone like any sign-in, with the credentials of the last sign-in that succeeded,
// and repeats the call once. Calls refused at the same time share one renewal. When the
// renewal fails, or there are no credentials (never signed in, or signed out since), the
// refusal stands; the repeated call's outcome is the call's outcome.
//
// The credentials stay in memory only, from a successful sign-in until sign-out, so that a
// renewal needs neither the user nor the key store. They are never printed.
//
// Threads: TakeTicket is cheap and never blocks; take it on the thread that orders the
// session changes (the window's) when one is asked for. SignIn, SignOut and Call block and
// belong on background threads; any number of them may run at once.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "PandoraAPI.h"
#include "ServiceGate.h"

class SessionKeeper
{
public:
	// The service's code for a call made on a session it no longer knows.
	static constexpr int kExpiredSession = 1001;

	explicit SessionKeeper(PandoraAPI& api);

	uint64_t TakeTicket() { return fGate.TakeTicket(); }
	// Login, alone, in ticket order. `callback` runs inside, alone too.
	void SignIn(uint64_t ticket, const std::string& email, const std::string& password,
	            const ResultCallback& callback);
	// Logout, alone, in ticket order; the credentials are forgotten.
	void SignOut(uint64_t ticket);

	// Runs `call`, one operation of the PandoraAPI other than a sign-in, while no session
	// change runs. After a renewal `call` runs a second time, so its completion must let
	// the second outcome replace the first. True when this call renewed the session.
	bool Call(const std::function<void()>& call);

private:
	PandoraAPI& fApi;
	ServiceGate fGate;
	// Guards the credentials and fGeneration, which changes with every session change
	// (sign-in, renewal, sign-out): a refused call that sees it changed was refused on a
	// session that is already gone.
	std::mutex fLock;
	std::string fEmail;
	std::string fPassword;
	uint64_t fGeneration = 0;
};
