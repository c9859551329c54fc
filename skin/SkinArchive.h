// Reading a skin archive (a zip file) into a table of members, through the local file
// headers alone: the central directory is never read.
//
// ScanSkinArchive walks the bytes from the first one, adds each stored or deflated member
// to the table under its base name in lowercase (a later member of the same name replaces
// the earlier one) and stops at the first member whose header or data runs past the end.
// Corrupt deflate data, unknown methods and wrong sizes never fail: the member holds what
// was produced, zeros elsewhere. A member declaring more than kSkinMemberLimit bytes is
// skipped, and the scan stops before the table would hold more than kSkinTableLimit bytes
// (both limits can be lowered through SkinArchiveLimits),
// so a small hostile archive cannot make it allocate gigabytes. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using SkinFiles = std::map<std::string, std::vector<unsigned char>>;

static constexpr uint64_t kSkinMemberLimit = 64ull << 20;
static constexpr uint64_t kSkinTableLimit = 256ull << 20;

// The table name of a stored name: cut after the last "/" (or, with none, after the last
// "\"), then 'A' ... 'Z' lowercased; every other byte is kept.
std::string SkinMemberName(const unsigned char* name, size_t length);

struct SkinArchiveLimits
{
	uint64_t member = kSkinMemberLimit;
	uint64_t table = kSkinTableLimit;
};

void ScanSkinArchive(const unsigned char* data, size_t size, SkinFiles& files,
                     const SkinArchiveLimits& limits = {});
