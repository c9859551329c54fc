// Writes B_RGB32 pixels (0xAARRGGBB words, as the window buffers hold them) as an opaque
// 8-bit RGB PNG file, for a person to look at what a test drew. False when the file cannot
// be written.
#ifndef WF_TESTING_PNG_FILE_H
#define WF_TESTING_PNG_FILE_H

#include <SupportDefs.h>

namespace wf::testing {

bool WritePng(const char* path, const uint32* pixels, int32 width, int32 height);

} // namespace wf::testing

#endif
