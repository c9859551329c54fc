/*
 * Runs API calls through the gate and renews an expired session with the credentials SignIn
 * stored. fGeneration, compared before and after a refusal, tells Call whether a renewal is still
 * needed.
 */
#include "SessionKeeper.h"

SessionKeeper::SessionKeeper(PandoraAPI& api) : fApi(api)
{
}

void SessionKeeper::SignIn(uint64_t ticket, const std::string& email, const std::string& password,
                           const ResultCallback& callback)
{
	fGate.Write(ticket, [&] {
		fApi.Login(email, password, [&](bool ok, const std::string& error) {
			if (ok) {
				std::lock_guard<std::mutex> hold(fLock);
				fEmail = email;
				fPassword = password;
				fGeneration++;
			}
			callback(ok, error);
		});
	});
}

void SessionKeeper::SignOut(uint64_t ticket)
{
	fGate.Write(ticket, [&] {
		fApi.Logout();
		std::lock_guard<std::mutex> hold(fLock);
		fEmail.clear();
		fPassword.clear();
		fGeneration++;
	});
}

bool SessionKeeper::Call(const std::function<void()>& call)
{
	uint64_t seen = 0;
	bool expired = false;
	fGate.Read([&] {
		{
			std::lock_guard<std::mutex> hold(fLock);
			seen = fGeneration;
		}
		// Drops a code left by an earlier call on this thread, which would be mistaken for this
		// one's.
		PandoraAPI::TakeErrorCode();
		call();
		expired = PandoraAPI::TakeErrorCode() == kExpiredSession;
	});
	if (!expired)
		return false;

	bool renewed = false;
	bool again = false;
	// Must come after Read has returned: a writer waits for fReaders to reach zero, so waiting
	// inside would deadlock.
	fGate.Write(fGate.TakeTicket(), [&] {
		std::string email, password;
		{
			std::lock_guard<std::mutex> hold(fLock);
			// Two calls refused at generation 3: the first renews and makes it 4, the second sees
			// 4 and only repeats.
			if (fGeneration != seen) {
				// Another call renewed the session meanwhile (or the user signed out).
				again = fApi.loggedIn;
				return;
			}
			email = fEmail;
			password = fPassword;
		}
		if (email.empty() || password.empty())
			return;
		fApi.Login(email, password, [&](bool ok, const std::string&) { renewed = ok; });
		if (renewed) {
			std::lock_guard<std::mutex> hold(fLock);
			fGeneration++;
		}
		again = renewed;
	});
	if (again)
		fGate.Read(call);
	return renewed;
}
