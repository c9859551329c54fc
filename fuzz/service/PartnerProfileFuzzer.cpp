// The partner profile's settings file, and the service host read from it. Input: the
// file's text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HttpsPost.h"
#include "PartnerProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	PartnerProfile profile;
	profile.Parse(text);
	for (const std::string* value :
	     {&profile.partnerUser, &profile.partnerPassword, &profile.deviceModel, &profile.requestKey,
	      &profile.responseKey, &profile.serviceHost}) {
		if (value->find('\n') != std::string::npos)
			abort();
	}
	profile.MissingKeys();
	std::string name;
	uint16_t port = 0;
	if (SplitHostPort(profile.serviceHost, name, port) && (name.empty() || port == 0))
		abort();
	return 0;
}
