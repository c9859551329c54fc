// BMP, for ImageCodec: the program's own reader of uncompressed Windows and OS/2 bitmaps
// (1, 4 and 8 bits through a palette; 16, 24 and 32 bits, with or without bit-field
// masks), bottom-up or top-down. The size is checked against the limits and the data
// must hold every row the header declares before a pixel is decoded. Run-length
// compressed files are refused. A 32-bit file whose alpha is 0 everywhere is opaque (the
// fourth byte is commonly left unused).
#ifndef BMP_CODEC_H
#define BMP_CODEC_H

#include <SupportDefs.h>

#include <cstddef>

class BBitmap;

// `data` starts with "BM".
BBitmap* DecodeBmp(const uint8* data, size_t size);

#endif // BMP_CODEC_H
