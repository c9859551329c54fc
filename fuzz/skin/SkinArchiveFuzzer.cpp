// Arbitrary bytes as a skin archive: the local-header scan, names, stored and deflated
// members, the size limits and what the scan reports missing; then every sheet is built
// at double size, smoothed.

#include <cstddef>
#include <cstdint>

#include <Bitmap.h>

#include "WinampSkin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	WinampSkin skin;
	bool loaded = skin.LoadFromMemory(data, size);
	if (loaded != !skin.files.empty())
		__builtin_trap();
	// A member too large to read refuses the skin whole.
	if (!skin.gaps.tooLarge.empty() && loaded)
		__builtin_trap();
	if (skin.gaps.Empty() != skin.gaps.Text().empty())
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
	uint64_t pixels = 0;
	for (const auto& [name, sheet] : skin.sheets)
		if (sheet != nullptr)
			pixels +=
			    uint64_t(sheet->Bounds().Width() + 1) * uint64_t(sheet->Bounds().Height() + 1);
	if (pixels > kSkinSheetPixelLimit)
		__builtin_trap();
	for (const std::string& name : skin.UnshownSheets())
		if (skin.files.count(name) == 0)
			__builtin_trap();
	return 0;
}
