// BTranslationUtils: decodes images (JPEG, PNG, BMP) into new B_RGB32 bitmaps owned
// by the caller.
//
// Any thread may call. Data that is missing, unreadable or not an image gives null.
#ifndef _TRANSLATION_UTILS_H
#define _TRANSLATION_UTILS_H

#include <SupportDefs.h>

#include <cstddef>

class BBitmap;

class BTranslationUtils
{
public:
	static BBitmap* GetBitmap(const char* path);
	// The bytes of an encoded image held in memory (a download, say).
	static BBitmap* GetBitmap(const void* data, size_t size);

private:
	BTranslationUtils() = delete;
};

#endif // _TRANSLATION_UTILS_H
