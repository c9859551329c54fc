/*
 * Loads fixture bytes and 16-bit reference samples, compares PCM and joins byte streams. A file
 * that cannot be opened comes back as an empty vector, not as an error.
 */
#pragma once

// Small helpers shared by the playback suites: fixture files and PCM comparison.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> ReadFixture(const std::string& name)
{
	std::ifstream file(std::string(WF_PLAYBACK_FIXTURES) + "/" + name, std::ios::binary);
	return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<int16_t> ReadReference(const std::string& name)
{
	std::vector<uint8_t> bytes = ReadFixture(name);
	std::vector<int16_t> samples(bytes.size() / 2);
	// Low byte first: 34 12 becomes 0x1234. An odd last byte is left out.
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
	return samples;
}

// Normalised correlation of the overlapping part, aligned at the start.
inline double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
	size_t n = std::min(a.size(), b.size());
	double ab = 0, aa = 0, bb = 0;
	for (size_t i = 0; i < n; i++) {
		ab += double(a[i]) * b[i];
		aa += double(a[i]) * a[i];
		bb += double(b[i]) * b[i];
	}
	// Silence on either side, or no overlap, gives 0 instead of a division by zero.
	return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

inline std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}
