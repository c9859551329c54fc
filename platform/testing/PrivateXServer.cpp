/*
 * Gives a test an X server that lives as long as one object. The constructor makes a scratch
 * directory, starts Xvfb, reads the display number from a pipe and, when asked, starts openbox and
 * waits for a marker file in that directory. A failure at one of these steps leaves the display
 * name empty, and the destructor ends whatever did start. Commands run against the display on a
 * helper thread while the calling thread pumps.
 */
#include "PrivateXServer.h"

#include <OS.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace wf::testing {

namespace {

constexpr bigtime_t kStartLimit = 15000000;

// The program's path along PATH; empty when there is none.
std::string Find(const std::string& program)
{
	// Directories are tried in order and the first executable match wins: with PATH "/a:/b" and
	// program "x" the candidates are "/a/x" and "/b/x".
	const char* path = getenv("PATH");
	std::string directories = path != nullptr ? path : "/usr/bin:/bin";
	for (size_t start = 0; start <= directories.size();) {
		size_t end = directories.find(':', start);
		if (end == std::string::npos)
			end = directories.size();
		std::string candidate = directories.substr(start, end - start) + "/" + program;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return "";
}

// Starts args[0] with stdout and stderr going nowhere; it is ended with this process, also
// when a test crashes. -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, char** environment)
{
	// The search and argv come before fork because both allocate memory, which the child must not
	// do; execve then gets a full path.
	std::string program = Find(args[0]);
	if (program.empty())
		return -1;
	std::vector<char*> argv;
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	pid_t parent = getpid();
	pid_t pid = fork();
	if (pid != 0)
		return pid;
	// Only async-signal-safe calls until exec: the test process has threads.
	prctl(PR_SET_PDEATHSIG, SIGTERM);
	// If the parent died before prctl took effect, no signal would come, so a changed parent pid
	// ends the child here.
	if (getppid() != parent)
		_exit(1);
	int nowhere = open("/dev/null", O_WRONLY);
	dup2(nowhere, 1);
	dup2(nowhere, 2);
	execve(program.c_str(), argv.data(), environment);
	_exit(127);
}

void End(pid_t& pid)
{
	// kill with 0 or -1 would signal a whole set of processes, so a child that never started must
	// stop here.
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	waitpid(pid, nullptr, 0);
	pid = -1;
}

} // namespace

PrivateXServer::PrivateXServer(bool windowManager, int32 width, int32 height)
{
	char scratch[] = "/tmp/wrenfold-x.XXXXXX";
	if (mkdtemp(scratch) == nullptr)
		return;
	fScratch = scratch;
	if (!_StartServer(width, height) || (windowManager && !_StartWindowManager()))
		fDisplay.clear();
}

PrivateXServer::~PrivateXServer()
{
	End(fManager);
	End(fServer);
	if (!fScratch.empty()) {
		// The error_code overload keeps a failed removal from throwing out of the destructor.
		std::error_code ignored;
		std::filesystem::remove_all(fScratch, ignored);
	}
}

bool PrivateXServer::_StartServer(int32 width, int32 height)
{
	// Xvfb picks a free display number itself and writes it down the pipe once it listens.
	int pipeFds[2];
	if (pipe(pipeFds) != 0)
		return false;
	fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
	fServer =
	    Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
	           std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
	          environ);
	// With the parent's write end closed, an early exit of Xvfb makes read return 0 and ends the
	// loop before the time limit.
	close(pipeFds[1]);
	std::string number;
	bigtime_t limit = system_time() + kStartLimit;
	while (fServer > 0 && system_time() < limit) {
		pollfd ready = {pipeFds[0], POLLIN, 0};
		// Waiting in steps of 100 ms lets the loop check the limit while Xvfb is silent.
		if (poll(&ready, 1, 100) <= 0)
			continue;
		char c;
		if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
			break;
		number += c;
	}
	close(pipeFds[0]);
	if (number.empty())
		return false;
	fDisplay = ":" + number;
	return true;
}

bool PrivateXServer::_StartWindowManager()
{
	// openbox runs its start-up command once it manages the screen.
	std::string ready = fScratch + "/ready";
	const char* path = getenv("PATH");
	std::vector<std::string> environment = {"DISPLAY=" + fDisplay, "HOME=" + fScratch,
	                                        "XDG_CONFIG_HOME=" + fScratch,
	                                        std::string("PATH=") + (path ? path : "/usr/bin")};
	// These pointers lead into the strings of environment, which must stay unchanged until Spawn
	// returns.
	std::vector<char*> envp;
	for (std::string& entry : environment)
		envp.push_back(entry.data());
	envp.push_back(nullptr);
	fManager = Spawn({"openbox", "--sm-disable", "--startup", "touch " + ready}, envp.data());
	bigtime_t limit = system_time() + kStartLimit;
	struct stat info;
	while (fManager > 0 && system_time() < limit) {
		if (stat(ready.c_str(), &info) == 0)
			return true;
		// This call has reaped an openbox that exited early, so the pid is forgotten and the
		// destructor neither signals nor awaits it.
		if (waitpid(fManager, nullptr, WNOHANG) == fManager) {
			fManager = -1;
			return false;
		}
		snooze(10000);
	}
	return false;
}

std::string RunWhilePumping(const std::string& command, const std::function<void()>& pump)
{
	std::string output;
	std::atomic<bool> done{false};
	std::thread runner([&] {
		if (FILE* pipe = popen(command.c_str(), "r")) {
			char buffer[256];
			size_t n;
			while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
				output.append(buffer, n);
			pclose(pipe);
		}
		// Set also when popen fails, so the pumping loop ends. The runner owns output until join,
		// so it is read only after that.
		done = true;
	});
	bigtime_t limit = system_time() + 20000000;
	while (!done && system_time() < limit)
		pump();
	runner.join();
	return output;
}

std::string PrivateXServer::Run(const std::string& command, const std::function<void()>& pump) const
{
	return RunWhilePumping("DISPLAY=" + fDisplay + " " + command + " 2>/dev/null", pump);
}

BPoint PrivateXServer::WindowPosition(const std::string& title,
                                      const std::function<void()>& pump) const
{
	std::string shell =
	    Run("xdotool search --name '^" + title + "$' getwindowgeometry --shell", pump);
	int x = -1, y = -1;
	size_t at = shell.find("X=");
	if (at != std::string::npos)
		std::sscanf(shell.c_str() + at, "X=%d\nY=%d", &x, &y);
	return BPoint(x, y);
}

std::string PrivateXServer::Moves(std::initializer_list<BPoint> points)
{
	// Points (10,20) and (30,40) give " mousemove --sync 10 20 mousemove --sync 30 40"; the
	// leading space lets it follow "xdotool" directly.
	std::string command;
	for (BPoint p : points)
		command += " mousemove --sync " + std::to_string((int)p.x) + " " + std::to_string((int)p.y);
	return command;
}

} // namespace wf::testing
