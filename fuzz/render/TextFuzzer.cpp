// Texts from the service reach StringWidth and DrawString as received: any bytes.
// The first byte picks the size and face, the rest is the text.
#include "host/Painter.h"

#include <Font.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	BFont font;
	font.SetSize(1 + (data[0] & 0x3f) * 0.5f);
	if (data[0] & 0x40)
		font.SetFace(B_BOLD_FACE);
	const char* text = reinterpret_cast<const char*>(data + 1);
	int32 length = (int32)(size - 1);
	font.StringWidth(text, length);

	static std::vector<uint32_t> buffer(64 * 24);
	wf::Painter painter(reinterpret_cast<uint8*>(buffer.data()), 64 * 4, 64, 24);
	painter.DrawString(text, length, BPoint((data[0] & 0x80) ? -20 : 2, 18), font);
	return 0;
}
