#include "host/ImageCodec.h"

#include <Bitmap.h>

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

void InitOnce()
{
	static std::once_flag once;
	std::call_once(once, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG); });
}

// Pictures larger than this are refused before decoding: the decoders allocate what a
// header declares, and a few hundred hostile bytes can declare gigabytes.
constexpr int64 kMaxSide = 16384;
constexpr int64 kMaxPixels = 4096 * 4096;
// An image file is read whole before it is decoded.
constexpr int64 kMaxFileBytes = 64 * 1024 * 1024;

uint32 Big16(const uint8* p)
{
	return (uint32(p[0]) << 8) | p[1];
}
uint32 Big32(const uint8* p)
{
	return (Big16(p) << 16) | Big16(p + 2);
}
uint32 Little16(const uint8* p)
{
	return (uint32(p[1]) << 8) | p[0];
}
uint32 Little32(const uint8* p)
{
	return (Little16(p + 2) << 16) | Little16(p);
}

bool Acceptable(int64 width, int64 height)
{
	return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
	       width * height <= kMaxPixels;
}

// The first frame size a JPEG declares (its first start-of-frame segment).
bool JpegFits(const uint8* data, size_t size)
{
	size_t at = 2;
	while (at + 4 <= size) {
		if (data[at] != 0xff)
			return false;
		uint8 marker = data[at + 1];
		if (marker == 0xff) {
			at++;
			continue;
		}
		if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
			at += 2;
			continue;
		}
		if (marker == 0xd9 || marker == 0xda)
			return false; // image data before any frame header
		size_t length = Big16(data + at + 2);
		bool frame =
		    marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
		if (frame)
			return at + 9 <= size && Acceptable(Big16(data + at + 7), Big16(data + at + 5));
		if (length < 2)
			return false;
		at += 2 + length;
	}
	return false;
}

// The size in the header, and every chunk inside the data up to the closing one: the
// decoder's reader does not stop at the end of the data, and a chunk claiming to run past
// it keeps the decoder reading stale bytes for a very long time.
bool PngFits(const uint8* data, size_t size)
{
	if (size < 24 || memcmp(data + 12, "IHDR", 4) != 0 ||
	    !Acceptable(Big32(data + 16), Big32(data + 20)))
		return false;
	size_t at = 8;
	while (size - at >= 12) {
		size_t length = Big32(data + at);
		if (length > size - at - 12)
			return false;
		if (memcmp(data + at + 4, "IEND", 4) == 0)
			return true;
		at += 12 + length;
	}
	return false;
}

bool BmpFits(const uint8* data, size_t size)
{
	if (size < 26)
		return false;
	if (Little32(data + 14) == 12)
		return Acceptable(Little16(data + 18), Little16(data + 20));
	int64 height = (int32)Little32(data + 22);
	return Acceptable((int32)Little32(data + 18), height < 0 ? -height : height);
}

// Returns null for anything that is not a decodable image of a sane size.
BBitmap* Decode(const uint8* data, size_t size)
{
	if (data == nullptr || size < 4 || size > (size_t)INT_MAX)
		return nullptr;
	// Only the raster formats pictures come in, and only those whose size can be read
	// from a fixed place before decoding. The decoder would also guess at SVG, TGA, XCF
	// and more, larger targets for hostile downloads (its SVG reader leaks on malformed
	// input). GIF is left out too: the decoder looks for frames past damaged data, so a
	// frame of any size can hide where a reader of the structure does not see it.
	const char* type = nullptr;
	if (data[0] == 0xff && data[1] == 0xd8) {
		if (JpegFits(data, size))
			type = "JPG";
	} else if (memcmp(data, "\x89PNG", 4) == 0) {
		if (PngFits(data, size))
			type = "PNG";
	} else if (data[0] == 'B' && data[1] == 'M') {
		if (BmpFits(data, size))
			type = "BMP";
	}
	if (type == nullptr)
		return nullptr;
	SDL_RWops* stream = SDL_RWFromConstMem(data, (int)size);
	if (stream == nullptr)
		return nullptr;
	InitOnce();
	SDL_Surface* decoded = IMG_LoadTyped_RW(stream, 1, type);
	if (decoded == nullptr)
		return nullptr;
	// ARGB8888 is stored as bytes B, G, R, A on a little-endian machine: B_RGB32.
	SDL_Surface* surface = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
	SDL_FreeSurface(decoded);
	if (surface == nullptr)
		return nullptr;
	BBitmap* bitmap = nullptr;
	if (surface->w > 0 && surface->h > 0) {
		bitmap = new BBitmap(BRect(0, 0, surface->w - 1, surface->h - 1), B_RGB32);
		if (bitmap->InitCheck() != B_OK || bitmap->Bits() == nullptr ||
		    bitmap->BytesPerRow() < surface->w * 4) {
			delete bitmap;
			bitmap = nullptr;
		} else if (SDL_LockSurface(surface) == 0) {
			uint8* to = static_cast<uint8*>(bitmap->Bits());
			const uint8* from = static_cast<const uint8*>(surface->pixels);
			for (int y = 0; y < surface->h; y++) {
				memcpy(to + (size_t)y * bitmap->BytesPerRow(), from + (size_t)y * surface->pitch,
				       (size_t)surface->w * 4);
			}
			SDL_UnlockSurface(surface);
		} else {
			delete bitmap;
			bitmap = nullptr;
		}
	}
	SDL_FreeSurface(surface);
	return bitmap;
}

// A surface over the bitmap's own pixels, freed by the caller; null when unusable.
SDL_Surface* Wrap(const BBitmap* bitmap)
{
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK || bitmap->Bits() == nullptr ||
	    (bitmap->ColorSpace() != B_RGB32 && bitmap->ColorSpace() != B_RGBA32))
		return nullptr;
	BRect bounds = bitmap->Bounds();
	int width = (int)(bounds.right - bounds.left) + 1;
	int height = (int)(bounds.bottom - bounds.top) + 1;
	if (width <= 0 || height <= 0)
		return nullptr;
	return SDL_CreateRGBSurfaceWithFormatFrom(bitmap->Bits(), width, height, 32,
	                                          bitmap->BytesPerRow(), SDL_PIXELFORMAT_ARGB8888);
}

} // namespace

BBitmap* DecodeImageFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	FILE* file = fopen(path, "rb");
	if (file == nullptr)
		return nullptr;
	std::vector<uint8> bytes;
	uint8 chunk[65536];
	size_t got;
	while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
		if ((int64)(bytes.size() + got) > kMaxFileBytes) {
			fclose(file);
			return nullptr;
		}
		bytes.insert(bytes.end(), chunk, chunk + got);
	}
	fclose(file);
	return Decode(bytes.data(), bytes.size());
}

BBitmap* DecodeImageData(const void* data, size_t size)
{
	return Decode(static_cast<const uint8*>(data), size);
}

status_t WriteImagePng(const BBitmap* bitmap, const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	SDL_Surface* surface = Wrap(bitmap);
	if (surface == nullptr)
		return B_BAD_VALUE;
	InitOnce();
	int result = IMG_SavePNG(surface, path);
	SDL_FreeSurface(surface);
	return result == 0 ? B_OK : B_ERROR;
}

status_t WriteImageJpeg(const BBitmap* bitmap, const char* path, int32 quality)
{
	if (path == nullptr || quality < 0 || quality > 100)
		return B_BAD_VALUE;
	SDL_Surface* surface = Wrap(bitmap);
	if (surface == nullptr)
		return B_BAD_VALUE;
	InitOnce();
	int result = IMG_SaveJPG(surface, path, quality);
	SDL_FreeSurface(surface);
	return result == 0 ? B_OK : B_ERROR;
}
