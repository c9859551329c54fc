// The Secret Service add-on's one export (see SecretService.h).
#include "SecretServiceClient.h"

// Hands out one static table of the client's calls, filled in the order the struct declares:
// store, lookup, remove. Callers don't own it.
extern "C" __attribute__((visibility("default"))) const BPrivate::SecretServiceCalls*
wf_secret_service()
{
	static const BPrivate::SecretServiceCalls calls = {BPrivate::SecretServiceClient::Store,
	                                                   BPrivate::SecretServiceClient::Lookup,
	                                                   BPrivate::SecretServiceClient::Remove};
	return &calls;
}
