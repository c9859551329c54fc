/*
 * Builds a whole PNG file in memory and then writes it in one go: signature, header chunk, one
 * compressed data chunk and end chunk. The pixels are first laid out as rows of RGB bytes, then
 * packed with zlib, whose format PNG uses.
 */
#include "PngFile.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace wf::testing {

namespace {

void PutBig32(std::vector<uint8>& out, uint32 value)
{
	// Highest byte first, as PNG wants: 640 (0x280) goes out as 00 00 02 80.
	out.push_back((uint8)(value >> 24));
	out.push_back((uint8)(value >> 16));
	out.push_back((uint8)(value >> 8));
	out.push_back((uint8)value);
}

void PutChunk(std::vector<uint8>& out, const char type[4], const std::vector<uint8>& data)
{
	PutBig32(out, (uint32)data.size());
	// The checksum covers type and data but not the length before them.
	size_t start = out.size();
	out.insert(out.end(), type, type + 4);
	out.insert(out.end(), data.begin(), data.end());
	uLong crc = crc32(0, out.data() + start, (uInt)(out.size() - start));
	PutBig32(out, (uint32)crc);
}

} // namespace

bool WritePng(const char* path, const uint32* pixels, int32 width, int32 height)
{
	if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0)
		return false;
	std::vector<uint8> raw;
	raw.reserve((size_t)height * (width * 3 + 1));
	for (int32 y = 0; y < height; y++) {
		raw.push_back(0); // no filter
		for (int32 x = 0; x < width; x++) {
			uint32 p = pixels[(size_t)y * width + x];
			// The top byte is left out: 0xFF102030 gives 10 20 30.
			raw.push_back((uint8)(p >> 16));
			raw.push_back((uint8)(p >> 8));
			raw.push_back((uint8)p);
		}
	}
	uLongf packedSize = compressBound((uLong)raw.size());
	std::vector<uint8> packed(packedSize);
	// packedSize goes in as the room available and comes back as the length used, hence the
	// resize.
	if (compress(packed.data(), &packedSize, raw.data(), (uLong)raw.size()) != Z_OK)
		return false;
	packed.resize(packedSize);

	std::vector<uint8> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	std::vector<uint8> header;
	PutBig32(header, (uint32)width);
	PutBig32(header, (uint32)height);
	header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
	PutChunk(file, "IHDR", header);
	PutChunk(file, "IDAT", packed);
	PutChunk(file, "IEND", {});

	FILE* out = fopen(path, "wb");
	if (out == nullptr)
		return false;
	bool ok = fwrite(file.data(), 1, file.size(), out) == file.size();
	// fclose is tested first so the file is closed even after a short write; it also flushes, so
	// its failure counts.
	return fclose(out) == 0 && ok;
}

} // namespace wf::testing
