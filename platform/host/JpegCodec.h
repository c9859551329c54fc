// JPEG through libjpeg-turbo, for ImageCodec: decoding checks the frame size the header
// declares before anything is decompressed, caps the library's memory and the number of
// scans a progressive file may have, and turns the library's errors into a null result
// (its default handler would end the process and its warnings would go to stderr).
// Grey, YCbCr and RGB come out as B_RGB32 directly; CMYK and YCCK are converted.
#ifndef JPEG_CODEC_H
#define JPEG_CODEC_H

#include <SupportDefs.h>

#include <cstddef>

class BBitmap;

// `data` starts with the JPEG signature FF D8 FF.
BBitmap* DecodeJpeg(const uint8* data, size_t size);
status_t WriteJpeg(const BBitmap* bitmap, const char* path, int32 quality);

#endif // JPEG_CODEC_H
