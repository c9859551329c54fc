// Image files through SDL2_image. Decoding reads JPEG, PNG and BMP (anything else is
// refused) into new B_RGB32 bitmaps owned by the caller (bytes B, G, R, A; alpha as
// decoded, 255 for opaque formats), null on any failure.
// Writing takes a B_RGB32 or B_RGBA32 bitmap (PNG keeps the alpha byte). Thread-safe.
#ifndef IMAGE_CODEC_H
#define IMAGE_CODEC_H

#include <SupportDefs.h>

#include <cstddef>

class BBitmap;

BBitmap* DecodeImageFile(const char* path);
BBitmap* DecodeImageData(const void* data, size_t size);

status_t WriteImagePng(const BBitmap* bitmap, const char* path);
// quality 0 … 100.
status_t WriteImageJpeg(const BBitmap* bitmap, const char* path, int32 quality);

#endif // IMAGE_CODEC_H
