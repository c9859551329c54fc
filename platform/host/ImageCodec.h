// Image files: the program's own loaders for JPEG (libjpeg-turbo), PNG (libpng) and BMP,
// chosen by the data's own signature; anything else is refused. Decoding gives new
// B_RGB32 bitmaps owned by the caller (bytes B, G, R, A; alpha as decoded, 255 for opaque
// formats), null on any failure. Every loader reads the size the header declares and
// refuses one beyond the limits below before it decodes a pixel, so a few hundred hostile
// bytes cannot make it allocate gigabytes. Nothing is printed.
// Writing takes a B_RGB32 or B_RGBA32 bitmap (PNG keeps the alpha byte). Thread-safe.
#ifndef IMAGE_CODEC_H
#define IMAGE_CODEC_H

#include <SupportDefs.h>

#include <cstddef>

class BBitmap;

// A picture larger than this is refused: 16384 on a side, 4096 × 4096 pixels in all.
constexpr int64 kMaxImageSide = 16384;
constexpr int64 kMaxImagePixels = 4096 * 4096;
// An image file is read whole before it is decoded.
constexpr int64 kMaxImageFileBytes = 64 * 1024 * 1024;

BBitmap* DecodeImageFile(const char* path);
BBitmap* DecodeImageData(const void* data, size_t size);

status_t WriteImagePng(const BBitmap* bitmap, const char* path);
// quality 0 … 100.
status_t WriteImageJpeg(const BBitmap* bitmap, const char* path, int32 quality);

// For the loaders: whether a declared size is within the limits, and a new B_RGB32
// bitmap of that size (null when it cannot be made).
bool ImageSizeAcceptable(int64 width, int64 height);
BBitmap* NewImageBitmap(int64 width, int64 height);
// The width and height of a B_RGB32 or B_RGBA32 bitmap that can be written; false when
// there is nothing to write.
bool WritableImage(const BBitmap* bitmap, int32& width, int32& height);

#endif // IMAGE_CODEC_H
