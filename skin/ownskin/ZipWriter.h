// Writes a zip archive: each member deflated (raw deflate, zlib), with local headers, a
// central directory and its end record, all stamped with one fixed date so the same
// members always give the same bytes. Names are stored as given.
#pragma once

#include <string>
#include <vector>

class ZipWriter
{
public:
	// False when zlib cannot deflate the member (it is then left out).
	bool Add(const std::string& name, const std::vector<unsigned char>& content);
	// The whole archive.
	std::vector<unsigned char> Finish() const;

private:
	struct Entry
	{
		std::string name;
		unsigned long crc;
		size_t compressedSize;
		size_t size;
		size_t offset;
	};

	// The fields a local header and a directory entry share, from "version needed" to the
	// extra field's length.
	static void _PutFields(std::vector<unsigned char>& out, const Entry& entry);

	std::vector<unsigned char> fBytes;
	std::vector<Entry> fEntries;
};
