/*
 * Paints a square RGB image in memory pixel by pixel, then feeds it row by row to libjpeg, which
 * writes into a memory buffer. Colours stay fractions from 0 to 1 until they are stored as bytes.
 * The album number picks the base colour and the stripe, both by remainder, so any number gives a
 * picture.
 */
#include "CoverArt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace devservice {

namespace {

struct Colour
{
	double r, g, b;
};

const Colour kAlbumColours[] = {
    {0.20, 0.25, 0.55},
    {0.85, 0.55, 0.20},
    {0.30, 0.65, 0.45},
    {0.60, 0.25, 0.40},
};

// Clamps before scaling so that the result fits a byte: 1.2 gives 255, 0.5 gives 128.
unsigned char Channel(double value)
{
	return (unsigned char)std::lround(std::fmin(1.0, std::fmax(0.0, value)) * 255);
}

} // namespace

std::string CoverArt::Jpeg(size_t album)
{
	const Colour base = kAlbumColours[album % std::size(kAlbumColours)];
	std::vector<unsigned char> pixels(kSize * kSize * 3);
	const double centre = kSize / 2.0;
	for (int y = 0; y < kSize; y++) {
		for (int x = 0; x < kSize; x++) {
			// Runs from 1.0 at the top left corner down to about 0.55 at the bottom right.
			const double shade = 0.55 + 0.45 * (1.0 - double(x + y) / (2 * kSize));
			Colour c = {base.r * shade, base.g * shade, base.b * shade};
			const double distance = std::hypot(x - centre, y - centre);
			if (distance < kSize * 0.32 && distance > kSize * 0.06) {
				// The disc, with grooves.
				const double groove = std::fmod(distance, 6.0) < 1.0 ? 0.15 : 0.0;
				c = {0.08 + groove, 0.08 + groove, 0.09 + groove};
			} else if (distance <= kSize * 0.06) {
				c = {1 - base.r * 0.5, 1 - base.g * 0.5, 1 - base.b * 0.5};
			} else if ((y / 8) % 4 == int(album % 4) && y > kSize * 0.85) {
				c = {0.95, 0.95, 0.92};
			}
			unsigned char* p = &pixels[(y * kSize + x) * 3];
			p[0] = Channel(c.r);
			p[1] = Channel(c.g);
			p[2] = Channel(c.b);
		}
	}

	jpeg_compress_struct info;
	jpeg_error_mgr errors;
	info.err = jpeg_std_error(&errors);
	jpeg_create_compress(&info);
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	// With a null buffer libjpeg allocates the memory itself, and the caller must free it after
	// copying.
	jpeg_mem_dest(&info, &buffer, &size);
	info.image_width = kSize;
	info.image_height = kSize;
	info.input_components = 3;
	info.in_color_space = JCS_RGB;
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, 85, TRUE);
	jpeg_start_compress(&info, TRUE);
	while (info.next_scanline < info.image_height) {
		JSAMPROW row = &pixels[info.next_scanline * kSize * 3];
		jpeg_write_scanlines(&info, &row, 1);
	}
	jpeg_finish_compress(&info);
	jpeg_destroy_compress(&info);
	std::string jpeg((const char*)buffer, size);
	free(buffer);
	return jpeg;
}

} // namespace devservice
