/*
 * Exercises how PandoraAPI keeps a sign-in: the address goes into a file under HOME and the
 * password into the session's key store. The fixture points HOME at a scratch folder and makes up
 * an address before each test, then puts HOME back. Some tests save through the API and inspect
 * the file, others write the file by hand and see what LoadCredentials makes of it. HOME has to be
 * set before a PandoraAPI is built for its path to follow. The last test starts itself again in a
 * child process to see the behaviour without a key store.
 */
#include "ScratchDir.h"

#include "PandoraAPI.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string ReadFile(const std::string& path)
{
	// A missing file reads as an empty string here, the same as an empty one.
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), {});
}

mode_t ModeOf(const std::string& path)
{
	struct stat info = {};
	stat(path.c_str(), &info);
	// Cuts off the file type and keeps the permission bits with setuid, setgid and sticky. If stat
	// fails, the zeroed struct gives mode 0, which matches none of the expected modes.
	return info.st_mode & 07777;
}

// Each test gets a scratch HOME and an address of its own, since the key store is shared
// by every test of the session.
class CredentialsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char* home = getenv("HOME");
		// An unset HOME and an empty one give different paths, so the flag remembers which it was.
		// The text is copied because setenv may invalidate the pointer from getenv.
		fHadHome = home != nullptr;
		fOldHome = fHadHome ? home : "";
		const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
		fScratch = std::make_unique<wftest::ScratchDir>("creds");
		fHome = fScratch->Path();
		setenv("HOME", fHome.c_str(), 1);
		fDir = fHome + "/config/settings/Wrenfold";
		fPath = fDir + "/credentials";
		// The tests leave their key store entries behind; the process id helps keep a run from
		// meeting those of an earlier one.
		fEmail = std::string(test->name()) + "-" + std::to_string(getpid()) + "@wrenfold.test";
	}

	void TearDown() override
	{
		// The result is ignored, since some tests end without a file at the path.
		unlink(fPath.c_str());
		if (fHadHome)
			setenv("HOME", fOldHome.c_str(), 1);
		else
			unsetenv("HOME");
	}

	void WriteCredentialsFile(const std::string& text)
	{
		std::string dir = fHome;
		// mkdir fails for folders that already exist, and that is ignored so a test can call this
		// repeatedly.
		for (const char* part : {"/config", "/settings", "/Wrenfold"}) {
			dir += part;
			mkdir(dir.c_str(), 0755);
		}
		// The temporary stream is flushed and closed at the end of this statement, before chmod.
		// The explicit 0644 makes the mode independent of the umask and gives a later save
		// something to tighten to 0600.
		std::ofstream(fPath, std::ios::binary) << text;
		chmod(fPath.c_str(), 0644);
	}

	bool fHadHome = false;
	std::unique_ptr<wftest::ScratchDir> fScratch;
	std::string fOldHome, fHome, fDir, fPath, fEmail;
};

TEST_F(CredentialsTest, PathFollowsHome)
{
	// An empty HOME counts as set and leads to a path from the root; the fallback in /tmp applies
	// when the variable is missing.
	struct Case
	{
		const char* home; // null: unset
		std::string expected;
	} cases[] = {
	    {"/home/someone", "/home/someone/config/settings/Wrenfold/credentials"},
	    {"", "/config/settings/Wrenfold/credentials"},
	    {nullptr, "/tmp/wrenfold_creds"},
	};
	for (const Case& c : cases) {
		if (c.home != nullptr)
			setenv("HOME", c.home, 1);
		else
			unsetenv("HOME");
		EXPECT_EQ(PandoraAPI().credentialsPath, c.expected);
	}
}

TEST_F(CredentialsTest, SavedFileHoldsTheAddressOnly)
{
	PandoraAPI api;
	ASSERT_EQ(api.credentialsPath, fPath);
	EXPECT_TRUE(api.SaveCredentials(fEmail, "s3cret"));
	EXPECT_EQ(ReadFile(fPath), fEmail + "\n");
	EXPECT_EQ(ModeOf(fPath), 0600u);
	// Nothing in this test creates the folders, so the save has to make all three levels itself,
	// closed to other users.
	for (const std::string& dir : {fHome + "/config", fHome + "/config/settings", fDir})
		EXPECT_EQ(ModeOf(dir), 0700u) << dir;
}

TEST_F(CredentialsTest, RoundTripThroughTheKeyStore)
{
	PandoraAPI api;
	api.SaveCredentials(fEmail, "first secret");
	api.SaveCredentials(fEmail, "s3cret \xc3\xa9"); // replaces the first entry
	EXPECT_EQ(ReadFile(fPath), fEmail + "\n");
	std::string email, password;
	EXPECT_TRUE(PandoraAPI().LoadCredentials(email, password));
	EXPECT_EQ(email, fEmail);
	EXPECT_EQ(password, "s3cret \xc3\xa9");

	// Another address has no entry.
	WriteCredentialsFile("other-" + fEmail + "\n");
	EXPECT_FALSE(PandoraAPI().LoadCredentials(email, password));
	// The variable still held the password from the successful load, so this shows that a failed
	// lookup clears it.
	EXPECT_EQ(password, "");
}

TEST_F(CredentialsTest, LegacyTwoLineFileIsReadAndRewritten)
{
	// A non-empty second line is taken as the password, so this load succeeds without any key
	// store entry.
	WriteCredentialsFile(fEmail + "\nlegacy pass\n");
	PandoraAPI api;
	std::string email, password;
	ASSERT_TRUE(api.LoadCredentials(email, password));
	EXPECT_EQ(email, fEmail);
	EXPECT_EQ(password, "legacy pass");

	api.SaveCredentials(email, password);
	EXPECT_EQ(ReadFile(fPath), fEmail + "\n");
	EXPECT_EQ(ModeOf(fPath), 0600u);
	// Emptied so that the values checked next can come from nowhere but the second load.
	email.clear();
	password.clear();
	EXPECT_TRUE(api.LoadCredentials(email, password)); // now from the key store
	EXPECT_EQ(password, "legacy pass");
}

TEST_F(CredentialsTest, FileContents)
{
	// `ok` needs both an address and a password. The outputs are filled in even when the load
	// fails: the last row still hands out "pass" although its address is empty.
	struct Case
	{
		const char* name;
		std::string file;
		bool ok;
		std::string email;
		std::string password;
	} cases[] = {
	    {"address without a key store entry", fEmail + "\n", false, fEmail, ""},
	    {"address without a line feed", fEmail, false, fEmail, ""},
	    {"empty second line asks the key store", fEmail + "\n\n", false, fEmail, ""},
	    {"carriage returns belong to the values", "a@b.test\r\npass\r\n", true, "a@b.test\r",
	     "pass\r"},
	    {"empty file", "", false, "", ""},
	    {"no address", "\npass\n", false, "", "pass"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		WriteCredentialsFile(c.file);
		std::string email = "untouched", password = "untouched";
		EXPECT_EQ(PandoraAPI().LoadCredentials(email, password), c.ok);
		EXPECT_EQ(email, c.email);
		EXPECT_EQ(password, c.password);
	}

	// A missing file differs from an empty one: the outputs keep their old values instead of being
	// cleared.
	unlink(fPath.c_str());
	std::string email = "untouched", password = "untouched";
	EXPECT_FALSE(PandoraAPI().LoadCredentials(email, password));
	EXPECT_EQ(email, "untouched");
	EXPECT_EQ(password, "untouched");
}

TEST_F(CredentialsTest, UnwritablePlaceFailsSilently)
{
	// Written just to create the folders; the file then makes way for a directory.
	WriteCredentialsFile("");
	unlink(fPath.c_str());
	mkdir(fPath.c_str(), 0700); // a directory where the file should be
	PandoraAPI api;
	api.SaveCredentials(fEmail, "pw");
	std::string email, password;
	EXPECT_FALSE(api.LoadCredentials(email, password));
	// TearDown's unlink cannot remove a directory.
	rmdir(fPath.c_str());
}

// Anything but a regular file of the user's own at the path (as another user could plant
// in the shared temporary folder) is neither read nor written, and nothing blocks.
TEST_F(CredentialsTest, ThingsPlantedAtThePathAreLeftAlone)
{
	const std::string kPlanted = "planted@elsewhere.test\nplanted password\n";
	// Target of the two link cases. Its text is compared after the save, so a write that went
	// through either link would show up.
	const std::string elsewhere = fHome + "/elsewhere";
	struct Case
	{
		const char* name;
		std::function<void(const std::string& path)> plant;
	} cases[] = {
	    {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
	    {"a link to a file",
	     [&](const std::string& path) { ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0); }},
	    {"a second name of a file",
	     [&](const std::string& path) { ASSERT_EQ(link(elsewhere.c_str(), path.c_str()), 0); }},
	    {"another user's file",
	     [&](const std::string& path) {
		     std::ofstream(path) << kPlanted;
		     // Any user id but the own one will do; for root this is 1. A failing ASSERT inside
		     // these lambdas returns from the lambda alone, not from the test.
		     ASSERT_EQ(chown(path.c_str(), geteuid() + 1, getegid()), 0);
	     }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		if (std::string(c.name) == "another user's file" && geteuid() != 0)
			continue; // only root can give a file away
		std::ofstream(elsewhere) << kPlanted;
		PandoraAPI api;
		api.credentialsPath = fHome + "/wrenfold_creds";
		c.plant(api.credentialsPath);
		std::string email, password;
		EXPECT_FALSE(api.LoadCredentials(email, password));
		EXPECT_EQ(email, "");
		api.SaveCredentials(fEmail, "pw");
		EXPECT_EQ(ReadFile(elsewhere), kPlanted);
		struct stat info = {};
		// lstat looks at the link itself, where stat would report on the file behind it.
		ASSERT_EQ(lstat(api.credentialsPath.c_str(), &info), 0);
		// Had the save put a fresh file here, all three conditions would hold. The planted things
		// each miss at least one: the second name, for example, is a regular file of the user's
		// own but has a link count of 2.
		EXPECT_FALSE(S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1);
		unlink(api.credentialsPath.c_str());
		unlink(elsewhere.c_str());
	}
}

// Runs in a child process whose session bus address leads nowhere.
TEST_F(CredentialsTest, WithoutAKeyStoreThePasswordIsStoredNowhere)
{
	// The parent takes this branch, runs the same binary with just this test, and judges it by the
	// exit status. The variable tells the child to skip the branch, or it would spawn children
	// without end.
	if (getenv("WF_CREDENTIALS_CHILD") == nullptr) {
		std::string filter =
		    "--gtest_filter=CredentialsTest.WithoutAKeyStoreThePasswordIsStoredNowhere";
		std::vector<std::string> env;
		for (char** e = environ; *e != nullptr; e++) {
			// 25 is the length of the prefix including the '='. The inherited entry is left out,
			// because with two entries of one name the child might use the old address.
			if (strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0)
				env.push_back(*e);
		}
		env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/wrenfold-bus");
		env.push_back("WF_CREDENTIALS_CHILD=1");
		std::vector<char*> envp, argv;
		// The pointers refer to the strings' own buffers, so this waits until env is complete; a
		// later push_back could move them.
		for (std::string& e : env)
			envp.push_back(e.data());
		envp.push_back(nullptr);
		std::string self = "/proc/self/exe";
		argv = {self.data(), filter.data(), nullptr};
		pid_t child = 0;
		ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
		return;
	}
	PandoraAPI api;
	// The result reports that the password was not kept, yet the address is still written and can
	// be loaded again.
	EXPECT_FALSE(api.SaveCredentials(fEmail, "nowhere secret"));
	EXPECT_EQ(ReadFile(fPath), fEmail + "\n");
	std::string email, password;
	EXPECT_FALSE(api.LoadCredentials(email, password));
	EXPECT_EQ(email, fEmail);
	EXPECT_EQ(password, "");
}

} // namespace
