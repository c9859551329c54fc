/*
 * Builds the archive in memory. Each Add appends a local header, the name and the deflated bytes,
 * and remembers the member's sizes, checksum and offset; Finish turns those records into the
 * central directory and the end record. Both headers take their shared fields from one function,
 * so they cannot disagree.
 */
#include "ZipWriter.h"

#include <cstdint>
#include <cstring>
#include <zlib.h>

#include "LittleEndian.h"

namespace {

// 2024-05-01 12:00:00 in MS-DOS form.
constexpr uint16_t kDosTime = 12 << 11;
constexpr uint16_t kDosDate = ((2024 - 1980) << 9) | (5 << 5) | 1;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kDeflate = 8;

// Negative window bits ask zlib for a raw stream without its own header and trailer, the form zip
// members use. The output is sized by deflateBound, so a single deflate call with Z_FINISH can
// complete; it is then cut to the bytes really written.
bool Deflate(const std::vector<unsigned char>& input, std::vector<unsigned char>& output)
{
	z_stream stream;
	std::memset(&stream, 0, sizeof(stream));
	if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		return false;
	output.resize(deflateBound(&stream, input.size()));
	stream.next_in = const_cast<Bytef*>(input.data());
	stream.avail_in = uInt(input.size());
	stream.next_out = output.data();
	stream.avail_out = uInt(output.size());
	int result = deflate(&stream, Z_FINISH);
	output.resize(stream.total_out);
	deflateEnd(&stream);
	return result == Z_STREAM_END;
}

} // namespace

void ZipWriter::_PutFields(std::vector<unsigned char>& out, const Entry& entry)
{
	Put16(out, kVersion); // needed to extract
	Put16(out, 0);        // flags
	Put16(out, kDeflate);
	Put16(out, kDosTime);
	Put16(out, kDosDate);
	Put32(out, uint32_t(entry.crc));
	Put32(out, uint32_t(entry.compressedSize));
	Put32(out, uint32_t(entry.size));
	Put16(out, uint32_t(entry.name.size()));
	Put16(out, 0); // extra field
}

// Compression comes first, so a failure leaves the archive untouched. The offset is the length
// before the header is appended: after a first member with an 8-character name and 100 packed
// bytes, the next starts at 30 + 8 + 100 = 138.
bool ZipWriter::Add(const std::string& name, const std::vector<unsigned char>& content)
{
	std::vector<unsigned char> packed;
	if (!Deflate(content, packed))
		return false;
	Entry entry{name, crc32(0, content.data(), uInt(content.size())), packed.size(), content.size(),
	            fBytes.size()};
	Put32(fBytes, 0x04034b50);
	_PutFields(fBytes, entry);
	fBytes.insert(fBytes.end(), name.begin(), name.end());
	fBytes.insert(fBytes.end(), packed.begin(), packed.end());
	fEntries.push_back(entry);
	return true;
}

// Works on a copy of the bytes, so members can still be added and Finish called again.
std::vector<unsigned char> ZipWriter::Finish() const
{
	std::vector<unsigned char> out = fBytes;
	const size_t directory = out.size();
	for (const Entry& entry : fEntries) {
		Put32(out, 0x02014b50);
		Put16(out, kVersion); // made by
		_PutFields(out, entry);
		Put16(out, 0); // comment
		Put16(out, 0); // disk
		Put16(out, 0); // internal attributes
		Put32(out, 0); // external attributes
		Put32(out, uint32_t(entry.offset));
		out.insert(out.end(), entry.name.begin(), entry.name.end());
	}
	// Measured before the end record is appended, since the length covers the directory entries
	// alone.
	const size_t length = out.size() - directory;
	Put32(out, 0x06054b50);
	Put16(out, 0);
	Put16(out, 0);
	Put16(out, uint32_t(fEntries.size()));
	Put16(out, uint32_t(fEntries.size()));
	Put32(out, uint32_t(length));
	Put32(out, uint32_t(directory));
	Put16(out, 0);
	return out;
}
