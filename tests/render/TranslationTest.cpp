/*
 * Checks that BTranslationUtils::GetBitmap turns PNG, BMP and JPEG bytes into the right 32-bit
 * pixels, returns null for input it must refuse, and reads back what WriteImagePng and
 * WriteImageJpeg produce. The pictures are built in memory: the simple MakePng and MakeBmp take
 * RGB pixels, their overloads taking a spec reach the rarer layouts, and MakeJpeg goes through
 * libjpeg. The bytes go straight to the memory form of GetBitmap, or through the fixture's Write
 * into a scratch directory for the path form. PixelAt reads the result back, often by way of
 * ExpectPixels, for comparison with Argb values: exact for lossless formats, within 6 per channel
 * for JPEG.
 */
#include "Canvas.h"

#include "ScratchDir.h"
#include "host/ImageCodec.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A minimal PNG writer (8-bit RGB, no filtering), independent of the decoder under test.
void AppendChunk(std::string& png, const char* type, const std::string& data)
{
	// PNG stores its integers with the high byte first, hence the shift from 24 down to 0. A
	// length of 13 comes out as 00 00 00 0d.
	auto put32 = [&](uint32 value) {
		for (int shift = 24; shift >= 0; shift -= 8)
			png.push_back((char)((value >> shift) & 0xff));
	};
	put32((uint32)data.size());
	// Type and data are joined first because the checksum covers both, while the length written
	// above counts the data alone.
	std::string body = std::string(type, 4) + data;
	png += body;
	put32((uint32)crc32(0, reinterpret_cast<const Bytef*>(body.data()), (uInt)body.size()));
}

struct Rgb
{
	uint8 r, g, b;
};

// `pixels` holds width * height entries, row by row from the top. With `uniform` set, every pixel
// is pixels[0], so a very large picture needs a vector of just one entry.
std::string MakePng(int32 width, int32 height, const std::vector<Rgb>& pixels, bool uniform = false)
{
	std::string png("\x89PNG\r\n\x1a\n", 8);
	std::string header;
	for (uint32 value : {(uint32)width, (uint32)height}) {
		for (int shift = 24; shift >= 0; shift -= 8)
			header.push_back((char)((value >> shift) & 0xff));
	}
	// The explicit length 5 keeps the three zero bytes; without it the string would end at the
	// first of them.
	header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter
	AppendChunk(png, "IHDR", header);
	std::string raw;
	for (int32 y = 0; y < height; y++) {
		// Each row starts with its filter type, 0 for none, so a row takes 1 + 3 * width bytes
		// before compression.
		raw.push_back(0);
		for (int32 x = 0; x < width; x++) {
			const Rgb& p = pixels[uniform ? 0 : y * width + x];
			raw += {(char)p.r, (char)p.g, (char)p.b};
		}
	}
	// compressBound gives the worst case, and compress2 then overwrites `size` with the length
	// really used. Level 1 favours speed, which counts for the 4100 × 4100 picture with its 50 MB
	// of raw rows.
	uLongf size = compressBound(raw.size());
	std::string packed(size, '\0');
	compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
	          reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 1);
	// Cuts the unused tail off; otherwise the IDAT chunk would carry zero bytes after the end of
	// the compressed stream.
	packed.resize(size);
	AppendChunk(png, "IDAT", packed);
	AppendChunk(png, "IEND", "");
	return png;
}

// A 24-bit bottom-up BMP, rows padded to four bytes.
std::string MakeBmp(int32 width, int32 height, const std::vector<Rgb>& pixels)
{
	// Rounds up to a multiple of four: width 3 needs 9 bytes and gets 12, width 4 needs 12 and
	// stays at 12.
	int32 rowBytes = (width * 3 + 3) & ~3;
	// BMP is little-endian, so the low byte goes first. `bytes` picks the field's width, 2 or 4.
	auto put = [](std::string& out, uint32 value, int bytes) {
		for (int i = 0; i < bytes; i++)
			out.push_back((char)((value >> (8 * i)) & 0xff));
	};
	std::string bmp = "BM";
	// The pixels start at 54, after a 14-byte file header and a 40-byte picture header. A 3 × 2
	// picture has rows of 12 bytes and so a total size of 54 + 24 = 78.
	put(bmp, 54 + rowBytes * height, 4);
	put(bmp, 0, 4);
	put(bmp, 54, 4);
	put(bmp, 40, 4);
	put(bmp, width, 4);
	put(bmp, height, 4);
	put(bmp, 1, 2);
	put(bmp, 24, 2);
	put(bmp, 0, 4);
	put(bmp, rowBytes * height, 4);
	put(bmp, 2835, 4);
	put(bmp, 2835, 4);
	put(bmp, 0, 4);
	put(bmp, 0, 4);
	// A positive height means the bottom row is stored first, so the rows are taken from the last
	// to the first.
	for (int32 y = height - 1; y >= 0; y--) {
		std::string row;
		for (int32 x = 0; x < width; x++) {
			const Rgb& p = pixels[y * width + x];
			row += {(char)p.b, (char)p.g, (char)p.r};
		}
		row.resize(rowBytes, '\0');
		bmp += row;
	}
	return bmp;
}

// A PNG of any colour type and depth through libpng's writer; `rows` are packed as the
// type and depth lay them out.
struct PngSpec
{
	int32 width, height;
	int colourType, depth;
	bool interlaced;
	// One string per row, top row first. png_write_image reads `height` row pointers, so there
	// must be that many strings, each long enough for the row's packed pixels. Interlaced pictures
	// also take whole rows; libpng picks out the pixels of each pass.
	std::vector<std::string> rows;
	std::vector<png_color> palette = {};
	// It may be shorter than the palette: entries without a byte here are opaque.
	std::string transparency = {}; // tRNS: one alpha byte per palette entry
};

// libpng calls this for each piece it writes. The I/O pointer is the output string that MakePng
// handed to png_set_write_fn, so the pieces have to be appended, not assigned.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
	static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, length);
}

std::string MakePng(const PngSpec& spec)
{
	std::string out;
	// No error handlers are given, so libpng's defaults apply, and a spec that it rejects ends the
	// process instead of failing one test.
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	png_set_write_fn(png, &out, AppendBytes, nullptr);
	png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colourType,
	             spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (!spec.palette.empty())
		png_set_PLTE(png, info, spec.palette.data(), (int)spec.palette.size());
	if (!spec.transparency.empty())
		png_set_tRNS(png, info, (png_const_bytep)spec.transparency.data(),
		             (int)spec.transparency.size(), nullptr);
	// Writes everything that comes before the picture data, which is why the palette and
	// transparency have to be set by now.
	png_write_info(png, info);
	std::vector<png_bytep> rows;
	// These are pointers into the strings of `spec`, not copies; `spec` outlives the write below.
	for (const std::string& row : spec.rows)
		rows.push_back((png_bytep)row.data());
	png_write_image(png, rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

// A BMP with the header, masks, palette and rows given; `rows` are stored bottom-up
// unless the height is negative, each padded by the builder to four bytes.
struct BmpSpec
{
	// A value of 12 selects the short header, with 2-byte sizes, 3-byte palette entries and no
	// room for compression or masks. Other values use the 40-byte layout and its longer relatives.
	uint32 headerSize;
	int32 width, height;
	uint16 depth;
	uint32 compression;
	std::vector<uint32> masks; // after a 40-byte header, or inside a longer one
	// Entries are 0xRRGGBB. Written low byte first, 0x102030 becomes 30 20 10, the blue, green,
	// red order that BMP expects, with a zero byte after it unless the header is the 12-byte one.
	std::vector<uint32> palette;
	std::vector<std::string> rows; // top row first
};

std::string MakeBmp(const BmpSpec& spec)
{
	auto put = [](std::string& out, uint32 value, int bytes) {
		for (int i = 0; i < bytes; i++)
			out.push_back((char)((value >> (8 * i)) & 0xff));
	};
	std::string header;
	if (spec.headerSize == 12) {
		put(header, 12, 4);
		put(header, spec.width, 2);
		put(header, spec.height, 2);
		put(header, 1, 2);
		put(header, spec.depth, 2);
	} else {
		put(header, spec.headerSize, 4);
		put(header, spec.width, 4);
		put(header, spec.height, 4);
		put(header, 1, 2);
		put(header, spec.depth, 2);
		put(header, spec.compression, 4);
		put(header, 0, 4);
		put(header, 2835, 4);
		put(header, 2835, 4);
		put(header, (uint32)spec.palette.size(), 4);
		put(header, 0, 4);
		for (uint32 mask : spec.masks)
			put(header, mask, 4);
		// Fills a longer header up with zeros: with four masks 56 bytes are written and 108 are
		// wanted. A 40-byte header followed by three masks is already 52 bytes long and is left
		// alone, or the masks would be lost.
		if (header.size() < spec.headerSize)
			header.resize(spec.headerSize, '\0');
	}
	for (uint32 colour : spec.palette)
		put(header, colour, spec.headerSize == 12 ? 3 : 4);
	std::string pixels;
	// Whole 32-bit units per row. Three pixels of 1 bit give (3 + 31) / 32 * 4 = 4 bytes, and two
	// of 16 bits also give 63 / 32 * 4 = 4.
	size_t stride = ((size_t)spec.width * spec.depth + 31) / 32 * 4;
	for (size_t i = 0; i < spec.rows.size(); i++) {
		std::string row = spec.rows[spec.height < 0 ? i : spec.rows.size() - 1 - i];
		row.resize(stride, '\0');
		pixels += row;
	}
	std::string bmp = "BM";
	put(bmp, (uint32)(14 + header.size() + pixels.size()), 4);
	put(bmp, 0, 4);
	// Where the pixels start. `header` has the masks and palette in it by now, so the offset skips
	// them too: 14 + 12 + 6 = 32 for the 12-byte header with two colours.
	put(bmp, (uint32)(14 + header.size()), 4);
	return bmp + header + pixels;
}

// A JPEG from one colour everywhere, through libjpeg: `components` values per pixel in
// `space`, progressive with `scans` (null: libjpeg's own progression) when asked.
std::string MakeJpeg(int32 width, int32 height, J_COLOR_SPACE space, std::string pixel,
                     bool progressive, std::vector<jpeg_scan_info> scans = {})
{
	jpeg_compress_struct info;
	jpeg_error_mgr errors;
	// The error handler must be in place before jpeg_create_compress, which may already report
	// through it. The standard one ends the process on a fatal error.
	info.err = jpeg_std_error(&errors);
	jpeg_create_compress(&info);
	// A null buffer and zero size make jpeg_mem_dest allocate memory itself. Pointer and size are
	// final only after jpeg_finish_compress, and the buffer belongs to the caller, who frees it
	// below.
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&info, &buffer, &size);
	info.image_width = width;
	info.image_height = height;
	// The pixel's length is the component count: 1 for grey, 3 for RGB, 4 for CMYK. A pixel
	// containing a zero byte must therefore be built with an explicit length.
	info.input_components = (int)pixel.size();
	info.in_color_space = space;
	// Reads in_color_space to choose the file's own colour space, so that has to be set first. It
	// also resets the other parameters, so quality and scans come after it.
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, 95, TRUE);
	if (progressive && scans.empty())
		jpeg_simple_progression(&info);
	// A given scan list replaces libjpeg's own, whatever `progressive` says. libjpeg keeps just
	// the pointer, and `scans`, taken by value, lives until the function returns.
	if (!scans.empty()) {
		info.scan_info = scans.data();
		info.num_scans = (int)scans.size();
	}
	jpeg_start_compress(&info, TRUE);
	std::string row;
	for (int32 x = 0; x < width; x++)
		row += pixel;
	// jpeg_write_scanlines advances next_scanline, so the same row is written `height` times.
	while (info.next_scanline < info.image_height) {
		JSAMPROW line = (JSAMPROW)row.data();
		jpeg_write_scanlines(&info, &line, 1);
	}
	jpeg_finish_compress(&info);
	jpeg_destroy_compress(&info);
	std::string out((const char*)buffer, size);
	free(buffer);
	return out;
}

class TranslationTest : public ::testing::Test
{
protected:
	// A fatal failure here makes the test framework skip the test body, so no test runs without
	// its directory.
	void SetUp() override { ASSERT_FALSE(fScratch.Path().empty()); }

	std::string Write(const char* name, const std::string& bytes)
	{
		std::string path = fScratch.File(name);
		// The temporary stream is closed at the end of the statement, so the bytes are in the file
		// before its path is returned. Using a name again replaces the earlier contents.
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}

	std::string Read(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	wftest::ScratchDir fScratch{"wf-translation"};
};

// Steps by BytesPerRow, since a bitmap's rows may be padded beyond four bytes per pixel. It
// assumes 32-bit pixels and does not check x and y; callers compare the bounds first or know the
// size.
uint32 PixelAt(const BBitmap& bitmap, int32 x, int32 y)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	return reinterpret_cast<const uint32*>(bits + (size_t)y * bitmap.BytesPerRow())[x];
}

TEST_F(TranslationTest, LosslessFormatsDecodeToExactPixelsFromFileAndMemory)
{
	const std::vector<Rgb> pixels = {{255, 0, 0},  {0, 255, 0},     {0, 0, 255},
	                                 {10, 20, 30}, {200, 150, 100}, {255, 255, 255}};
	// With a width of 3 each BMP row has 9 bytes of colour and 3 of padding, so reading the rows
	// as if packed would shift the second one.
	struct Case
	{
		const char* name;
		std::string bytes;
	} cases[] = {{"png", MakePng(3, 2, pixels)}, {"bmp", MakeBmp(3, 2, pixels)}};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		const std::string path = Write(test.name, test.bytes);
		std::unique_ptr<BBitmap> fromFile(BTranslationUtils::GetBitmap(path.c_str()));
		std::unique_ptr<BBitmap> fromMemory(
		    BTranslationUtils::GetBitmap(test.bytes.data(), test.bytes.size()));
		for (BBitmap* bitmap : {fromFile.get(), fromMemory.get()}) {
			ASSERT_NE(bitmap, nullptr);
			EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
			// A BRect includes its right and bottom edges, so 3 × 2 pixels give (0, 0, 2, 1).
			EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 2, 1));
			for (int32 y = 0; y < 2; y++) {
				for (int32 x = 0; x < 3; x++) {
					const Rgb& p = pixels[y * 3 + x];
					EXPECT_EQ(PixelAt(*bitmap, x, y), Argb(p.r, p.g, p.b)) << x << "," << y;
				}
			}
		}
	}
}

TEST_F(TranslationTest, JpegDecodesToItsSizeAndColour)
{
	// An evenly coloured 16 × 8 picture survives JPEG's loss within a few steps.
	BBitmap source(BRect(0, 0, 15, 7), B_RGB32);
	ASSERT_EQ(source.InitCheck(), B_OK);
	for (int32 y = 0; y < 8; y++) {
		uint32* row = reinterpret_cast<uint32*>(static_cast<uint8*>(source.Bits()) +
		                                        (size_t)y * source.BytesPerRow());
		for (int32 x = 0; x < 16; x++)
			row[x] = Argb(200, 40, 90);
	}
	const std::string path = fScratch.File("art.jpg");
	ASSERT_EQ(WriteImageJpeg(&source, path.c_str(), 95), B_OK);
	// FF D8 is the marker that opens every JPEG, which shows that the writer did not choose
	// another format by mistake.
	ASSERT_EQ(Read(path).substr(0, 2), std::string("\xff\xd8", 2));

	std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 15, 7));
	uint32 pixel = PixelAt(*bitmap, 8, 4);
	EXPECT_NEAR((pixel >> 16) & 0xff, 200, 6);
	EXPECT_NEAR((pixel >> 8) & 0xff, 40, 6);
	EXPECT_NEAR(pixel & 0xff, 90, 6);
}

// The height follows from the number of expected values, which must be a multiple of `width`. A
// failed ASSERT leaves this helper only, so the caller's loop goes on to its next case.
void ExpectPixels(const BBitmap* bitmap, int32 width, const std::vector<uint32>& expected,
                  int tolerance = 0)
{
	ASSERT_NE(bitmap, nullptr);
	int32 height = (int32)expected.size() / width;
	ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, width - 1, height - 1));
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			uint32 got = PixelAt(*bitmap, x, y), want = expected[y * width + x];
			// Compares byte by byte, so the tolerance holds for each channel by itself. Byte 0 is
			// blue, 1 green, 2 red and 3 alpha.
			for (int shift = 0; shift < 32; shift += 8)
				EXPECT_NEAR((got >> shift) & 0xff, (want >> shift) & 0xff, tolerance)
				    << x << "," << y << " byte " << shift / 8;
		}
	}
}

TEST_F(TranslationTest, PngColourTypesAndDepthsComeOutAsBgra)
{
	std::string interlacedRow[3];
	std::vector<uint32> interlaced;
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 3; x++) {
			// Alpha differs for all nine pixels, falling from 255 to 255 - 30 * 8 = 15, so a pixel
			// put in the wrong place by the interlace passes shows up.
			uint8 r = 40 * x + 10, g = 70 * y + 5, b = 20 * (x + y), a = 255 - 30 * (x + 3 * y);
			interlacedRow[y] += {(char)r, (char)g, (char)b, (char)a};
			interlaced.push_back(Argb(r, g, b, a));
		}
	}
	// Packed samples start at the high bits. 0xa0 is 1010 0000, so three 1-bit pixels read 1, 0,
	// 1: white, black, white. With 4 bits, 0x01 is palette entry 0, then entry 1; the single
	// transparency byte makes entry 0 fully transparent.
	struct Case
	{
		const char* name;
		PngSpec spec;
		// Samples of 16 bits keep their high byte: 0x8011 becomes 0x80 and 0x1234 becomes 0x12.
		// Colours are not multiplied by alpha, so the transparent red still has 255 in its red
		// byte.
		std::vector<uint32> expected;
	} cases[] = {
	    {"grey, 1 bit",
	     {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {"\xa0"}},
	     {Argb(255, 255, 255), Argb(0, 0, 0), Argb(255, 255, 255)}},
	    {"palette of 4 bits with transparency",
	     {2,
	      1,
	      PNG_COLOR_TYPE_PALETTE,
	      4,
	      false,
	      {"\x01"},
	      {{255, 0, 0}, {0, 255, 0}},
	      std::string(1, '\0')},
	     {Argb(255, 0, 0, 0), Argb(0, 255, 0)}},
	    {"grey and alpha, 16 bits",
	     {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, {std::string("\x80\x11\x40\x22", 4)}},
	     {Argb(0x80, 0x80, 0x80, 0x40)}},
	    {"RGB, 16 bits",
	     {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {"\x12\x34\x56\x78\x9a\xbc"}},
	     {Argb(0x12, 0x56, 0x9a)}},
	    {"RGBA, interlaced",
	     {3,
	      3,
	      PNG_COLOR_TYPE_RGB_ALPHA,
	      8,
	      true,
	      {interlacedRow[0], interlacedRow[1], interlacedRow[2]}},
	     interlaced},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		const std::string png = MakePng(test.spec);
		std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(png.data(), png.size()));
		ExpectPixels(bitmap.get(), test.spec.width, test.expected);
	}
}

TEST_F(TranslationTest, BmpLayoutsDecode)
{
	// Red has 5 bits, green 6 and blue 5. The case's bytes 00 f8 and e0 07 are 0xf800 and 0x07e0,
	// each a field at its maximum, which must be scaled to 255 whether that maximum is 31 or 63.
	const uint32 kFields565[] = {0xf800, 0x07e0, 0x001f};
	// Indexes also start at the high bit: 0x40 is 0100 0000, giving entries 0, 1, 0. The two
	// 32-bit cases store the same colour, and the fourth byte counts as alpha only where a mask
	// names it. The negative height in the last case keeps the rows in top-down order.
	struct Case
	{
		const char* name;
		BmpSpec spec;
		std::vector<uint32> expected;
	} cases[] = {
	    {"1 bit through a palette",
	     {40, 3, 1, 1, 0, {}, {0xff0000, 0x0000ff}, {"\x40"}},
	     {Argb(255, 0, 0), Argb(0, 0, 255), Argb(255, 0, 0)}},
	    {"8 bits, OS/2 header",
	     {12, 2, 1, 8, 0, {}, {0x102030, 0x405060}, {std::string("\x01\x00", 2)}},
	     {Argb(0x40, 0x50, 0x60), Argb(0x10, 0x20, 0x30)}},
	    {"16 bits, 5-6-5 bit fields",
	     {40,
	      2,
	      1,
	      16,
	      3,
	      {kFields565[0], kFields565[1], kFields565[2]},
	      {},
	      {std::string("\x00\xf8\xe0\x07", 4)}},
	     {Argb(255, 0, 0), Argb(0, 255, 0)}},
	    {"16 bits, 5-5-5 by default",
	     {40, 1, 1, 16, 0, {}, {}, {std::string("\x1f\x00", 2)}},
	     {Argb(0, 0, 255)}},
	    {"32 bits with an alpha field",
	     {108, 1, 1, 32, 3, {0xff0000, 0xff00, 0xff, 0xff000000}, {}, {"\x30\x20\x10\x80"}},
	     {Argb(0x10, 0x20, 0x30, 0x80)}},
	    {"32 bits, the fourth byte unused",
	     {40, 1, 1, 32, 0, {}, {}, {std::string("\x30\x20\x10\x00", 4)}},
	     {Argb(0x10, 0x20, 0x30)}},
	    {"24 bits, top-down",
	     {40,
	      1,
	      -2,
	      24,
	      0,
	      {},
	      {},
	      {std::string("\x00\x00\xff", 3), std::string("\xff\x00\x00", 3)}},
	     {Argb(255, 0, 0), Argb(0, 0, 255)}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		const std::string bmp = MakeBmp(test.spec);
		std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(bmp.data(), bmp.size()));
		ExpectPixels(bitmap.get(), test.spec.width, test.expected);
	}
}

TEST_F(TranslationTest, JpegColourSpacesAndProgressiveFilesDecode)
{
	// In the CMYK pixel ff 00 00 ff, cyan and black have no ink while magenta and yellow have all
	// of it, which makes red.
	struct Case
	{
		const char* name;
		J_COLOR_SPACE space;
		std::string pixel;
		bool progressive;
		uint32 expected;
	} cases[] = {
	    {"grey", JCS_GRAYSCALE, "\x80", false, Argb(128, 128, 128)},
	    {"colour", JCS_RGB, "\xc8\x28\x5a", false, Argb(200, 40, 90)},
	    {"progressive", JCS_RGB, "\xc8\x28\x5a", true, Argb(200, 40, 90)},
	    // Adobe's convention, which libjpeg writes: 255 is no ink.
	    {"CMYK", JCS_CMYK, std::string("\xff\x00\x00\xff", 4), false, Argb(255, 0, 0)},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		const std::string jpeg = MakeJpeg(16, 8, test.space, test.pixel, test.progressive);
		std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(jpeg.data(), jpeg.size()));
		ExpectPixels(bitmap.get(), 16, std::vector<uint32>(16 * 8, test.expected), 6);
	}
}

TEST_F(TranslationTest, ProgressiveJpegWithTooManyScansIsRefused)
{
	// Valid, but each coefficient of each component in a scan of its own: 190 passes over
	// the picture where a sound file makes about ten.
	std::vector<jpeg_scan_info> scans;
	// The first scan carries the DC coefficient of all three components together. A progressive
	// scan of the other coefficients may hold one component only, so those 63 take a scan each per
	// component: 1 + 3 * 63 = 190.
	scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
	for (int component = 0; component < 3; component++) {
		for (int k = 1; k < 64; k++)
			scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
	}
	const std::string jpeg = MakeJpeg(16, 8, JCS_RGB, "\x10\x20\x30", true, scans);
	EXPECT_EQ(BTranslationUtils::GetBitmap(jpeg.data(), jpeg.size()), nullptr);
}

TEST_F(TranslationTest, UndecodableDataGivesNull)
{
	const std::string png = MakePng(4, 4, std::vector<Rgb>(16, Rgb{1, 2, 3}));
	const std::string bmp = MakeBmp(4, 4, std::vector<Rgb>(16, Rgb{1, 2, 3}));
	const char* kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
	                   "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>";
	// The cut at 33 falls right after the header chunk: 8 bytes of signature plus 4 + 4 + 13 + 4.
	// The chunk after it claims 0x7ffffff0 bytes where 16 follow. Strings with zero bytes inside
	// carry explicit lengths so that they are not cut short.
	const std::string cases[] = {
	    "",
	    "not an image at all, just some text",
	    png.substr(0, 8),
	    png.substr(0, png.size() / 2),
	    // The header, then a chunk that claims to run far past the end of the data.
	    png.substr(0, 33) +
	        std::string("\x7f\xff\xff\xf0"
	                    "cHRM",
	                    8) +
	        std::string(16, '\0'),
	    std::string(64, '\xff'),
	    // A well-formed drawing, but not a picture format that cover art comes in; and the
	    // same behind the first bytes of a JPEG (the format is the signature's, not a guess).
	    std::string(kSvg),
	    std::string("\xff\xd8\xff\xe0", 4) + kSvg,
	    // A BMP short of its last row, one compressed by runs, one with bit fields on 24 bits.
	    bmp.substr(0, bmp.size() - 2),
	    MakeBmp({40, 1, 1, 8, 1, {}, {0}, {std::string("\x01\x00\x00\x01", 4)}}),
	    MakeBmp({40, 1, 1, 24, 3, {0xff0000, 0xff00, 0xff}, {}, {"\x01\x02\x03"}}),
	    // A sound 1 × 1 GIF: the format is not read at all (its frames can hide sizes).
	    std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
	                ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
	                35),
	};
	// Every input goes through both forms of GetBitmap. The file has the same neutral name each
	// time, so its extension says nothing about the format.
	for (const std::string& bytes : cases) {
		EXPECT_EQ(BTranslationUtils::GetBitmap(bytes.data(), bytes.size()), nullptr);
		EXPECT_EQ(BTranslationUtils::GetBitmap(Write("bad.img", bytes).c_str()), nullptr);
	}
	EXPECT_EQ(BTranslationUtils::GetBitmap(fScratch.File("missing.png").c_str()), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(nullptr), nullptr);
	// A null pointer with a length above zero must be refused before anything is read through it.
	EXPECT_EQ(BTranslationUtils::GetBitmap(nullptr, 10), nullptr);
}

TEST_F(TranslationTest, PicturesDeclaringHugeSizesAreRefused)
{
	// Takes ints because values above 127, such as 0xff, could not stand in a braced list of
	// signed chars without a narrowing error.
	auto bytes = [](std::initializer_list<int> values) {
		std::string out;
		for (int value : values)
			out.push_back((char)value);
		return out;
	};
	// 4100 × 4100 is 16,810,000 pixels, just over the 16,777,216 of 4096 × 4096. The JPEG and BMP
	// headers declare 0x2ee0 = 12000 each way; the BMP's height is stored as -12000, so the limit
	// has to work on its magnitude.
	struct Case
	{
		const char* name;
		std::string bytes;
	} cases[] = {
	    // Complete and decodable, but more than 4096 × 4096 pixels.
	    {"png", MakePng(4100, 4100, {Rgb{9, 9, 9}}, true)},
	    {"jpeg", bytes({0xff, 0xd8, 0xff, 0xe0, 0,    4, 0, 0,    0xff, 0xc0, 0,   11,
	                    8,    0x2e, 0xe0, 0x2e, 0xe0, 1, 1, 0x11, 0,    0xff, 0xd9})},
	    {"bmp", std::string("BM") + std::string(12, '\0') +
	                bytes({40, 0, 0, 0, 0xe0, 0x2e, 0, 0, 0x20, 0xd1, 0xff, 0xff, 1, 0, 24, 0}) +
	                std::string(24, '\0')},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(BTranslationUtils::GetBitmap(test.bytes.data(), test.bytes.size()), nullptr);
		EXPECT_EQ(BTranslationUtils::GetBitmap(Write(test.name, test.bytes).c_str()), nullptr);
	}
}

TEST_F(TranslationTest, WrittenPngReadsBackExactly)
{
	BBitmap source(BRect(0, 0, 2, 1), B_RGB32);
	ASSERT_EQ(source.InitCheck(), B_OK);
	const uint32 pixels[6] = {Argb(1, 2, 3),    Argb(250, 0, 7),     Argb(0, 0, 0),
	                          Argb(9, 99, 199), Argb(255, 255, 255), Argb(128, 64, 32)};
	for (int32 y = 0; y < 2; y++) {
		for (int32 x = 0; x < 3; x++) {
			reinterpret_cast<uint32*>(static_cast<uint8*>(source.Bits()) +
			                          (size_t)y * source.BytesPerRow())[x] = pixels[y * 3 + x];
		}
	}
	const std::string path = fScratch.File("shot.png");
	ASSERT_EQ(WriteImagePng(&source, path.c_str()), B_OK);
	std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(bitmap, nullptr);
	for (int32 y = 0; y < 2; y++) {
		for (int32 x = 0; x < 3; x++)
			EXPECT_EQ(PixelAt(*bitmap, x, y), pixels[y * 3 + x]);
	}
	// The path is a good one, so the null bitmap alone accounts for the error.
	EXPECT_EQ(WriteImagePng(nullptr, path.c_str()), B_BAD_VALUE);
}

} // namespace
