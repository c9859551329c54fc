#include <KeyStore.h>
#include <OS.h>

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BusProxy.h"
#include "FakeSecretService.h"

extern char** environ;

namespace {

const char* kSignature = "application/x-vnd.Wrenfold";

// Identifiers no other run of the suite uses at the same time.
std::string Unique(const char* what)
{
	return std::string(what) + "-" + std::to_string(getpid()) + "@example.org";
}

// Runs this test program again with one test selected and extra environment; returns its
// exit status (0: the child's test passed). `wrapper` prefixes the command.
int RunChild(const char* test, const std::vector<std::string>& environment,
             const std::vector<std::string>& wrapper = {})
{
	std::vector<std::string> arguments = wrapper;
	arguments.push_back("/proc/self/exe");
	arguments.push_back(std::string("--gtest_filter=") + test);
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(NULL);

	std::vector<std::string> variables = environment;
	for (char** variable = environ; *variable != NULL; variable++) {
		std::string entry = *variable;
		std::string name = entry.substr(0, entry.find('='));
		bool replaced = false;
		for (const std::string& given : environment)
			replaced |= given.compare(0, name.size() + 1, name + "=") == 0;
		if (!replaced)
			variables.push_back(entry);
	}
	std::vector<char*> envp;
	for (std::string& variable : variables)
		envp.push_back(variable.data());
	envp.push_back(NULL);

	// The self path must be resolved here: the wrapper runs it from its own process.
	char self[4096];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return -1;
	self[length] = '\0';
	for (char*& argument : argv) {
		if (argument != NULL && strcmp(argument, "/proc/self/exe") == 0)
			argument = self;
	}

	pid_t child;
	if (posix_spawnp(&child, argv[0], NULL, NULL, argv.data(), envp.data()) != 0)
		return -1;
	int status = 0;
	if (waitpid(child, &status, 0) != child)
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool IsChild(const char* role)
{
	const char* value = getenv("WF_KEYSTORE_CHILD");
	return value != NULL && strcmp(value, role) == 0;
}

class KeyStoreTest : public testing::Test
{
protected:
	void SetUp() override
	{
		if (getenv("DBUS_SESSION_BUS_ADDRESS") == NULL)
			GTEST_SKIP() << "no D-Bus session (run through scripts/session-run)";
	}
};

TEST_F(KeyStoreTest, StoreFindReplaceRemove)
{
	BKeyStore store;
	std::string email = Unique("listener");

	BPasswordKey missing;
	EXPECT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), missing),
	          B_ENTRY_NOT_FOUND);

	BPasswordKey key("first secret", B_KEY_PURPOSE_WEB, kSignature, email.c_str());
	ASSERT_EQ(store.AddKey(key), B_OK);
	BPasswordKey found;
	ASSERT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), found), B_OK);
	EXPECT_STREQ(found.Password(), "first secret");
	EXPECT_STREQ(found.Identifier(), kSignature);
	EXPECT_STREQ(found.SecondaryIdentifier(), email.c_str());
	EXPECT_EQ(found.Purpose(), B_KEY_PURPOSE_WEB);

	// The same identifiers replace the entry, even with another purpose.
	BPasswordKey replacement("second \xe2\x9a\xa1 secret", B_KEY_PURPOSE_GENERIC, kSignature,
	                         email.c_str());
	ASSERT_EQ(store.AddKey(replacement), B_OK);
	ASSERT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), found), B_OK);
	EXPECT_STREQ(found.Password(), "second \xe2\x9a\xa1 secret");

	// Another address is another entry.
	std::string other = Unique("other");
	EXPECT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, other.c_str(), found),
	          B_ENTRY_NOT_FOUND);
	EXPECT_STREQ(found.Password(), "second \xe2\x9a\xa1 secret") << "left alone on failure";

	ASSERT_EQ(store.RemoveKey(replacement), B_OK);
	EXPECT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), found),
	          B_ENTRY_NOT_FOUND);
	EXPECT_EQ(store.RemoveKey(replacement), B_ENTRY_NOT_FOUND);
}

// Two programs remembering the same address at once: each one's replace deletes the item the
// other has just found, and neither may take that for a missing key store.
TEST_F(KeyStoreTest, SavesOfTheSameEntryAtOnceAllSucceed)
{
	const std::string email = Unique("racing");
	constexpr int kThreads = 6;
	constexpr int kRounds = 5;
	std::atomic<int> failures{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&, t] {
			BKeyStore store;
			for (int round = 0; round < kRounds; round++) {
				const std::string secret = "secret " + std::to_string(t);
				BPasswordKey key(secret.c_str(), B_KEY_PURPOSE_WEB, kSignature, email.c_str());
				if (store.AddKey(key) != B_OK)
					failures++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(failures.load(), 0);

	BKeyStore store;
	BPasswordKey found;
	ASSERT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), found), B_OK);
	EXPECT_EQ(std::string(found.Password()).rfind("secret ", 0), 0u) << found.Password();
	BPasswordKey any("", B_KEY_PURPOSE_WEB, kSignature, email.c_str());
	EXPECT_EQ(store.RemoveKey(any), B_OK);
}

TEST_F(KeyStoreTest, SecondaryIdentifierMayBeOptional)
{
	BKeyStore store;
	std::string identifier = Unique("optional");
	BPasswordKey key("pw", B_KEY_PURPOSE_GENERIC, identifier.c_str(), "secondary");
	ASSERT_EQ(store.AddKey(key), B_OK);

	BPasswordKey found;
	EXPECT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, identifier.c_str(), "other", false, found),
	          B_ENTRY_NOT_FOUND);
	ASSERT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, identifier.c_str(), "other", true, found), B_OK);
	EXPECT_STREQ(found.SecondaryIdentifier(), "secondary");
	ASSERT_EQ(store.GetKey(B_KEY_TYPE_ANY, identifier.c_str(), found), B_OK);
	EXPECT_STREQ(found.Password(), "pw");

	// Keyrings keep separate entries.
	EXPECT_EQ(
	    store.GetKey("elsewhere", B_KEY_TYPE_PASSWORD, identifier.c_str(), "secondary", found),
	    B_ENTRY_NOT_FOUND);
	EXPECT_EQ(store.RemoveKey(key), B_OK);
}

// The schema that the versions before filed entries under, through libsecret.
const SecretSchema* EarlierSchema()
{
	static const SecretSchema schema = {"org.wrenfold.KeyStore.Password",
	                                    SECRET_SCHEMA_NONE,
	                                    {
	                                        {"keyring", SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                        {"purpose", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
	                                        {"identifier", SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                        {"secondary", SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                        {NULL, SECRET_SCHEMA_ATTRIBUTE_STRING},
	                                    },
	                                    0,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL,
	                                    NULL};
	return &schema;
}

// A user's remembered sign-in outlives the update, and a downgrade: what libsecret stored is
// found, and what is stored now libsecret finds. Both cross the bus encrypted.
TEST_F(KeyStoreTest, EntriesOfTheLibsecretVersionsAreKept)
{
	std::string email = Unique("earlier");
	GError* error = NULL;
	ASSERT_TRUE(secret_password_store_sync(EarlierSchema(), SECRET_COLLECTION_DEFAULT, "earlier",
	                                       "stored \xe2\x9a\xa1 before", NULL, &error, "keyring",
	                                       "", "purpose", (int)B_KEY_PURPOSE_WEB, "identifier",
	                                       kSignature, "secondary", email.c_str(), NULL))
	    << (error != NULL ? error->message : "");
	BKeyStore store;
	BPasswordKey found;
	ASSERT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), found), B_OK);
	EXPECT_STREQ(found.Password(), "stored \xe2\x9a\xa1 before");
	EXPECT_EQ(found.Purpose(), B_KEY_PURPOSE_WEB);
	EXPECT_STREQ(found.SecondaryIdentifier(), email.c_str());

	ASSERT_EQ(
	    store.AddKey(BPasswordKey("stored now", B_KEY_PURPOSE_GENERIC, kSignature, email.c_str())),
	    B_OK);
	gchar* password =
	    secret_password_lookup_sync(EarlierSchema(), NULL, &error, "keyring", "", "identifier",
	                                kSignature, "secondary", email.c_str(), NULL);
	EXPECT_STREQ(password, "stored now") << (error != NULL ? error->message : "");
	secret_password_free(password);
	EXPECT_EQ(store.RemoveKey(found), B_OK);
	EXPECT_EQ(store.RemoveKey(found), B_ENTRY_NOT_FOUND) << "the earlier entry was replaced";
}

TEST(KeyTest, RefusesWhatItCannotKeep)
{
	BKeyStore store;
	BKey generic(B_KEY_PURPOSE_GENERIC, "id", NULL, (const uint8*)"\x01\x02", 2);
	EXPECT_EQ(store.AddKey(generic), B_NOT_SUPPORTED);
	BPasswordKey unnamed("pw", B_KEY_PURPOSE_GENERIC, "");
	EXPECT_EQ(store.AddKey(unnamed), B_BAD_VALUE);
	BPasswordKey found;
	EXPECT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, NULL, found), B_BAD_VALUE);

	uint8 small[2];
	BPasswordKey key("abc", B_KEY_PURPOSE_WEB, "id");
	EXPECT_EQ(key.DataLength(), 4u);
	EXPECT_EQ(key.GetData(small, sizeof(small)), B_BUFFER_OVERFLOW);
	EXPECT_EQ(key, BPasswordKey("abc", B_KEY_PURPOSE_WEB, "id"));
	EXPECT_NE(key, BPasswordKey("abd", B_KEY_PURPOSE_WEB, "id"));
	EXPECT_STREQ(BPasswordKey().Password(), "");
}

// Without a Secret Service every call fails and nothing is kept anywhere.
TEST_F(KeyStoreTest, WithoutASecretServiceCallsFail)
{
	std::string email = Unique("nowhere");
	ASSERT_EQ(RunChild("KeyStoreChild.NoService",
	                   {"WF_KEYSTORE_CHILD=none", "WF_KEYSTORE_EMAIL=" + email,
	                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/wrenfold-bus"}),
	          0);
	BKeyStore store;
	BPasswordKey found;
	EXPECT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email.c_str(), found),
	          B_ENTRY_NOT_FOUND);
}

TEST(KeyStoreChild, NoService)
{
	if (!IsChild("none"))
		GTEST_SKIP() << "runs as a child of WithoutASecretServiceCallsFail";
	const char* email = getenv("WF_KEYSTORE_EMAIL");
	BKeyStore store;
	BPasswordKey key("secret", B_KEY_PURPOSE_WEB, kSignature, email);
	status_t added = store.AddKey(key);
	EXPECT_NE(added, B_OK);
	EXPECT_NE(added, B_TIMED_OUT) << "a missing service fails at once";
	BPasswordKey found;
	status_t got = store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, email, found);
	EXPECT_NE(got, B_OK);
	EXPECT_NE(got, B_ENTRY_NOT_FOUND) << "an unreachable store is not an empty one";
	EXPECT_STREQ(found.Password(), "");
}

// The session bus as the test found it.
std::string SessionBus()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	return address != NULL ? address : "";
}

// The key store's calls go through the proxy while the object lives.
class ThroughProxy
{
public:
	explicit ThroughProxy(const wftest::BusProxy& proxy) : fBus(SessionBus())
	{
		setenv("DBUS_SESSION_BUS_ADDRESS", proxy.Address().c_str(), 1);
	}
	~ThroughProxy() { setenv("DBUS_SESSION_BUS_ADDRESS", fBus.c_str(), 1); }

private:
	std::string fBus;
};

// What a lookup asks the keyring, seen through a bus proxy; as `deleteAt` leaves for the
// entry's item, another program deletes the entry first.
struct LookupWatch
{
	std::string email;
	const char* deleteAt = NULL;
	std::atomic<int> secretReads{0};
	std::atomic<bool> deleted{false};
	std::atomic<int> removal{-1}; // the deleting program's exit status
};

void WatchLookup(LookupWatch* watch, const std::string& bus,
                 const wftest::BusProxy::Message& message)
{
	if (!message.toBus || message.type != 1)
		return;
	if (message.member == "GetSecret" || message.member == "GetSecrets")
		watch->secretReads++;
	if (watch->deleteAt == NULL || watch->deleted || message.member != watch->deleteAt)
		return;
	// Of all the properties read, only the item's.
	if (message.interface == "org.freedesktop.DBus.Properties" &&
	    message.firstString != "org.freedesktop.Secret.Item")
		return;
	watch->deleted = true;
	// The call waits here, unsent, until the other program is done.
	watch->removal = RunChild("KeyStoreChild.Remove",
	                          {"WF_KEYSTORE_CHILD=remove", "WF_KEYSTORE_EMAIL=" + watch->email,
	                           "DBUS_SESSION_BUS_ADDRESS=" + bus});
}

TEST(KeyStoreChild, Remove)
{
	if (!IsChild("remove"))
		GTEST_SKIP() << "runs as a child of KeyStoreDeletedMeanwhileTest";
	BKeyStore store;
	EXPECT_EQ(store.RemoveKey(
	              BPasswordKey("", B_KEY_PURPOSE_WEB, kSignature, getenv("WF_KEYSTORE_EMAIL"))),
	          B_OK);
}

// Runs one lookup of a fresh entry under the watch.
status_t WatchedLookup(LookupWatch& watch, BPasswordKey& found)
{
	BKeyStore store;
	if (store.AddKey(BPasswordKey("watched", B_KEY_PURPOSE_WEB, kSignature, watch.email.c_str())) !=
	    B_OK)
		return B_NO_INIT;
	const std::string bus = SessionBus();
	wftest::BusProxy proxy(bus, [&watch, bus](const wftest::BusProxy::Message& message) {
		WatchLookup(&watch, bus, message);
	});
	if (proxy.Address().empty())
		return B_NO_INIT;
	ThroughProxy through(proxy);
	return store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, watch.email.c_str(), found);
}

TEST_F(KeyStoreTest, FindingReadsTheSecretOnce)
{
	LookupWatch watch;
	watch.email = Unique("once");
	BPasswordKey found;
	ASSERT_EQ(WatchedLookup(watch, found), B_OK);
	EXPECT_STREQ(found.Password(), "watched");
	EXPECT_EQ(watch.secretReads.load(), 1);
	BKeyStore().RemoveKey(found);
}

// An entry another program deletes while it is being found, as its item or its secret is read,
// is no entry: not remembered, rather than a key store that failed.
struct DeletedMeanwhile
{
	const char* name;
	const char* method;
};

const DeletedMeanwhile kDeletedMeanwhile[] = {
    {"AsItsItemIsRead", "Get"},
    {"AsItsSecretIsRead", "GetSecret"},
};

void PrintTo(const DeletedMeanwhile& deleted, std::ostream* out)
{
	*out << deleted.name;
}

class KeyStoreDeletedMeanwhileTest : public KeyStoreTest,
                                     public testing::WithParamInterface<DeletedMeanwhile>
{
};

TEST_P(KeyStoreDeletedMeanwhileTest, IsNotFound)
{
	LookupWatch watch;
	watch.email = Unique(GetParam().name);
	watch.deleteAt = GetParam().method;
	BPasswordKey found;
	EXPECT_EQ(WatchedLookup(watch, found), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(watch.deleted.load()) << "the lookup never sent " << GetParam().method;
	EXPECT_EQ(watch.removal, 0);
	EXPECT_STREQ(found.Password(), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, KeyStoreDeletedMeanwhileTest, testing::ValuesIn(kDeletedMeanwhile),
                         [](const testing::TestParamInfo<DeletedMeanwhile>& info) {
	                         return std::string(info.param.name);
                         });

// Runs the child test in a private D-Bus session with a keyring of its own, which the child
// may stop and resume without disturbing other tests.
int RunWithPrivateKeyring(const char* test, const std::vector<std::string>& environment)
{
	char scratch[] = "/tmp/wf-keyring-XXXXXX";
	if (mkdtemp(scratch) == nullptr)
		return -1;
	std::string root = scratch;
	if (mkdir((root + "/data").c_str(), 0700) != 0 || mkdir((root + "/run").c_str(), 0700) != 0)
		return -1;
	std::vector<std::string> variables = environment;
	variables.push_back("XDG_DATA_HOME=" + root + "/data");
	variables.push_back("XDG_RUNTIME_DIR=" + root + "/run");
	// Started only once the keyring has the service's name, which it takes a moment after
	// it returns: a call before that would have the bus start a second keyring, and the
	// child could stop the wrong one.
	std::string script = "printf wrenfold | gnome-keyring-daemon --unlock --components=secrets"
	                     " >/dev/null 2>&1; gdbus wait --session --timeout 10"
	                     " org.freedesktop.secrets; exec \"$@\"";
	int status =
	    RunChild(test, variables, {"dbus-run-session", "--", "bash", "-c", script, "bash"});
	std::string cleanup = "rm -rf '" + root + "'";
	if (system(cleanup.c_str()) != 0)
		return -1;
	return status;
}

// The process id of the session's Secret Service, 0 when there is none.
pid_t SecretServicePid()
{
	GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
	if (bus == nullptr)
		return 0;
	GVariant* reply = g_dbus_connection_call_sync(
	    bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
	    "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
	    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, NULL);
	g_object_unref(bus);
	if (reply == nullptr)
		return 0;
	guint32 pid = 0;
	g_variant_get(reply, "(u)", &pid);
	g_variant_unref(reply);
	return (pid_t)pid;
}

// A key store that stops answering does not hold the caller for ever.
TEST_F(KeyStoreTest, AHungSecretServiceTimesOut)
{
	EXPECT_EQ(RunWithPrivateKeyring("KeyStoreChild.HungService", {"WF_KEYSTORE_CHILD=hung"}), 0);
}

TEST(KeyStoreChild, HungService)
{
	if (!IsChild("hung"))
		GTEST_SKIP() << "runs as a child of AHungSecretServiceTimesOut";
	BKeyStore store;
	BPasswordKey key("secret", B_KEY_PURPOSE_WEB, kSignature, "hung@example.org");
	ASSERT_EQ(store.AddKey(key), B_OK) << "the private keyring works before it is stopped";

	pid_t pid = SecretServicePid();
	ASSERT_GT(pid, 0);

	ASSERT_EQ(kill(pid, SIGSTOP), 0);
	BPasswordKey found;
	bigtime_t start = system_time();
	status_t got = store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, "hung@example.org", found);
	bigtime_t elapsed = system_time() - start;
	kill(pid, SIGCONT);
	EXPECT_EQ(got, B_TIMED_OUT);
	// Bounded by the key store's few seconds, far below D-Bus's own 25-second limit.
	EXPECT_LT(elapsed, 20000000);
}

// A keyring that answers only after the time limit, stalled at one step of a call: the call
// fails as timed out, the late answer is dropped, and the store keeps working. Each case stops the
// keyring as the named method call leaves; with a slow step, it is first stopped for a while as
// that one leaves, which the one limit of the whole call takes in.
struct LateAnswer
{
	const char* name;
	const char* operation; // "add" or "get"
	const char* method;
	const char* slowStep = NULL;
};

const LateAnswer kLateAnswers[] = {
    {"ReplacingWhileTheOldEntryIsDeleted", "add", "Delete"},
    {"ReplacingWhileTheNewEntryIsCreated", "add", "CreateItem"},
    {"FindingWhileTheSecretIsRead", "get", "GetSecret"},
    {"ReplacingSlowlyAtEachStep", "add", "CreateItem", "Delete"},
};

// How long the slow step holds the keyring: with a limit for each request instead of one for
// the call, the call would take this and the whole limit after it.
constexpr bigtime_t kSlowStep = 4000000;

void PrintTo(const LateAnswer& answer, std::ostream* out)
{
	*out << answer.name;
}

class KeyStoreLateAnswerTest : public KeyStoreTest, public testing::WithParamInterface<LateAnswer>
{
};

TEST_P(KeyStoreLateAnswerTest, TimesOutAndLeavesTheStoreWorking)
{
	EXPECT_EQ(RunWithPrivateKeyring("KeyStoreChild.LateAnswer",
	                                {"WF_KEYSTORE_CHILD=late",
	                                 std::string("WF_KEYSTORE_OPERATION=") + GetParam().operation,
	                                 std::string("WF_KEYSTORE_METHOD=") + GetParam().method,
	                                 std::string("WF_KEYSTORE_SLOW_STEP=") +
	                                     (GetParam().slowStep != NULL ? GetParam().slowStep : "")}),
	          0);
}

INSTANTIATE_TEST_SUITE_P(Steps, KeyStoreLateAnswerTest, testing::ValuesIn(kLateAnswers),
                         [](const testing::TestParamInfo<LateAnswer>& info) {
	                         return std::string(info.param.name);
                         });

// What the child's bus proxy saw; its hook runs on the proxy's thread.
struct LateAnswerWatch
{
	const char* method = NULL;
	std::string slowStep;
	std::thread resume;
	pid_t keyring = 0;
	std::atomic<uint32_t> stalledSerial{0};
	std::atomic<bool> answered{false};
	std::mutex lock;
	std::condition_variable changed;
};

void StallAtMethod(LateAnswerWatch* watch, const wftest::BusProxy::Message& message)
{
	if (message.toBus && !watch->slowStep.empty() && message.type == 1 &&
	    watch->slowStep == message.member) {
		watch->slowStep.clear();
		kill(watch->keyring, SIGSTOP);
		watch->resume = std::thread([keyring = watch->keyring] {
			std::this_thread::sleep_for(std::chrono::microseconds(kSlowStep));
			kill(keyring, SIGCONT);
		});
	} else if (message.toBus && watch->stalledSerial == 0 && message.type == 1 &&
	           message.member == watch->method) {
		// Stopped before the call is passed on, so the keyring can answer only once resumed.
		kill(watch->keyring, SIGSTOP);
		watch->stalledSerial = message.serial;
	} else if (!message.toBus && watch->stalledSerial != 0 &&
	           message.replySerial == watch->stalledSerial) {
		std::lock_guard<std::mutex> guard(watch->lock);
		watch->answered = true;
		watch->changed.notify_all();
	}
}

TEST(KeyStoreChild, LateAnswer)
{
	if (!IsChild("late"))
		GTEST_SKIP() << "runs as a child of KeyStoreLateAnswerTest";
	const std::string operation = getenv("WF_KEYSTORE_OPERATION");
	BKeyStore store;
	BPasswordKey key("secret", B_KEY_PURPOSE_WEB, kSignature, "late@example.org");
	ASSERT_EQ(store.AddKey(key), B_OK);

	LateAnswerWatch watch;
	watch.method = getenv("WF_KEYSTORE_METHOD");
	watch.slowStep = getenv("WF_KEYSTORE_SLOW_STEP");
	const bool slow = !watch.slowStep.empty();
	watch.keyring = SecretServicePid();
	ASSERT_GT(watch.keyring, 0);
	BPasswordKey found;
	status_t status;
	bigtime_t elapsed;
	{
		wftest::BusProxy proxy(SessionBus(), [&watch](const wftest::BusProxy::Message& message) {
			StallAtMethod(&watch, message);
		});
		ASSERT_FALSE(proxy.Address().empty());
		ThroughProxy through(proxy);
		const bigtime_t start = system_time();
		status = operation == "add"
		             ? store.AddKey(BPasswordKey("new secret", B_KEY_PURPOSE_WEB, kSignature,
		                                         "late@example.org"))
		             : store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, "late@example.org", found);
		elapsed = system_time() - start;
		if (watch.resume.joinable())
			watch.resume.join();
		ASSERT_NE(watch.stalledSerial.load(), 0u) << "the call never sent " << watch.method;
		kill(watch.keyring, SIGCONT);
		// The late answer comes to a connection the key store has closed.
		std::unique_lock<std::mutex> guard(watch.lock);
		EXPECT_TRUE(watch.changed.wait_for(guard, std::chrono::seconds(30), [&watch] {
			return watch.answered.load();
		})) << "the keyring never answered the stalled call";
	}
	EXPECT_EQ(status, B_TIMED_OUT);
	// One limit of a few seconds for the whole call, the slow step inside it: a limit for each
	// request would give the stalled step the whole limit after the slow one.
	if (slow) {
		EXPECT_LT(elapsed, kSlowStep + 3000000);
	}

	ASSERT_EQ(store.AddKey(key), B_OK);
	ASSERT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, "late@example.org", found), B_OK);
	EXPECT_STREQ(found.Password(), "secret");
}

// What the desktop's keyring may do that gnome-keyring does not here: a service that knows
// only the plain transfer, a collection locked behind a prompt, no default collection yet, a
// prompt dismissed or never answered.
struct ServiceCase
{
	const char* name;
	FakeSecretService::Behaviour behaviour;
	status_t added;
	int prompts;
};

const ServiceCase kServiceCases[] = {
    {"KnowingOnlyThePlainTransfer", {}, B_OK, 0},
    {"LockedBehindAPrompt", {.locked = true}, B_OK, 2},
    {"WithoutADefaultCollection", {.noDefault = true}, B_OK, 1},
    {"WhosePromptIsDismissed", {.locked = true, .dismissed = true}, B_ERROR, 1},
    {"WhosePromptIsNeverAnswered", {.locked = true, .neverAnswers = true}, B_TIMED_OUT, 1},
};

void PrintTo(const ServiceCase& service, std::ostream* out)
{
	*out << service.name;
}

class KeyStoreServiceTest : public KeyStoreTest, public testing::WithParamInterface<ServiceCase>
{
};

TEST_P(KeyStoreServiceTest, KeepsTheEntry)
{
	EXPECT_EQ(
	    RunChild("KeyStoreChild.Service",
	             {"WF_KEYSTORE_CHILD=service", std::string("WF_KEYSTORE_CASE=") + GetParam().name},
	             {"dbus-run-session", "--"}),
	    0);
}

INSTANTIATE_TEST_SUITE_P(Services, KeyStoreServiceTest, testing::ValuesIn(kServiceCases),
                         [](const testing::TestParamInfo<ServiceCase>& info) {
	                         return std::string(info.param.name);
                         });

TEST(KeyStoreChild, Service)
{
	if (!IsChild("service"))
		GTEST_SKIP() << "runs as a child of KeyStoreServiceTest";
	const ServiceCase* service = NULL;
	for (const ServiceCase& candidate : kServiceCases) {
		if (strcmp(candidate.name, getenv("WF_KEYSTORE_CASE")) == 0)
			service = &candidate;
	}
	ASSERT_NE(service, nullptr);
	FakeSecretService fake(service->behaviour);
	ASSERT_TRUE(fake.Started());

	BKeyStore store;
	BPasswordKey key("fake secret", B_KEY_PURPOSE_WEB, kSignature, "fake@example.org");
	const bigtime_t start = system_time();
	EXPECT_EQ(store.AddKey(key), service->added);
	EXPECT_LT(system_time() - start, 7000000);
	// Each call asks for the encrypted transfer first.
	std::vector<std::string> algorithms = fake.Algorithms();
	ASSERT_FALSE(algorithms.empty());
	EXPECT_EQ(algorithms.front(), "dh-ietf1024-sha256-aes128-cbc-pkcs7");
	if (service->added == B_OK) {
		EXPECT_EQ(algorithms.back(), "plain");
		if (service->behaviour.locked) {
			fake.Lock();
			EXPECT_EQ(store.RemoveKey(key), B_ENTRY_NOT_FOUND) << "a locked entry stays";
			EXPECT_EQ(fake.Items(), 1u);
		}
		BPasswordKey found;
		ASSERT_EQ(store.GetKey(B_KEY_TYPE_PASSWORD, kSignature, "fake@example.org", found), B_OK);
		EXPECT_STREQ(found.Password(), "fake secret");
		EXPECT_EQ(found.Purpose(), B_KEY_PURPOSE_WEB);
	} else {
		EXPECT_EQ(fake.Items(), 0u);
	}
	EXPECT_EQ(fake.PromptsShown(), service->prompts);
}

} // namespace
