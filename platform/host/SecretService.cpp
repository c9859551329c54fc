// The kits' side of the Secret Service add-on (SecretService.h): loading it and handing the
// calls on.
#include "SecretService.h"

#include <image.h>

#include <mutex>

namespace BPrivate {

namespace {

// The add-on's calls; null when it cannot be loaded.
const SecretServiceCalls* LoadSecretService()
{
	static std::once_flag once;
	static const SecretServiceCalls* calls = nullptr;
	std::call_once(once, [] {
		// Never unloaded: libcrypto's clean-up at exit would run after it.
		void* entry = nullptr;
		image_id addOn = load_add_on("libwf_secret_service.so");
		if (addOn >= 0 &&
		    get_image_symbol(addOn, "wf_secret_service", B_SYMBOL_TYPE_TEXT, &entry) == B_OK)
			calls = reinterpret_cast<const SecretServiceCalls* (*)()>(entry)();
	});
	return calls;
}

} // namespace

status_t SecretServiceStore(const SecretEntry& entry, const std::string& password)
{
	const SecretServiceCalls* calls = LoadSecretService();
	return calls != nullptr ? calls->store(entry, password) : B_ERROR;
}

status_t SecretServiceLookup(const SecretEntry& wanted, bool secondaryOptional, SecretEntry* found,
                             std::string* password)
{
	const SecretServiceCalls* calls = LoadSecretService();
	return calls != nullptr ? calls->lookup(wanted, secondaryOptional, found, password) : B_ERROR;
}

status_t SecretServiceRemove(const SecretEntry& entry)
{
	const SecretServiceCalls* calls = LoadSecretService();
	return calls != nullptr ? calls->remove(entry) : B_ERROR;
}

} // namespace BPrivate
