#include "SkinArchive.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {

constexpr size_t kLocalHeaderSize = 30;
// The flag of a member written as a stream: its sizes follow its data.
constexpr uint32_t kSizesAfterData = 0x0008;

uint32_t Read16(const unsigned char* p)
{
	return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Read32(const unsigned char* p)
{
	return Read16(p) | Read16(p + 2) << 16;
}

uint64_t TableSize(const SkinFiles& files)
{
	uint64_t total = 0;
	for (const auto& [name, content] : files)
		total += content.size();
	return total;
}

void Inflate(const unsigned char* data, uint32_t size, std::vector<unsigned char>& out)
{
	z_stream stream;
	std::memset(&stream, 0, sizeof(stream));
	stream.next_in = const_cast<Bytef*>(data);
	stream.avail_in = size;
	stream.next_out = out.data();
	stream.avail_out = static_cast<uInt>(out.size());
	if (inflateInit2(&stream, -15) != Z_OK)
		return;
	// Whatever came out before an error or a full buffer stays; the rest stays zero.
	inflate(&stream, Z_FINISH);
	inflateEnd(&stream);
}

// A member name as the user is shown it: the archive's bytes, so control bytes become "?"
// and a long name is cut (between characters) after 40 bytes.
std::string ShownName(const std::string& name)
{
	constexpr size_t kLongest = 40;
	std::string shown = name;
	if (shown.size() > kLongest) {
		size_t cut = kLongest;
		while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xc0) == 0x80)
			cut--;
		shown.erase(cut);
		shown += "\xe2\x80\xa6";
	}
	for (char& c : shown) {
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
			c = '?';
	}
	return shown;
}

} // namespace

std::string SkinMemberName(const unsigned char* name, size_t length)
{
	std::string result(reinterpret_cast<const char*>(name), length);
	size_t cut = result.rfind('/');
	if (cut == std::string::npos)
		cut = result.rfind('\\');
	if (cut != std::string::npos)
		result.erase(0, cut + 1);
	for (char& c : result) {
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	return result;
}

std::string SkinNameList(const std::vector<std::string>& names)
{
	constexpr size_t kNamed = 3;
	std::string text;
	for (size_t i = 0; i < names.size() && i < kNamed; i++)
		text += (i == 0 ? "" : ", ") + ShownName(names[i]);
	if (names.size() > kNamed)
		text += " and " + std::to_string(names.size() - kNamed) + " more";
	return text;
}

std::string SkinArchiveGaps::Text() const
{
	std::string text;
	if (!tooLarge.empty())
		text = "Too large to read: " + SkinNameList(tooLarge) + ".";
	if (!streamed.empty()) {
		if (!text.empty())
			text += "\n";
		text += "Zipped with their sizes after the data, which cannot be read: " +
		        SkinNameList(streamed) + ".";
	}
	if (cutShort) {
		if (!text.empty())
			text += "\n";
		text += cutMember.empty() ? "The archive is cut short: its last files are missing."
		                          : "The archive is cut short: " + ShownName(cutMember) +
		                                " and what follows are missing.";
	}
	return text;
}

SkinArchiveGaps ScanSkinArchive(const unsigned char* data, size_t size, SkinFiles& files,
                                const SkinArchiveLimits& limits)
{
	static const unsigned char kSignature[4] = {0x50, 0x4B, 0x03, 0x04};
	SkinArchiveGaps gaps;
	uint64_t tableSize = TableSize(files);
	// Offsets and sizes are 32-bit file values; all sums are taken in 64 bits.
	const uint64_t end = size;
	uint64_t p = 0;
	while (p + kLocalHeaderSize <= end) {
		const unsigned char* header = data + p;
		if (std::memcmp(header, kSignature, 4) != 0) {
			p++;
			continue;
		}
		uint32_t flags = Read16(header + 6);
		uint32_t method = Read16(header + 8);
		uint64_t compressed = Read32(header + 18);
		uint64_t uncompressed = Read32(header + 22);
		uint64_t nameLength = Read16(header + 26);
		uint64_t extraLength = Read16(header + 28);
		uint64_t d = p + kLocalHeaderSize + nameLength + extraLength;
		if (d > end || end - d < compressed) {
			gaps.cutShort = true;
			if (p + kLocalHeaderSize + nameLength <= end)
				gaps.cutMember = SkinMemberName(header + kLocalHeaderSize, nameLength);
			return gaps;
		}

		std::string name = SkinMemberName(header + kLocalHeaderSize, nameLength);
		// Without its sizes its data is not found: the member is skipped or left zero, and
		// the user is told.
		if (!name.empty() && compressed == 0 && (flags & kSizesAfterData) != 0)
			gaps.streamed.push_back(name);
		if (!name.empty() && uncompressed > limits.member) {
			gaps.tooLarge.push_back(name);
		} else if (!name.empty() && uncompressed != 0) {
			auto existing = files.find(name);
			uint64_t replaced = existing != files.end() ? existing->second.size() : 0;
			if (tableSize - replaced + uncompressed > limits.table) {
				gaps.tooLarge.push_back(name);
				return gaps;
			}
			std::vector<unsigned char> content(uncompressed, 0);
			if (method == 0) {
				std::memcpy(content.data(), data + d, std::min(compressed, uncompressed));
			} else if (method == 8) {
				Inflate(data + d, static_cast<uint32_t>(compressed), content);
			}
			tableSize = tableSize - replaced + uncompressed;
			files[name] = std::move(content);
		}
		p = d + compressed;
	}
	// A header begun in the last few bytes was cut off too.
	for (; p + 4 <= end; p++)
		if (std::memcmp(data + p, kSignature, 4) == 0)
			gaps.cutShort = true;
	return gaps;
}
