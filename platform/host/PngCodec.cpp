/*
 * Decodes PNG bytes from memory into a bitmap and writes a bitmap out as a PNG file. Both
 * directions set a jump point first, and Fail jumps back to it on a libpng error, so one block in
 * each function frees what has been made so far. Decoding fixes limits, reads the header, asks for
 * four-byte pixels and only then makes the bitmap, whose rows libpng fills directly.
 */
#include "host/PngCodec.h"

#include "host/ImageCodec.h"

#include <Bitmap.h>

#include <cstdio>
#include <cstring>

#include <png.h>

namespace {

// Text, profiles and other side chunks: how many libpng keeps and how large one may
// inflate to. Pictures need none of them.
constexpr png_uint_32 kMaxSideChunks = 64;
constexpr png_alloc_size_t kMaxChunkBytes = 1024 * 1024;

struct Source
{
	const uint8* data;
	size_t size;
	size_t at;
};

// Invariant: at never exceeds size. The test subtracts rather than adds, so a huge length cannot
// overflow: with size 100 and at 96, a request for 8 finds 4 left and fails.
void ReadSource(png_structp png, png_bytep out, png_size_t length)
{
	Source* source = static_cast<Source*>(png_get_io_ptr(png));
	if (length > source->size - source->at)
		png_error(png, "truncated");
	memcpy(out, source->data + source->at, length);
	source->at += length;
}

void Fail(png_structp png, png_const_charp)
{
	png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp)
{
}

} // namespace

BBitmap* DecodePng(const uint8* data, size_t size)
{
	if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
		return nullptr;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
	if (png == nullptr)
		return nullptr;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		return nullptr;
	}
	// Set after setjmp and read after the jump, so the pointers themselves are volatile; otherwise
	// their values there would be indeterminate. Null is fine for both deletes.
	BBitmap* volatile bitmap = nullptr;
	png_bytep* volatile rows = nullptr;
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_read_struct(&png, &info, nullptr);
		delete bitmap;
		delete[] rows;
		return nullptr;
	}
	// Has to precede png_read_info, which applies these limits while reading the header.
	png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
	png_set_chunk_cache_max(png, kMaxSideChunks);
	png_set_chunk_malloc_max(png, kMaxChunkBytes);
	Source source = {data, size, 0};
	png_set_read_fn(png, &source, ReadSource);
	png_read_info(png, info);

	png_uint_32 width = 0, height = 0;
	int depth = 0, colour = 0;
	png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
	if (!ImageSizeAcceptable(width, height))
		png_longjmp(png, 1);
	png_set_expand(png); // palettes, grey below 8 bits, tRNS as alpha
	png_set_strip_16(png);
	png_set_gray_to_rgb(png);
	png_set_bgr(png);
	png_set_filler(png, 0xff, PNG_FILLER_AFTER); // only where there is no alpha
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	// The bitmap's rows are written as four bytes a pixel, so a width of 3 must give 12 here; any
	// other layout is refused before libpng writes to them.
	if (png_get_rowbytes(png, info) != (size_t)width * 4)
		png_longjmp(png, 1);

	bitmap = NewImageBitmap(width, height);
	if (bitmap == nullptr)
		png_longjmp(png, 1);
	rows = new png_bytep[height];
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (png_uint_32 y = 0; y < height; y++)
		rows[y] = bits + (size_t)y * bitmap->BytesPerRow();
	png_read_image(png, rows);
	// The chunks after the image are not read: the picture is complete.
	png_destroy_read_struct(&png, &info, nullptr);
	delete[] rows;
	return bitmap;
}

status_t WritePng(const BBitmap* bitmap, const char* path)
{
	int32 width, height;
	if (path == nullptr || !WritableImage(bitmap, width, height))
		return B_BAD_VALUE;
	FILE* volatile file = fopen(path, "wb");
	if (file == nullptr)
		return B_ERROR;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		fclose(file);
		return B_ERROR;
	}
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		return B_ERROR;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	png_set_bgr(png);
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	for (int32 y = 0; y < height; y++)
		png_write_row(png, bits + (size_t)y * bitmap->BytesPerRow());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	// Buffered bytes may reach the disk only now, so a failing fclose fails the write.
	return fclose(file) == 0 ? B_OK : B_ERROR;
}
