// Private to the Secret Service add-on (libwf_secret_service.so): the client of the desktop's
// Secret Service (org.freedesktop.Secret.*) over libdbus, behind SecretService.h's calls.
//
// Each call of ours opens a private connection to the session bus of its own, makes every
// request on it with whatever is left of the call's one time limit, and closes it: an answer
// that comes after the limit has nowhere to land. Calls run one at a time.
#ifndef WF_SECRET_SERVICE_CLIENT_H
#define WF_SECRET_SERVICE_CLIENT_H

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "SecretService.h"
#include "SecretTransfer.h"

typedef struct DBusConnection DBusConnection;
typedef struct DBusMessage DBusMessage;

namespace BPrivate {

class SecretServiceClient
{
public:
	static status_t Store(const SecretEntry& entry, const std::string& password);
	static status_t Lookup(const SecretEntry& wanted, bool secondaryOptional, SecretEntry* found,
	                       std::string* password);
	static status_t Remove(const SecretEntry& entry);

private:
	typedef std::vector<std::pair<std::string, std::string>> Attributes;
	typedef std::vector<std::string> Paths;

	SecretServiceClient();
	~SecretServiceClient();

	std::chrono::microseconds TimeLeft() const;
	status_t Connect();
	status_t OpenSession();
	// Sends the request (which it takes) and waits for its reply within the time left:
	// B_OK, B_TIMED_OUT, or B_ERROR; B_ENTRY_NOT_FOUND when toItem and the item is gone.
	status_t Call(DBusMessage* request, DBusMessage** reply, bool toItem = false);
	status_t RunPrompt(const std::string& prompt, DBusMessage** completed);

	status_t Search(const Attributes& attributes, Paths* unlocked, Paths* locked);
	status_t Unlock(const Paths& objects, Paths* unlocked);
	status_t ReadAttributes(const std::string& item, Attributes* attributes);
	status_t ReadSecret(const std::string& item, std::string* secret);
	status_t Clear(const SecretEntry& entry, bool* removed);
	status_t DefaultCollection(std::string* collection);
	status_t CreateItem(const std::string& collection, const SecretEntry& entry,
	                    const std::string& password);

	static Attributes AttributesOf(const SecretEntry& entry, bool withSecondary, bool withPurpose);

	std::chrono::steady_clock::time_point fDeadline;
	DBusConnection* fConnection = nullptr;
	std::string fSession;
	SecretTransfer fTransfer;
	std::string fError; // the name of the last request's error
};

} // namespace BPrivate

#endif
