// Builders for the skin tests: zip archives with chosen names, methods and declared sizes,
// and BMP files of any depth and orientation; reading back a decoded pixel.
#pragma once

#include <Bitmap.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

namespace skintest {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& out, uint32_t value)
{
	out.push_back(value & 0xff);
	out.push_back((value >> 8) & 0xff);
}

inline void Put32(Bytes& out, uint32_t value)
{
	Put16(out, value & 0xffff);
	Put16(out, value >> 16);
}

inline Bytes Text(const std::string& text)
{
	return Bytes(text.begin(), text.end());
}

inline Bytes RawDeflate(const Bytes& input)
{
	z_stream stream;
	std::memset(&stream, 0, sizeof(stream));
	deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
	Bytes out(deflateBound(&stream, input.size()));
	stream.next_in = const_cast<Bytef*>(input.data());
	stream.avail_in = input.size();
	stream.next_out = out.data();
	stream.avail_out = out.size();
	deflate(&stream, Z_FINISH);
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
}

// One local header and its data, written as given: the declared sizes need not match.
struct ZipMember
{
	std::string name;
	uint16_t method;
	Bytes data;
	uint32_t compressedSize;
	uint32_t uncompressedSize;
	Bytes extra = {};
	uint16_t flags = 0;
};

class ZipBuilder
{
public:
	ZipBuilder& Stored(const std::string& name, const Bytes& content)
	{
		return Member({name, 0, content, uint32_t(content.size()), uint32_t(content.size())});
	}
	ZipBuilder& Deflated(const std::string& name, const Bytes& content)
	{
		Bytes packed = RawDeflate(content);
		return Member({name, 8, packed, uint32_t(packed.size()), uint32_t(content.size())});
	}
	ZipBuilder& Member(const ZipMember& member)
	{
		fOffsets.push_back(fBytes.size());
		fNames.push_back(member.name);
		Put32(fBytes, 0x04034b50);
		Put16(fBytes, 20);
		Put16(fBytes, member.flags);
		Put16(fBytes, member.method);
		Put16(fBytes, 0);
		Put16(fBytes, 0);
		Put32(fBytes, crc32(0, member.data.data(), member.data.size()));
		Put32(fBytes, member.compressedSize);
		Put32(fBytes, member.uncompressedSize);
		Put16(fBytes, member.name.size());
		Put16(fBytes, member.extra.size());
		fBytes.insert(fBytes.end(), member.name.begin(), member.name.end());
		fBytes.insert(fBytes.end(), member.extra.begin(), member.extra.end());
		fBytes.insert(fBytes.end(), member.data.begin(), member.data.end());
		return *this;
	}
	ZipBuilder& Raw(const Bytes& bytes)
	{
		fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
		return *this;
	}
	// The archive, with a central directory and its end record as a real zip has.
	Bytes Finish() const
	{
		Bytes out = fBytes;
		size_t start = out.size();
		for (size_t i = 0; i < fNames.size(); i++) {
			Put32(out, 0x02014b50);
			for (int k = 0; k < 6; k++)
				Put32(out, 0);
			Put16(out, fNames[i].size());
			Put16(out, 0);
			Put16(out, 0);
			Put32(out, 0);
			Put32(out, 0);
			Put32(out, fOffsets[i]);
			out.insert(out.end(), fNames[i].begin(), fNames[i].end());
		}
		size_t length = out.size() - start;
		Put32(out, 0x06054b50);
		Put32(out, 0);
		Put16(out, fNames.size());
		Put16(out, fNames.size());
		Put32(out, length);
		Put32(out, start);
		Put16(out, 0);
		return out;
	}
	// Only the local headers and data, no directory.
	const Bytes& LocalOnly() const { return fBytes; }

private:
	Bytes fBytes;
	std::vector<size_t> fOffsets;
	std::vector<std::string> fNames;
};

// A BMP file. pixel(x, y), y counted from the top of the picture, gives 0xRRGGBB for 24 and
// 32 bits and the raw pixel value (palette index, 16-bit word) for the other depths.
struct BmpSpec
{
	int32_t width;
	int32_t height; // negative: rows stored top-down
	uint16_t bits;
	std::function<uint32_t(int32_t, int32_t)> pixel;
	std::vector<uint32_t> palette = {}; // 0xRRGGBB
	uint32_t compression = 0;
	uint32_t infoSize = 40;
	uint8_t fourthByte = 0; // the byte after blue, green, red at 32 bits
	uint32_t colorsUsed = 0;
};

inline Bytes BuildBmp(const BmpSpec& spec)
{
	const int32_t rows = spec.height < 0 ? -spec.height : spec.height;
	const size_t stride = ((size_t(spec.width) * spec.bits + 31) / 32) * 4;
	const uint32_t pixelOffset = 14 + spec.infoSize + 4 * spec.palette.size();
	Bytes out;
	out.push_back('B');
	out.push_back('M');
	Put32(out, pixelOffset + stride * rows);
	Put32(out, 0);
	Put32(out, pixelOffset);
	Put32(out, spec.infoSize);
	Put32(out, spec.width);
	Put32(out, spec.height);
	Put16(out, 1);
	Put16(out, spec.bits);
	Put32(out, spec.compression);
	Put32(out, stride * rows);
	Put32(out, 2835);
	Put32(out, 2835);
	Put32(out, spec.colorsUsed);
	Put32(out, 0);
	out.resize(14 + spec.infoSize, 0);
	for (uint32_t color : spec.palette) {
		out.push_back(color & 0xff);
		out.push_back((color >> 8) & 0xff);
		out.push_back((color >> 16) & 0xff);
		out.push_back(0);
	}
	for (int32_t stored = 0; stored < rows; stored++) {
		int32_t y = spec.height > 0 ? rows - 1 - stored : stored;
		Bytes row(stride, 0);
		for (int32_t x = 0; x < spec.width; x++) {
			uint32_t value = spec.pixel(x, y);
			switch (spec.bits) {
			case 32:
				row[4 * x + 3] = spec.fourthByte;
				[[fallthrough]];
			case 24: {
				size_t at = size_t(x) * (spec.bits / 8);
				row[at] = value & 0xff;
				row[at + 1] = (value >> 8) & 0xff;
				row[at + 2] = (value >> 16) & 0xff;
				break;
			}
			case 16:
				row[2 * x] = value & 0xff;
				row[2 * x + 1] = (value >> 8) & 0xff;
				break;
			default: {
				size_t bit = size_t(x) * spec.bits;
				int shift = 8 - spec.bits - int(bit % 8);
				row[bit / 8] |= (value & ((1u << spec.bits) - 1)) << shift;
				break;
			}
			}
		}
		out.insert(out.end(), row.begin(), row.end());
	}
	return out;
}

// 0xAARRGGBB of a decoded pixel (bytes blue, green, red, alpha in memory).
inline uint32_t Pixel(const BBitmap* bitmap, int32_t x, int32_t y)
{
	const uint8_t* p =
	    static_cast<const uint8_t*>(bitmap->Bits()) + y * bitmap->BytesPerRow() + 4 * x;
	return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

} // namespace skintest
