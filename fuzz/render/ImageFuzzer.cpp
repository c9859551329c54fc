// Cover art arrives as downloaded bytes: decode them, then draw the result scaled the way
// the now-playing square does.
#include "host/Painter.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BBitmap* bitmap = BTranslationUtils::GetBitmap(data, size);
	if (bitmap == nullptr)
		return 0;
	static std::vector<uint32_t> buffer(32 * 32);
	wf::Painter painter(reinterpret_cast<uint8*>(buffer.data()), 32 * 4, 32, 32);
	painter.DrawBitmap(bitmap, bitmap->Bounds(), BRect(0, 0, 31, 31), wf::Painter::kFilterBilinear);
	painter.DrawBitmap(bitmap, bitmap->Bounds(), BRect(-3, -3, 40, 20), 0);
	delete bitmap;
	return 0;
}
