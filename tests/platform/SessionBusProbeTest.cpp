// The probe that keeps SDL off a session bus that never answers, against real sockets: one
// nobody accepts on, one that answers the handshake, one that hangs up, and none at all.
#include "host/SessionBusProbe.h"

#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using wf::ProbeSessionBus;
using wf::SessionBusProbe;

namespace {

// bigtime_t counts microseconds, so this is 200 ms.
constexpr bigtime_t kLimit = 200000;

// A listening socket at a path or, for an abstract name, without one. What a connection
// gets: nothing (never accepted), a reply line, or a hang-up.
class Listener
{
public:
	enum Reply
	{
		kNothing,
		kLine,
		kHangUp
	};

	// A constructor cannot return an error, so a failed bind or listen leaves fListening false and
	// the caller must check Listening().
	Listener(const std::string& name, bool abstract, Reply reply) : fReply(reply)
	{
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		// An abstract name starts with a zero byte. The zeroed address already holds it, so the
		// name is copied in behind it.
		strcpy(address.sun_path + (abstract ? 1 : 0), name.c_str());
		// The extra byte is the leading zero of an abstract name or the terminating one of a path.
		// The length must be exact, since every byte within it counts as part of an abstract name.
		const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
		fSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (bind(fSocket, (const sockaddr*)&address, length) != 0 || listen(fSocket, 8) != 0)
			return;
		fListening = true;
		// The kernel completes connections from the backlog without an accept, so a client
		// connects and then waits for a reply that never comes.
		if (reply == kNothing)
			return;
		// Serves a single connection and ends.
		fThread = std::thread([this] {
			const int client = accept(fSocket, nullptr, nullptr);
			if (client < 0)
				return;
			char hello[16];
			// The reply waits for the client's first bytes. For kHangUp the read is skipped and
			// the connection is closed at once.
			if (fReply == kLine && read(client, hello, sizeof(hello)) > 0) {
				const char kRejected[] = "REJECTED EXTERNAL\r\n";
				(void)!write(client, kRejected, sizeof(kRejected) - 1);
			}
			close(client);
		});
	}

	// The shutdown wakes a thread still blocked in accept, or the join would hang when no client
	// came. The descriptor is closed only after the join, so the thread never uses a closed one.
	~Listener()
	{
		shutdown(fSocket, SHUT_RDWR);
		if (fThread.joinable())
			fThread.join();
		close(fSocket);
	}

	bool Listening() const { return fListening; }

private:
	Reply fReply;
	int fSocket = -1;
	bool fListening = false;
	std::thread fThread;
};

struct ProbeCase
{
	const char* name;
	Listener::Reply reply;
	// Where the listener is, "@" first for an abstract name; FOLDER stands for a scratch
	// folder, which is also the runtime folder.
	const char* socket;
	// Null leaves DBUS_SESSION_BUS_ADDRESS unset.
	const char* address;
	SessionBusProbe expected;
};

// A hang-up counts as an answer, because the client is not left waiting. In SilentSecondEntry the
// first address leads nowhere, so the result must come from the second. %2d is an escaped "-",
// which makes the path b-x. With the variable unset, the bus is looked for as "bus" in the runtime
// folder, so a listener at "other" is not found.
const ProbeCase kCases[] = {
    {"SilentSocket", Listener::kNothing, "FOLDER/bus", "unix:path=FOLDER/bus",
     SessionBusProbe::kSilent},
    {"AnsweringSocket", Listener::kLine, "FOLDER/bus", "unix:path=FOLDER/bus,guid=0123",
     SessionBusProbe::kAnswers},
    {"HangingUpSocket", Listener::kHangUp, "FOLDER/bus", "unix:path=FOLDER/bus",
     SessionBusProbe::kAnswers},
    {"NoSocket", Listener::kNothing, "FOLDER/bus", "unix:path=FOLDER/none",
     SessionBusProbe::kAbsent},
    {"SilentAbstractName", Listener::kNothing, "@FOLDER", "unix:abstract=FOLDER",
     SessionBusProbe::kSilent},
    {"SilentSecondEntry", Listener::kNothing, "FOLDER/bus",
     "unix:path=FOLDER/none;unix:path=FOLDER/bus", SessionBusProbe::kSilent},
    {"EscapedPath", Listener::kNothing, "FOLDER/b-x", "unix:path=FOLDER/b%2dx",
     SessionBusProbe::kSilent},
    {"RuntimeFolder", Listener::kNothing, "FOLDER/bus", "unix:runtime=yes",
     SessionBusProbe::kSilent},
    {"UnsetWithARuntimeBus", Listener::kNothing, "FOLDER/bus", nullptr, SessionBusProbe::kSilent},
    {"UnsetWithoutARuntimeBus", Listener::kNothing, "FOLDER/other", nullptr,
     SessionBusProbe::kAbsent},
    {"OtherTransport", Listener::kNothing, "FOLDER/bus", "tcp:host=127.0.0.1,port=9",
     SessionBusProbe::kAnswers},
};

// GoogleTest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const ProbeCase& probe, std::ostream* out)
{
	*out << probe.name;
}

// Replaces each occurrence, as one address list can hold several. The search restarts at the
// front, so folder must not itself contain the marker.
std::string WithFolder(std::string text, const std::string& folder)
{
	for (size_t at = text.find("FOLDER"); at != std::string::npos; at = text.find("FOLDER"))
		text.replace(at, 6, folder);
	return text;
}

class SessionBusProbeTest : public testing::TestWithParam<ProbeCase>
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the final name into this array, so it cannot be a string literal.
		char folder[] = "/tmp/wf-probe-XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		fFolder = folder;
		for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
			const char* value = getenv(name);
			// The "\x01" marks a variable that was unset, which TearDown must tell apart from an
			// empty one.
			fSaved.emplace_back(name, value != nullptr ? value : "\x01");
		}
	}

	void TearDown() override
	{
		for (const auto& [name, value] : fSaved) {
			if (value == "\x01")
				unsetenv(name.c_str());
			else
				setenv(name.c_str(), value.c_str(), 1);
		}
		std::string remove = "rm -rf '" + fFolder + "'";
		EXPECT_EQ(system(remove.c_str()), 0);
	}

	std::string fFolder;
	std::vector<std::pair<std::string, std::string>> fSaved;
};

TEST_P(SessionBusProbeTest, TellsASilentBusFromOthers)
{
	const ProbeCase& probe = GetParam();
	const std::string socket = WithFolder(probe.socket, fFolder);
	const bool abstract = socket[0] == '@';
	// The listener must be up before the probe runs. It is destroyed when the test body ends,
	// before TearDown removes the folder.
	Listener listener(abstract ? socket.substr(1) : socket, abstract, probe.reply);
	ASSERT_TRUE(listener.Listening());
	// Set for every case, so that no lookup reaches the user's own runtime folder.
	setenv("XDG_RUNTIME_DIR", fFolder.c_str(), 1);
	if (probe.address != nullptr)
		setenv("DBUS_SESSION_BUS_ADDRESS", WithFolder(probe.address, fFolder).c_str(), 1);
	else
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
	EXPECT_EQ(ProbeSessionBus(kLimit), probe.expected);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SessionBusProbeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProbeCase>& info) {
	                         // GoogleTest builds the test's name from this, so case names must be
	                         // unique and free of spaces and punctuation.
	                         return std::string(info.param.name);
                         });

// The session's real bus (scripts/session-run gives one) answers.
TEST(SessionBusProbe, ARealBusAnswers)
{
	if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
		GTEST_SKIP() << "no D-Bus session (run through scripts/session-run)";
	EXPECT_EQ(ProbeSessionBus(kLimit), SessionBusProbe::kAnswers);
}

} // namespace
