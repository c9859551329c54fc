// PNG through libpng, for ImageCodec: decoding checks the size in the IHDR chunk before
// any image data is read, reads only the bytes it was given (a chunk claiming to run past
// them fails the picture), caps what ancillary chunks may allocate, and turns libpng's
// errors into a null result and its warnings into nothing. Every colour type and depth
// comes out as 8-bit B, G, R, A; transparency (tRNS) becomes alpha.
#ifndef PNG_CODEC_H
#define PNG_CODEC_H

#include <SupportDefs.h>

#include <cstddef>

class BBitmap;

// `data` starts with the PNG signature.
BBitmap* DecodePng(const uint8* data, size_t size);
status_t WritePng(const BBitmap* bitmap, const char* path);

#endif // PNG_CODEC_H
