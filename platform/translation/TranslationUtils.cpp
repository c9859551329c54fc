/*
 * Both overloads pass their input straight to the image decoder and return its result.
 */
#include <TranslationUtils.h>

#include "host/ImageCodec.h"

BBitmap* BTranslationUtils::GetBitmap(const char* path)
{
	return DecodeImageFile(path);
}

BBitmap* BTranslationUtils::GetBitmap(const void* data, size_t size)
{
	return DecodeImageData(data, size);
}
