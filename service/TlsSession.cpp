#include "TlsSession.h"

#include <image.h>

#include <mutex>

const TlsFunctions* LoadTls()
{
	static std::once_flag once;
	static const TlsFunctions* functions = nullptr;
	std::call_once(once, [] {
		// Kept for the process's life: OpenSSL's state stays with the library.
		void* entry = nullptr;
		image_id addOn = load_add_on("libwf_tls.so");
		if (addOn >= 0 && get_image_symbol(addOn, "wf_tls", B_SYMBOL_TYPE_TEXT, &entry) == B_OK)
			functions = reinterpret_cast<const TlsFunctions* (*)()>(entry)();
	});
	return functions;
}
