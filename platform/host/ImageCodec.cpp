#include "host/ImageCodec.h"

#include <Bitmap.h>

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace {

void InitOnce()
{
	static std::once_flag once;
	std::call_once(once, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG); });
}

// Takes the stream; returns null for anything that is not a decodable image.
BBitmap* Decode(SDL_RWops* stream)
{
	if (stream == nullptr)
		return nullptr;
	InitOnce();
	// Only the raster formats pictures come in. The decoder would also guess at SVG, TGA,
	// XCF and more, whose readers are larger targets for hostile downloads (its SVG reader
	// leaks on malformed input).
	const char* type = nullptr;
	if (IMG_isJPG(stream))
		type = "JPG";
	else if (IMG_isPNG(stream))
		type = "PNG";
	else if (IMG_isGIF(stream))
		type = "GIF";
	else if (IMG_isBMP(stream))
		type = "BMP";
	if (type == nullptr) {
		SDL_RWclose(stream);
		return nullptr;
	}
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
	return Decode(SDL_RWFromFile(path, "rb"));
}

BBitmap* DecodeImageData(const void* data, size_t size)
{
	if (data == nullptr || size == 0 || size > INT_MAX)
		return nullptr;
	return Decode(SDL_RWFromConstMem(data, (int)size));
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
