// Arbitrary bytes as a skin archive: the local-header scan, names, stored and deflated
// members and the size limits; then every sheet is built at double size, smoothed.

#include <cstddef>
#include <cstdint>

#include "WinampSkin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	WinampSkin skin;
	if (skin.LoadFromMemory(data, size) != !skin.files.empty())
		__builtin_trap();
	uint64_t total = 0;
	for (const auto& [name, content] : skin.files) {
		if (name.empty() || content.empty() || content.size() > kSkinMemberLimit)
			__builtin_trap();
		if (name.find('/') != std::string::npos)
			__builtin_trap();
		total += content.size();
	}
	if (total > kSkinTableLimit)
		__builtin_trap();
	skin.SetScale(2, size % 2 == 0);
	return 0;
}
