/*
 * Checks the storage classes against the real file system: paths, well-known directories, files,
 * entries and directory listings. The BPath tests work on text and need none of the named files to
 * exist. The others run in a fixture that creates a fresh scratch directory, points HOME at it,
 * and afterwards restores HOME and deletes the directory. Its helpers write and read files through
 * BFile, so a fault in BFile can also fail the entry and directory tests. HOME belongs to the
 * whole process, so these tests must not run side by side in one process.
 */
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// A scratch directory that is also HOME for the test's duration.
class StorageTest : public testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/wf-storage-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		const char* home = getenv("HOME");
		// Remembered separately, because an unset HOME must be unset again and not restored as an
		// empty string.
		fHadHome = home != NULL;
		if (fHadHome)
			fOldHome = home;
		setenv("HOME", fRoot.c_str(), 1);
	}

	void TearDown() override
	{
		if (fHadHome)
			setenv("HOME", fOldHome.c_str(), 1);
		else
			unsetenv("HOME");
		std::string command = "rm -rf '" + fRoot + "'";
		ASSERT_EQ(system(command.c_str()), 0);
	}

	std::string Path(const char* relative) const { return fRoot + "/" + relative; }

	// Creates the file or replaces its whole content. A failed ASSERT here leaves only this
	// helper; the calling test carries on.
	void WriteFile(const char* relative, const std::string& content)
	{
		BFile file(Path(relative).c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
		ASSERT_EQ(file.Write(content.data(), content.size()), (ssize_t)content.size());
	}

	// Returns "<missing>" when the file cannot be opened, the same marker the FileOpenModes table
	// uses for an absent file. A read error ends the loop like the end of the file does.
	std::string ReadFile(const char* relative)
	{
		BFile file(Path(relative).c_str(), B_READ_ONLY);
		if (file.InitCheck() != B_OK)
			return "<missing>";
		std::string content;
		char buffer[256];
		ssize_t got;
		while ((got = file.Read(buffer, sizeof(buffer))) > 0)
			content.append(buffer, got);
		return content;
	}

	std::string fRoot;
	std::string fOldHome;
	bool fHadHome = false;
};

TEST(PathTest, TidiesLexically)
{
	struct Case
	{
		const char* dir;
		const char* leaf;
		const char* path;
		const char* leafName;
	};
	// In "/a/./b/../c" the "." is dropped and ".." cancels b, which leaves "/a/c". A ".." at the
	// root stays at the root, whose leaf is the empty string rather than null.
	const Case cases[] = {
	    {"/a/b", NULL, "/a/b", "b"},
	    {"/a/b/", NULL, "/a/b", "b"},
	    {"/a//b///c", NULL, "/a/b/c", "c"},
	    {"/a/./b/../c", NULL, "/a/c", "c"},
	    {"/..", NULL, "/", ""},
	    {"/", NULL, "/", ""},
	    {"/a", "b/c", "/a/b/c", "c"},
	    {"/a/", "settings", "/a/settings", "settings"},
	    {"/a", "../x", "/x", "x"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.dir << " + " << (c.leaf ? c.leaf : "(none)"));
		BPath path(c.dir, c.leaf);
		ASSERT_EQ(path.InitCheck(), B_OK);
		EXPECT_STREQ(path.Path(), c.path);
		EXPECT_STREQ(path.Leaf(), c.leafName);
	}
}

TEST(PathTest, AppendParentAndErrors)
{
	BPath path("/home/user");
	ASSERT_EQ(path.Append("config/settings"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/config/settings");
	// A leaf must be relative. The refused append must also leave the path as it was, which the
	// next line checks.
	EXPECT_EQ(path.Append("/absolute"), B_BAD_VALUE);
	EXPECT_STREQ(path.Path(), "/home/user/config/settings");

	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/home/user/config");
	BPath root("/");
	// The root has no parent, and this is reported as an error instead of returning the root
	// again.
	EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);

	BPath empty;
	// A path that was never set reports B_NO_INIT and hands out null pointers, so callers must
	// check before using the strings.
	EXPECT_EQ(empty.InitCheck(), B_NO_INIT);
	EXPECT_EQ(empty.Path(), nullptr);
	EXPECT_EQ(empty.Leaf(), nullptr);
	EXPECT_NE(empty.Append("x"), B_OK);
	EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);

	// Relative paths are taken from the current directory.
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	BPath relative("some/file");
	EXPECT_EQ(std::string(relative.Path()), std::string(cwd) + "/some/file");
	EXPECT_TRUE(BPath("/a/b") == "/a/b");
}

TEST_F(StorageTest, FindDirectoryFollowsHome)
{
	BPath settings;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings), B_OK);
	EXPECT_EQ(std::string(settings.Path()), fRoot + "/config/settings");
	struct stat st;
	// The scratch directory is fresh, so only the call below, with true as its third argument, may
	// create the settings directory.
	EXPECT_NE(stat(settings.Path(), &st), 0) << "not created unless asked";
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true), B_OK);
	EXPECT_EQ(stat(settings.Path(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));

	// Far too small on purpose: the scratch path has 22 characters and "/config/settings" adds 16,
	// so 38 and a terminator are needed.
	char buffer[8];
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, -1, false, buffer, sizeof(buffer)),
	          B_BUFFER_OVERFLOW);

	BPath temp;
	ASSERT_EQ(find_directory(B_SYSTEM_TEMP_DIRECTORY, &temp), B_OK);
	EXPECT_EQ(temp.Path()[0], '/');

	// An empty HOME must fail just like an unset one, while the temp directory does not depend on
	// HOME. TearDown puts the old value back.
	unsetenv("HOME");
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings), B_ENTRY_NOT_FOUND);
	setenv("HOME", "", 1);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &settings), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(find_directory(B_SYSTEM_TEMP_DIRECTORY, &temp), B_OK);
}

TEST_F(StorageTest, CreateDirectoryWithParents)
{
	std::string deep = Path("a/b/c/d");
	EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);
	EXPECT_TRUE(BEntry(deep.c_str()).IsDirectory());
	EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK) << "existing is fine";

	// A plain file in the way is an error both as the target itself and as a parent of it.
	WriteFile("plain", "x");
	EXPECT_EQ(create_directory(Path("plain/sub").c_str(), 0755), B_NOT_A_DIRECTORY);
	EXPECT_EQ(create_directory(Path("plain").c_str(), 0755), B_NOT_A_DIRECTORY);
	EXPECT_EQ(create_directory("", 0755), B_BAD_VALUE);
}

// Runs each open mode from a known starting state and compares the status and the content left
// behind. The checks after the table use the file its last case leaves.
TEST_F(StorageTest, FileOpenModes)
{
	const std::string file = Path("f");
	struct Case
	{
		const char* label;
		std::string before; // "<missing>": no file
		uint32 mode;
		status_t status;
		const char* write;
		std::string after;
	};
	// Without B_ERASE_FILE old bytes survive: "NEW" written over "old content" gives "NEW
	// content". With it, "ab" is all that remains.
	const Case cases[] = {
	    {"read a missing file", "<missing>", B_READ_ONLY, B_ENTRY_NOT_FOUND, NULL, "<missing>"},
	    {"write without create", "<missing>", B_WRITE_ONLY, B_ENTRY_NOT_FOUND, NULL, "<missing>"},
	    {"create", "<missing>", B_WRITE_ONLY | B_CREATE_FILE, B_OK, "new", "new"},
	    {"erase", "old content", B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE, B_OK, "ab", "ab"},
	    {"overwrite in place", "old content", B_WRITE_ONLY, B_OK, "NEW", "NEW content"},
	    {"append", "old", B_WRITE_ONLY | B_OPEN_AT_END, B_OK, "+1", "old+1"},
	    {"fail if exists", "keep", B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS,
	     NULL, "keep"},
	    {"exclusive create", "<missing>", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK,
	     "x", "x"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		// Removes what the previous case left. The call fails harmlessly when there is no file.
		unlink(file.c_str());
		if (c.before != "<missing>")
			WriteFile("f", c.before);
		BFile opened(file.c_str(), c.mode);
		EXPECT_EQ(opened.InitCheck(), c.status);
		if (c.write != NULL) {
			EXPECT_EQ(opened.Write(c.write, strlen(c.write)), (ssize_t)strlen(c.write));
		}
		// Closes the file before its content is read back, and must return the object to its
		// uninitialised state.
		opened.Unset();
		EXPECT_EQ(opened.InitCheck(), B_NO_INIT);
		EXPECT_EQ(ReadFile("f"), c.after);
	}

	BFile directory(fRoot.c_str(), B_READ_ONLY);
	EXPECT_EQ(directory.InitCheck(), B_IS_A_DIRECTORY);
	BFile unset;
	char byte;
	EXPECT_EQ(unset.Read(&byte, 1), B_NO_INIT);
	EXPECT_EQ(unset.Write(&byte, 1), B_NO_INIT);
	// This opens the file left by the last case, "exclusive create", so a new case added at the
	// end must leave a file too.
	BFile readOnly(file.c_str(), B_READ_ONLY);
	EXPECT_TRUE(readOnly.IsReadable());
	EXPECT_FALSE(readOnly.IsWritable());
	EXPECT_LT(readOnly.Write("x", 1), 0);
}

TEST_F(StorageTest, PositionedReadsWritesAndSize)
{
	BFile file(Path("data").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	// Writing at offset 4 of an empty file leaves a gap of four bytes and makes the size 4 + 4 =
	// 8. The later write at 0 fills the gap, giving "headtail".
	ASSERT_EQ(file.WriteAt(4, "tail", 4), 4);
	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 8);
	ASSERT_EQ(file.WriteAt(0, "head", 4), 4);
	char buffer[9] = {};
	// Offset 2 of "headtail" gives "adta". The ninth byte of the buffer stays zero and ends the
	// string.
	EXPECT_EQ(file.ReadAt(2, buffer, 4), 4);
	EXPECT_STREQ(buffer, "adta");
	// Reading past the end returns zero bytes, not an error.
	EXPECT_EQ(file.ReadAt(100, buffer, 4), 0);
	EXPECT_EQ(file.Position(), 0) << "positioned calls leave the position";
	// Three bytes before the end of eight is position 5.
	EXPECT_EQ(file.Seek(-3, SEEK_END), 5);
	// Only three bytes are read next. Without clearing, the last "a" of "adta" would remain and
	// the string would be "aila".
	memset(buffer, 0, sizeof(buffer));
	EXPECT_EQ(file.Read(buffer, 8), 3);
	EXPECT_STREQ(buffer, "ail");
	ASSERT_EQ(file.SetSize(2), B_OK);
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 2);

	ASSERT_EQ(file.SetPermissions(0600), B_OK);
	mode_t permissions = 0;
	ASSERT_EQ(file.GetPermissions(&permissions), B_OK);
	EXPECT_EQ(permissions, (mode_t)0600);
}

TEST_F(StorageTest, EntriesAndRefs)
{
	WriteFile("song.mp3", "abc");
	BEntry entry(Path("song.mp3").c_str());
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_TRUE(entry.Exists());
	EXPECT_TRUE(entry.IsFile());
	off_t size = 0;
	EXPECT_EQ(entry.GetSize(&size), B_OK);
	EXPECT_EQ(size, 3);
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(entry.GetName(name), B_OK);
	EXPECT_STREQ(name, "song.mp3");

	// The file panel hands out refs; the window turns them into paths.
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	// An entry turned into a ref and back must lead to the same path, whether through BEntry or
	// directly through BPath.
	BEntry fromRef(&ref);
	BPath path;
	ASSERT_EQ(fromRef.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), Path("song.mp3"));
	EXPECT_EQ(std::string(BPath(&ref).Path()), Path("song.mp3"));

	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	EXPECT_TRUE(parent.IsDirectory());

	// An entry may name what does not exist yet, but its directory must exist.
	BEntry future(Path("later.txt").c_str());
	EXPECT_EQ(future.InitCheck(), B_OK);
	EXPECT_FALSE(future.Exists());
	EXPECT_EQ(BEntry(Path("no/such/file").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);

	// After a rename the entry follows the file to its new name, so the calls below act on
	// "renamed.mp3".
	ASSERT_EQ(entry.Rename("renamed.mp3"), B_OK);
	EXPECT_EQ(ReadFile("renamed.mp3"), "abc");
	WriteFile("other", "o");
	// An existing target is refused unless the second argument is true. The refused call leaves
	// the entry where it was, so the next one can replace "other", which then holds "abc".
	EXPECT_EQ(entry.Rename("other"), B_FILE_EXISTS);
	EXPECT_EQ(entry.Rename("other", true), B_OK);
	EXPECT_EQ(ReadFile("other"), "abc");
	ASSERT_EQ(entry.Remove(), B_OK);
	EXPECT_FALSE(entry.Exists());
}

TEST_F(StorageTest, DirectoryListing)
{
	// Creates "skins" along with "sub", so the files below have a directory to go into.
	ASSERT_EQ(create_directory(Path("skins/sub").c_str(), 0755), B_OK);
	WriteFile("skins/a.wsz", "a");
	WriteFile("skins/b.wsz", "b");
	BDirectory directory(Path("skins").c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	// Two files and one directory; "." and ".." are not counted.
	EXPECT_EQ(directory.CountEntries(), 3);

	// A set, because the file system returns entries in no fixed order.
	std::set<std::string> names;
	BEntry entry;
	while (directory.GetNextEntry(&entry) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		entry.GetName(name);
		names.insert(name);
	}
	EXPECT_EQ(names, (std::set<std::string>{"a.wsz", "b.wsz", "sub"}));
	// At the end the listing keeps reporting B_ENTRY_NOT_FOUND until Rewind starts it over.
	EXPECT_EQ(directory.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(directory.Rewind(), B_OK);
	entry_ref ref;
	EXPECT_EQ(directory.GetNextRef(&ref), B_OK);

	// The second argument narrows the match to one kind of node, so the right name with the wrong
	// kind is not found.
	EXPECT_TRUE(directory.Contains("a.wsz", B_FILE_NODE));
	EXPECT_FALSE(directory.Contains("a.wsz", B_DIRECTORY_NODE));
	EXPECT_TRUE(directory.Contains("sub", B_DIRECTORY_NODE));
	EXPECT_FALSE(directory.Contains("missing"));

	BFile created;
	ASSERT_EQ(directory.CreateFile("c.wsz", &created), B_OK);
	// True makes an existing file an error. The file pointer may be NULL when the caller does not
	// want the file opened.
	EXPECT_EQ(directory.CreateFile("c.wsz", NULL, true), B_FILE_EXISTS);
	BDirectory made;
	ASSERT_EQ(directory.CreateDirectory("made", &made), B_OK);
	EXPECT_EQ(made.InitCheck(), B_OK);
	// Unlike create_directory, which accepts a directory that is already there, this method
	// refuses an existing name.
	EXPECT_EQ(directory.CreateDirectory("made", NULL), B_FILE_EXISTS);

	EXPECT_EQ(BDirectory(Path("skins/a.wsz").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BDirectory(Path("nothing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

} // namespace
