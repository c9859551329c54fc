// Deciphering the partner login's "syncTime", which comes from the service as hex text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Blowfish.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const Blowfish kCipher("R3sp0ns3K3y");
	std::string_view hex(reinterpret_cast<const char*>(data), size);
	if (kCipher.DecryptHex(hex).size() > (size / 2 + 7) / 8 * 8)
		abort();
	return 0;
}
