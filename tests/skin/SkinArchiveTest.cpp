/*
 * Drives the skin archive scan with zip files built in memory, whole and broken, and checks both
 * the table of files it fills and the gaps it reports. ZipBuilder writes headers as told, so
 * declared sizes can disagree with the data. Scan hands back the table alone, while tests that
 * care about gaps call ScanSkinArchive directly. The last tests write archives to disk and read
 * them with ExtractZip on a WinampSkin.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ScratchDir.h"
#include "SkinArchive.h"
#include "SkinFixtures.h"
#include "WinampSkin.h"

using namespace skintest;

namespace {

// Gives the expected bytes of a member that declares more than its data holds: "abcdefgh" padded
// to 12 is the text and four zeros. A size below the text's length would cut it.
Bytes Padded(const std::string& text, size_t size)
{
	Bytes bytes = Text(text);
	bytes.resize(size, 0);
	return bytes;
}

SkinFiles Scan(const Bytes& archive, const SkinArchiveLimits& limits = {})
{
	SkinFiles files;
	ScanSkinArchive(archive.data(), archive.size(), files, limits);
	return files;
}

TEST(SkinArchive, MemberNames)
{
	struct Case
	{
		std::string stored;
		std::string name;
	} cases[] = {
	    {"Skin/Main.BMP", "main.bmp"},
	    {"skins\\Volume.BMP", "volume.bmp"},
	    {"a\\b/c\\D.BMP", "c\\d.bmp"}, // cut at the last slash only
	    {"dir/", ""},
	    {"PLEDIT.TXT", "pledit.txt"},
	    {"\xC3\x89T\xC3\xA9.bmp", "\xC3\x89t\xC3\xA9.bmp"}, // bytes above 127 stay
	};
	for (const Case& c : cases) {
		EXPECT_EQ(SkinMemberName(reinterpret_cast<const unsigned char*>(c.stored.data()),
		                         c.stored.size()),
		          c.name)
		    << c.stored;
	}
}

TEST(SkinArchive, StoredAndDeflatedMembers)
{
	// The pattern repeats only every 251 bytes, so a copy that is off by a few bytes would not
	// compare equal.
	Bytes main(3000);
	for (size_t i = 0; i < main.size(); i++)
		main[i] = static_cast<unsigned char>(i * 7 % 251);
	Bytes archive = ZipBuilder()
	                    .Stored("Skin/Main.BMP", main)
	                    .Deflated("skin/PLEDIT.txt", Text("[Text]\nNormal=#00FF00\n"))
	                    .Stored("skin/", {})
	                    .Finish();
	SkinFiles files = Scan(archive);
	// The directory entry "skin/" has nothing after its slash and no data, so it takes no place in
	// the table.
	ASSERT_EQ(files.size(), 2u);
	EXPECT_EQ(files["main.bmp"], main);
	EXPECT_EQ(files["pledit.txt"], Text("[Text]\nNormal=#00FF00\n"));
}

TEST(SkinArchive, DeclaredSizesAndMethods)
{
	const Bytes content = Text("abcdefgh");
	struct Case
	{
		const char* name;
		// In braces: name, method, data, compressed size, uncompressed size, then extra bytes.
		// {"a.bin", 0, content, 8, 12} stores eight bytes but claims twelve once unpacked.
		ZipMember member;
		Bytes expected; // empty: not entered
	} cases[] = {
	    {"stored, short of its size: zeros follow",
	     {"a.bin", 0, content, 8, 12},
	     Padded("abcdefgh", 12)},
	    {"stored, longer than its size: cut", {"a.bin", 0, content, 8, 5}, Text("abcde")},
	    {"unsupported method: zeros of the declared size",
	     {"a.bin", 12, content, 8, 6},
	     Bytes(6, 0)},
	    {"zero uncompressed size: skipped", {"a.bin", 0, content, 8, 0}, {}},
	    {"deflated, larger declared size: zeros follow",
	     {"a.bin", 8, RawDeflate(content), uint32_t(RawDeflate(content).size()), 10},
	     Padded("abcdefgh", 10)},
	    {"deflated, smaller declared size: cut",
	     {"a.bin", 8, RawDeflate(content), uint32_t(RawDeflate(content).size()), 3},
	     Text("abc")},
	    {"corrupt deflate data: zeros", {"a.bin", 8, Bytes(8, 0xff), 8, 4}, Bytes(4, 0)},
	    {"extra field skipped", {"a.bin", 0, content, 8, 8, Text("XTRA")}, content},
	};
	for (const Case& c : cases) {
		// z.txt follows each odd member to show that the scan still lands on the next header,
		// whether the member was cut, filled with zeros or skipped.
		SkinFiles files = Scan(ZipBuilder().Member(c.member).Stored("z.txt", Text("z")).Finish());
		EXPECT_EQ(files["z.txt"], Text("z")) << c.name;
		// Absence is tested with count, since files["a.bin"] would itself insert an empty entry.
		if (c.expected.empty())
			EXPECT_EQ(files.count("a.bin"), 0u) << c.name;
		else
			EXPECT_EQ(files["a.bin"], c.expected) << c.name;
	}
}

TEST(SkinArchive, LaterMemberOfTheSameNameWins)
{
	SkinFiles files = Scan(ZipBuilder()
	                           .Stored("a/main.bmp", Text("first"))
	                           .Stored("b/MAIN.BMP", Text("2nd"))
	                           .Finish());
	ASSERT_EQ(files.size(), 1u);
	EXPECT_EQ(files["main.bmp"], Text("2nd"));
}

TEST(SkinArchive, DataDescriptorMemberIsWalkedThrough)
{
	// Both sizes 0 in the header: skipped, and the scan finds the next header by its
	// signature inside the data that follows.
	// The user is told of it when its flags say so; a plain empty member is no gap.
	Bytes data = Text("streamed data");
	// Flag 0x0008 marks sizes written after the data. first.bin declares 0 and 0, so it is left
	// out; zipped.bmp declares 5 unpacked bytes and is entered as five zeros. Both are reported as
	// streamed, while empty.txt, without the flag, is neither entered nor reported.
	Bytes archive = ZipBuilder()
	                    .Member({"first.bin", 8, data, 0, 0, {}, 0x0008})
	                    .Raw(Text("PK\x07\x08 descriptor"))
	                    .Stored("next.txt", Text("found"))
	                    .Stored("empty.txt", {})
	                    // As zip writes to a pipe: the uncompressed size known beforehand.
	                    .Member({"zipped.bmp", 8, data, 0, 5, {}, 0x0008})
	                    .Finish();
	SkinFiles files;
	SkinArchiveGaps gaps = ScanSkinArchive(archive.data(), archive.size(), files);
	ASSERT_EQ(files.size(), 2u);
	EXPECT_EQ(files["next.txt"], Text("found"));
	EXPECT_EQ(files["zipped.bmp"], Bytes(5, 0));
	EXPECT_EQ(gaps.streamed, (std::vector<std::string>{"first.bin", "zipped.bmp"}));
}

TEST(SkinArchive, Truncation)
{
	Bytes full =
	    ZipBuilder().Stored("one.txt", Text("1111")).Stored("two.txt", Text("2222")).LocalOnly();
	// The first member takes 41 bytes: a 30-byte header, 7 for the name and 4 of data.
	const size_t secondHeader = 30 + 7 + 4;
	struct Case
	{
		const char* name;
		size_t length;
		size_t members;
		bool cutShort;
		// A cut member is named only if its whole name was read. At secondHeader + 33 just 3 of
		// the 7 name bytes are there, so this is empty; at full.size() - 1 the name is whole and
		// one data byte is lacking.
		const char* cutMember;
	} cases[] = {
	    {"empty", 0, 0, false, ""},
	    {"shorter than a header", 29, 0, true, ""},
	    {"first data cut short", 30 + 7 + 3, 0, true, "one.txt"},
	    {"29-byte tail after the first member", secondHeader + 29, 1, true, ""},
	    {"second name cut short", secondHeader + 33, 1, true, ""},
	    {"second data cut short", full.size() - 1, 1, true, "two.txt"},
	    {"whole", full.size(), 2, false, ""},
	};
	for (const Case& c : cases) {
		Bytes part(full.begin(), full.begin() + c.length);
		SkinFiles files;
		SkinArchiveGaps gaps = ScanSkinArchive(part.data(), part.size(), files);
		EXPECT_EQ(files.size(), c.members) << c.name;
		EXPECT_EQ(gaps.cutShort, c.cutShort) << c.name;
		EXPECT_EQ(gaps.cutMember, c.cutMember) << c.name;
		EXPECT_TRUE(gaps.tooLarge.empty()) << c.name;
	}

	// A member declaring more data than is left ends the scan, even with a whole member
	// after it.
	SkinFiles files = Scan(ZipBuilder()
	                           .Stored("one.txt", Text("1111"))
	                           .Member({"long.txt", 0, Text("2222"), 1000, 4})
	                           .Stored("three.txt", Text("3333"))
	                           .Finish());
	// long.txt claims 1000 bytes, far more than the rest of the archive, so neither it nor
	// three.txt is entered.
	EXPECT_EQ(files.size(), 1u);
	EXPECT_EQ(files.count("three.txt"), 0u);

	// A whole archive's directory and end record are no gap.
	Bytes archive = ZipBuilder().Stored("one.txt", Text("1111")).Finish();
	EXPECT_TRUE(ScanSkinArchive(archive.data(), archive.size(), files).Empty());
}

TEST(SkinArchive, JunkAroundMembersIsPassedOver)
{
	// An unfinished signature comes first, then the marks of an end record and a directory entry
	// between two members: none of them stops the search for the next local header.
	Bytes archive = ZipBuilder()
	                    .Raw(Text("not a zip PK\x03 nearly"))
	                    .Stored("a.txt", Text("a"))
	                    .Raw(Text("PK\x05\x06 PK\x01\x02"))
	                    .Stored("b.txt", Text("b"))
	                    .Finish();
	SkinFiles files = Scan(archive);
	EXPECT_EQ(files.size(), 2u);
	EXPECT_TRUE(Scan(Text(std::string(100, 'x'))).empty());
}

TEST(SkinArchive, HostileSizes)
{
	// A few bytes of deflate data declaring 4 GiB: never allocated.
	Bytes bomb = RawDeflate(Bytes(1000, 0));
	SkinFiles files = Scan(ZipBuilder()
	                           .Member({"bomb.bmp", 8, bomb, uint32_t(bomb.size()), 0xffffffffu})
	                           .Stored("after.txt", Text("kept"))
	                           .Finish());
	// Skipping a member for its unpacked size does not end the scan: the small compressed size
	// still leads on to after.txt.
	EXPECT_EQ(files.count("bomb.bmp"), 0u);
	EXPECT_EQ(files["after.txt"], Text("kept"));

	// With small limits: a member over the member limit is skipped; the scan stops before
	// the table would pass the table limit, and a replaced member frees its share.
	SkinArchiveLimits limits{100, 250};
	// All but d.bin only declare a size and carry no data. big.bin is over 100 and skipped; a.bin
	// brings the total to 100, and its second copy keeps it there; b.bin makes 200; c.bin would
	// make 251, over 250, so d.bin is not reached. If the first a.bin still counted, b.bin would
	// already not fit.
	Bytes hostile = ZipBuilder()
	                    .Member({"big.bin", 0, {}, 0, 101})
	                    .Member({"a.bin", 0, {}, 0, 100})
	                    .Member({"a.bin", 0, {}, 0, 100})
	                    .Member({"b.bin", 0, {}, 0, 100})
	                    .Member({"c.bin", 0, {}, 0, 51})
	                    .Stored("d.bin", Text("d"))
	                    .Finish();
	files.clear();
	SkinArchiveGaps gaps = ScanSkinArchive(hostile.data(), hostile.size(), files, limits);
	// Both are named; the scan stopped at c.bin.
	EXPECT_EQ(gaps.tooLarge, (std::vector<std::string>{"big.bin", "c.bin"}));
	EXPECT_EQ(files.count("big.bin"), 0u);
	EXPECT_EQ(files.count("a.bin"), 1u);
	EXPECT_EQ(files.count("b.bin"), 1u);
	EXPECT_EQ(files.count("c.bin"), 0u);
	EXPECT_EQ(files.count("d.bin"), 0u);
}

TEST(SkinArchive, GapsInWords)
{
	using Names = std::vector<std::string>;
	// The two bytes after the x's are the 40th and 41st, so a cut after 40 bytes would split that
	// character. The expected text drops it whole and ends in an ellipsis.
	const std::string longName = std::string(39, 'x') + "\xc3\xa9" + "tail.bmp";
	struct Case
	{
		Names tooLarge, streamed;
		std::string cutMember; // "-" for no cut
		std::string text;
	} cases[] = {
	    {{}, {}, "", ""},
	    {{"main.bmp"}, {}, "", "Too large to read: main.bmp."},
	    {{"a", "b", "c", "d", "e"}, {}, "", "Too large to read: a, b, c and 2 more."},
	    // Names are the archive's bytes: no control bytes, no endless lines.
	    {{"new\nline.bmp", longName},
	     {},
	     "",
	     "Too large to read: new?line.bmp, " + std::string(39, 'x') + "\xe2\x80\xa6."},
	    {{},
	     {"main.bmp"},
	     "",
	     "Zipped with their sizes after the data, which cannot be read: main.bmp."},
	    {{}, {}, "-", "The archive is cut short: its last files are missing."},
	    {{"big.bmp"},
	     {},
	     "eqmain.bmp",
	     "Too large to read: big.bmp.\nThe archive is cut short: eqmain.bmp and what follows "
	     "are missing."},
	};
	for (const Case& c : cases) {
		SkinArchiveGaps gaps;
		gaps.tooLarge = c.tooLarge;
		gaps.streamed = c.streamed;
		// An empty cutMember in the table means no cut; "-" stands for a cut whose member is not
		// known, so it becomes a set flag with an empty name.
		gaps.cutShort = !c.cutMember.empty();
		gaps.cutMember = c.cutMember == "-" ? "" : c.cutMember;
		EXPECT_EQ(gaps.Text(), c.text);
		EXPECT_EQ(gaps.Empty(), c.text.empty()) << c.text;
	}
}

class ExtractZipFile : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_FALSE(fScratch.Path().empty()); }

	std::string Write(const std::string& name, const Bytes& bytes)
	{
		std::string path = fScratch.File(name);
		// The stream is a temporary, closed at the end of this statement, so the bytes are in the
		// file before the path is handed out.
		std::ofstream(path, std::ios::binary)
		    .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
		return path;
	}

	wftest::ScratchDir fScratch{"wf-skin-archive"};
};

TEST_F(ExtractZipFile, ReadsTheFileWhole)
{
	struct Case
	{
		const char* name;
		std::string path;
		bool result;
		size_t members;
	} cases[] = {
	    {"missing file", fScratch.File("missing.wsz"), false, 0},
	    {"empty file", Write("empty.wsz", {}), false, 0},
	    {"a directory", fScratch.Path(), false, 0},
	    {"not a zip", Write("text.wsz", Text("just some text, long enough to scan")), false, 0},
	    {"a skin", Write("skin.wsz", ZipBuilder().Stored("main.bmp", Text("x")).Finish()), true, 1},
	};
	for (const Case& c : cases) {
		// Each case needs a fresh skin, because ExtractZip adds to whatever the table holds and
		// its result depends on that.
		WinampSkin skin;
		EXPECT_EQ(skin.ExtractZip(c.path.c_str()), c.result) << c.name;
		EXPECT_EQ(skin.files.size(), c.members) << c.name;
	}
}

TEST_F(ExtractZipFile, AddsToTheTable)
{
	WinampSkin skin;
	skin.files["kept.txt"] = Text("old");
	std::string path = Write("skin.wsz", ZipBuilder().Stored("new.txt", Text("new")).Finish());
	EXPECT_TRUE(skin.ExtractZip(path.c_str()));
	EXPECT_EQ(skin.files.size(), 2u);
	// A non-archive still reports the table's content.
	std::string text = Write("text.wsz", Text("not an archive at all, none here"));
	EXPECT_TRUE(skin.ExtractZip(text.c_str()));
}

} // namespace
