#include "host/ImageCodec.h"

#include <Bitmap.h>

#include "host/BmpCodec.h"
#include "host/JpegCodec.h"
#include "host/PngCodec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool ImageSizeAcceptable(int64 width, int64 height)
{
	return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
	       width * height <= kMaxImagePixels;
}

BBitmap* NewImageBitmap(int64 width, int64 height)
{
	if (!ImageSizeAcceptable(width, height))
		return nullptr;
	BBitmap* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), B_RGB32);
	if (bitmap->InitCheck() != B_OK || bitmap->Bits() == nullptr ||
	    bitmap->BytesPerRow() < width * 4) {
		delete bitmap;
		return nullptr;
	}
	return bitmap;
}

bool WritableImage(const BBitmap* bitmap, int32& width, int32& height)
{
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK || bitmap->Bits() == nullptr ||
	    (bitmap->ColorSpace() != B_RGB32 && bitmap->ColorSpace() != B_RGBA32))
		return false;
	BRect bounds = bitmap->Bounds();
	width = (int32)(bounds.right - bounds.left) + 1;
	height = (int32)(bounds.bottom - bounds.top) + 1;
	return width > 0 && height > 0;
}

BBitmap* DecodeImageData(const void* data, size_t size)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	if (bytes == nullptr || size < 4)
		return nullptr;
	// Only the raster formats pictures come in, told apart by their own first bytes; the
	// name a file has or the type a server claims says nothing. GIF is left out: a reader
	// that looks for frames past damaged data can find one of any size where a reader of
	// the structure does not see it.
	if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
		return DecodeJpeg(bytes, size);
	if (memcmp(bytes, "\x89PNG", 4) == 0)
		return DecodePng(bytes, size);
	if (bytes[0] == 'B' && bytes[1] == 'M')
		return DecodeBmp(bytes, size);
	return nullptr;
}

BBitmap* DecodeImageFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	// Without blocking, and only a regular file: a FIFO planted under the name would hold
	// the caller for ever.
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxImageFileBytes) {
		close(fd);
		return nullptr;
	}
	std::vector<uint8> bytes;
	bytes.reserve((size_t)info.st_size);
	uint8 chunk[65536];
	for (;;) {
		ssize_t got = read(fd, chunk, sizeof(chunk));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		if ((int64)(bytes.size() + got) > kMaxImageFileBytes) {
			close(fd);
			return nullptr;
		}
		bytes.insert(bytes.end(), chunk, chunk + got);
	}
	close(fd);
	return DecodeImageData(bytes.data(), bytes.size());
}

status_t WriteImagePng(const BBitmap* bitmap, const char* path)
{
	return WritePng(bitmap, path);
}

status_t WriteImageJpeg(const BBitmap* bitmap, const char* path, int32 quality)
{
	return WriteJpeg(bitmap, path, quality);
}
