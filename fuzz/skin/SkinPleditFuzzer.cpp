// Arbitrary bytes as pledit.txt.

#include <cstddef>
#include <cstdint>

#include "WinampSkin.h"

// Stores the input under its file name and parses it; only crashes or sanitizer reports fail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	WinampSkin skin;
	skin.files["pledit.txt"].assign(data, data + size);
	skin.ParsePleditTxt();
	return 0;
}
