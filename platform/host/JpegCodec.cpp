#include "host/JpegCodec.h"

#include "host/ImageCodec.h"

#include <Bitmap.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// A sound progressive file has about ten scans; each scan is a pass over the whole
// picture, so hostile files with thousands of tiny ones take minutes.
constexpr int kMaxScans = 100;
// The largest picture accepted needs 4096 × 4096 × 4 bytes of output and as much again
// in coefficients when it is progressive.
constexpr long kMaxMemory = 192L * 1024 * 1024;

struct ErrorJump
{
	jpeg_error_mgr manager;
	jmp_buf jump;
};

void Fail(j_common_ptr info)
{
	longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void Silence(j_common_ptr, int)
{
}

void CountScans(j_common_ptr info)
{
	if (info->is_decompressor &&
	    reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
		Fail(info);
}

void InitErrors(ErrorJump& errors)
{
	jpeg_std_error(&errors.manager);
	errors.manager.error_exit = Fail;
	errors.manager.emit_message = Silence;
}

// Adobe's CMYK files store the inks inverted (255 is no ink), others as they are.
void CmykToBgra(const JSAMPLE* from, uint8* to, JDIMENSION width, bool inverted)
{
	for (JDIMENSION x = 0; x < width; x++, from += 4, to += 4) {
		uint32 c = from[0], m = from[1], y = from[2], k = from[3];
		if (!inverted) {
			c = 255 - c;
			m = 255 - m;
			y = 255 - y;
			k = 255 - k;
		}
		to[0] = (uint8)(y * k / 255);
		to[1] = (uint8)(m * k / 255);
		to[2] = (uint8)(c * k / 255);
		to[3] = 255;
	}
}

} // namespace

BBitmap* DecodeJpeg(const uint8* data, size_t size)
{
	jpeg_decompress_struct info;
	ErrorJump errors;
	jpeg_progress_mgr progress = {};
	BBitmap* volatile bitmap = nullptr;
	info.err = &errors.manager;
	InitErrors(errors);
	if (setjmp(errors.jump) != 0) {
		jpeg_destroy_decompress(&info);
		delete bitmap;
		return nullptr;
	}
	jpeg_create_decompress(&info);
	info.mem->max_memory_to_use = kMaxMemory;
	progress.progress_monitor = CountScans;
	info.progress = &progress;
	jpeg_mem_src(&info, data, (unsigned long)size);
	if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
	    !ImageSizeAcceptable(info.image_width, info.image_height)) {
		jpeg_destroy_decompress(&info);
		return nullptr;
	}
	const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
	info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
	jpeg_start_decompress(&info);
	bitmap = NewImageBitmap(info.output_width, info.output_height);
	if (bitmap == nullptr || info.output_components != 4) {
		jpeg_destroy_decompress(&info);
		delete bitmap;
		return nullptr;
	}
	// Freed with the decompressor, also when an error jumps out.
	JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
	                                                      JPOOL_IMAGE, info.output_width * 4, 1)
	                          : nullptr;
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	const int32 bytesPerRow = bitmap->BytesPerRow();
	while (info.output_scanline < info.output_height) {
		uint8* target = bits + (size_t)info.output_scanline * bytesPerRow;
		JSAMPROW row = cmyk ? cmykRow[0] : target;
		if (jpeg_read_scanlines(&info, &row, 1) != 1)
			break;
		if (cmyk)
			CmykToBgra(row, target, info.output_width, info.saw_Adobe_marker);
	}
	// What follows the last row (trailing markers, damage) is not read: the picture is
	// complete, and finishing could only fail it.
	jpeg_destroy_decompress(&info);
	return bitmap;
}

status_t WriteJpeg(const BBitmap* bitmap, const char* path, int32 quality)
{
	int32 width, height;
	if (path == nullptr || quality < 0 || quality > 100 || !WritableImage(bitmap, width, height))
		return B_BAD_VALUE;
	FILE* volatile file = fopen(path, "wb");
	if (file == nullptr)
		return B_ERROR;
	jpeg_compress_struct info;
	ErrorJump errors;
	info.err = &errors.manager;
	InitErrors(errors);
	if (setjmp(errors.jump) != 0) {
		jpeg_destroy_compress(&info);
		fclose(file);
		return B_ERROR;
	}
	jpeg_create_compress(&info);
	jpeg_stdio_dest(&info, file);
	info.image_width = width;
	info.image_height = height;
	info.input_components = 4;
	info.in_color_space = JCS_EXT_BGRX;
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, quality, TRUE);
	jpeg_start_compress(&info, TRUE);
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	while (info.next_scanline < info.image_height) {
		JSAMPROW row =
		    const_cast<uint8*>(bits + (size_t)info.next_scanline * bitmap->BytesPerRow());
		jpeg_write_scanlines(&info, &row, 1);
	}
	jpeg_finish_compress(&info);
	jpeg_destroy_compress(&info);
	return fclose(file) == 0 ? B_OK : B_ERROR;
}
