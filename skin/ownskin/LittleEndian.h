// Appending little-endian 16- and 32-bit values to a byte vector, as BMP and zip files
// store their fields.
#pragma once

#include <cstdint>
#include <vector>

inline void Put16(std::vector<unsigned char>& out, uint32_t value)
{
	out.push_back(value & 0xff);
	out.push_back((value >> 8) & 0xff);
}

inline void Put32(std::vector<unsigned char>& out, uint32_t value)
{
	Put16(out, value & 0xffff);
	Put16(out, value >> 16);
}
