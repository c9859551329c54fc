// Arbitrary bytes as viscolor.txt.

#include <cstddef>
#include <cstdint>

#include "WinampSkin.h"

// Parses the input as the skin's stored file; no result is checked, only crashes count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	WinampSkin skin;
	skin.files["viscolor.txt"].assign(data, data + size);
	skin.ParseViscolorTxt();
	return 0;
}
