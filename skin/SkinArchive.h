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
// so a small hostile archive cannot make it allocate gigabytes. What it had to leave out
// comes back as SkinArchiveGaps, so the user can be told. Pure; any thread.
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

// What a scan could not read.
struct SkinArchiveGaps
{
	// Members left out for their size; the one that would have passed the table limit is
	// the last, as the scan stops there.
	std::vector<std::string> tooLarge;
	// Members written as a stream, their compressed size only after their data (a data
	// descriptor): skipped, or zeros of the declared size, as the scan trusts the local
	// header alone.
	std::vector<std::string> streamed;
	// The file ends inside a member (its header or its data): it and whatever followed it
	// are missing. cutMember is its name when the header held it whole.
	bool cutShort = false;
	std::string cutMember;

	bool Empty() const { return tooLarge.empty() && streamed.empty() && !cutShort; }
	// One short sentence for the user per kind of gap; empty when nothing is missing.
	std::string Text() const;
};

// Names for the user, ", " between them: at most three, made safe to show (control bytes
// as "?", long names cut), then how many more.
std::string SkinNameList(const std::vector<std::string>& names);

SkinArchiveGaps ScanSkinArchive(const unsigned char* data, size_t size, SkinFiles& files,
                                const SkinArchiveLimits& limits = {});
