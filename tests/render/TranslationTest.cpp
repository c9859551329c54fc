#include "Canvas.h"

#include "ScratchDir.h"
#include "host/ImageCodec.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <gtest/gtest.h>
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
	auto put32 = [&](uint32 value) {
		for (int shift = 24; shift >= 0; shift -= 8)
			png.push_back((char)((value >> shift) & 0xff));
	};
	put32((uint32)data.size());
	std::string body = std::string(type, 4) + data;
	png += body;
	put32((uint32)crc32(0, reinterpret_cast<const Bytef*>(body.data()), (uInt)body.size()));
}

struct Rgb
{
	uint8 r, g, b;
};

std::string MakePng(int32 width, int32 height, const std::vector<Rgb>& pixels, bool uniform = false)
{
	std::string png("\x89PNG\r\n\x1a\n", 8);
	std::string header;
	for (uint32 value : {(uint32)width, (uint32)height}) {
		for (int shift = 24; shift >= 0; shift -= 8)
			header.push_back((char)((value >> shift) & 0xff));
	}
	header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter
	AppendChunk(png, "IHDR", header);
	std::string raw;
	for (int32 y = 0; y < height; y++) {
		raw.push_back(0);
		for (int32 x = 0; x < width; x++) {
			const Rgb& p = pixels[uniform ? 0 : y * width + x];
			raw += {(char)p.r, (char)p.g, (char)p.b};
		}
	}
	uLongf size = compressBound(raw.size());
	std::string packed(size, '\0');
	compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
	          reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 1);
	packed.resize(size);
	AppendChunk(png, "IDAT", packed);
	AppendChunk(png, "IEND", "");
	return png;
}

// A 24-bit bottom-up BMP, rows padded to four bytes.
std::string MakeBmp(int32 width, int32 height, const std::vector<Rgb>& pixels)
{
	int32 rowBytes = (width * 3 + 3) & ~3;
	auto put = [](std::string& out, uint32 value, int bytes) {
		for (int i = 0; i < bytes; i++)
			out.push_back((char)((value >> (8 * i)) & 0xff));
	};
	std::string bmp = "BM";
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

class TranslationTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_FALSE(fScratch.Path().empty()); }

	std::string Write(const char* name, const std::string& bytes)
	{
		std::string path = fScratch.File(name);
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

uint32 PixelAt(const BBitmap& bitmap, int32 x, int32 y)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	return reinterpret_cast<const uint32*>(bits + (size_t)y * bitmap.BytesPerRow())[x];
}

TEST_F(TranslationTest, LosslessFormatsDecodeToExactPixelsFromFileAndMemory)
{
	const std::vector<Rgb> pixels = {{255, 0, 0},  {0, 255, 0},     {0, 0, 255},
	                                 {10, 20, 30}, {200, 150, 100}, {255, 255, 255}};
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
	ASSERT_EQ(Read(path).substr(0, 2), std::string("\xff\xd8", 2));

	std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 15, 7));
	uint32 pixel = PixelAt(*bitmap, 8, 4);
	EXPECT_NEAR((pixel >> 16) & 0xff, 200, 6);
	EXPECT_NEAR((pixel >> 8) & 0xff, 40, 6);
	EXPECT_NEAR(pixel & 0xff, 90, 6);
}

TEST_F(TranslationTest, UndecodableDataGivesNull)
{
	const std::string png = MakePng(4, 4, std::vector<Rgb>(16, Rgb{1, 2, 3}));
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
	    // A well-formed drawing, but not a picture format that cover art comes in.
	    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
	    "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>",
	    // A sound 1 × 1 GIF: the format is not read at all (its frames can hide sizes).
	    std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
	                ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
	                35),
	};
	for (const std::string& bytes : cases) {
		EXPECT_EQ(BTranslationUtils::GetBitmap(bytes.data(), bytes.size()), nullptr);
		EXPECT_EQ(BTranslationUtils::GetBitmap(Write("bad.img", bytes).c_str()), nullptr);
	}
	EXPECT_EQ(BTranslationUtils::GetBitmap(fScratch.File("missing.png").c_str()), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(nullptr), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(nullptr, 10), nullptr);
}

TEST_F(TranslationTest, PicturesDeclaringHugeSizesAreRefused)
{
	auto bytes = [](std::initializer_list<int> values) {
		std::string out;
		for (int value : values)
			out.push_back((char)value);
		return out;
	};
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
	EXPECT_EQ(WriteImagePng(nullptr, path.c_str()), B_BAD_VALUE);
}

} // namespace
