/*
 * Runs one child process at a time through fork and execve, and collects its output without
 * blocking. Start sets fPid and, with capture, the pipe's read end in fOutput; ReadLines drains
 * that pipe while Wait polls for the exit. Both leave their field at -1 once the pipe ends or the
 * child is reaped, and Stop relies on this to know what is left to clean up.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

int64_t NowNs()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

ChildProcess::~ChildProcess()
{
	Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& set,
                         const std::vector<std::string>& unset, bool capture)
{
	if (fPid > 0 || argv.empty())
		return false;
	// Everything the child needs is built before fork: after it only async-signal-safe calls.
	std::vector<std::string> env;
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string text = *entry;
		std::string name = text.substr(0, text.find('='));
		bool drop = false;
		for (const std::string& gone : unset)
			drop = drop || gone == name;
		// An entry "A=2" in set drops an inherited "A=1", so the child sees one value for A.
		for (const std::string& replaced : set)
			drop = drop || replaced.substr(0, replaced.find('=')) == name;
		if (!drop)
			env.push_back(text);
	}
	env.insert(env.end(), set.begin(), set.end());
	std::vector<char*> envp, args;
	// These pointers refer into env's strings, so env must not change from here until execve.
	for (std::string& text : env)
		envp.push_back(text.data());
	envp.push_back(nullptr);
	std::vector<std::string> argvCopy = argv;
	for (std::string& text : argvCopy)
		args.push_back(text.data());
	args.push_back(nullptr);

	int pipeFds[2] = {-1, -1};
	if (capture && pipe2(pipeFds, O_CLOEXEC) != 0)
		return false;
	int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
	pid_t pid = fork();
	if (pid < 0) {
		if (capture) {
			close(pipeFds[0]);
			close(pipeFds[1]);
		}
		close(devNull);
		return false;
	}
	if (pid == 0) {
		int out = capture ? pipeFds[1] : devNull;
		dup2(devNull, 0);
		dup2(out, 1);
		dup2(out, 2);
		// Its own process group, so that stopping it reaches whatever it starts.
		setpgid(0, 0);
		// No PATH search happens here, so argv[0] must be a path. A failed exec shows up as exit
		// status 127 from Wait, since Start has already returned true.
		execve(args[0], args.data(), envp.data());
		_exit(127);
	}
	close(devNull);
	if (capture) {
		// While the parent held this write end open, read would never report end of file.
		close(pipeFds[1]);
		fOutput = pipeFds[0];
		fcntl(fOutput, F_SETFL, fcntl(fOutput, F_GETFL) | O_NONBLOCK);
	}
	fPid = pid;
	return true;
}

void ChildProcess::ReadLines(std::vector<TimedLine>& lines)
{
	if (fOutput < 0)
		return;
	char buffer[8192];
	for (;;) {
		ssize_t got = read(fOutput, buffer, sizeof(buffer));
		if (got > 0) {
			int64_t now = NowNs();
			fPartial.append(buffer, size_t(got));
			size_t start = 0, end;
			// Lines completed by one read share its time. "ab\ncd" yields "ab" and keeps "cd" for
			// the next read.
			while ((end = fPartial.find('\n', start)) != std::string::npos) {
				lines.push_back({now, fPartial.substr(start, end - start)});
				start = end + 1;
			}
			fPartial.erase(0, start);
			continue;
		}
		if (got == 0) {
			close(fOutput);
			fOutput = -1;
		}
		return;
	}
}

int ChildProcess::Wait(int64_t timeoutNs)
{
	if (fPid <= 0)
		return -1;
	int64_t limit = NowNs() + timeoutNs;
	for (;;) {
		int status = 0;
		pid_t done = waitpid(fPid, &status, WNOHANG);
		if (done == fPid) {
			fPid = -1;
			// Death by signal maps to 128 plus its number: SIGKILL (9) gives 137.
			return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		}
		if (done < 0 || NowNs() > limit)
			return -1;
		usleep(2000);
	}
}

void ChildProcess::Stop()
{
	if (fPid > 0) {
		kill(-fPid, SIGTERM);
		// Signals the child directly too, as its group may not exist yet if it has not reached
		// setpgid.
		kill(fPid, SIGTERM);
		// A timeout leaves fPid set, which tells it apart from a reaped child.
		if (Wait(int64_t(5) * 1000000000) < 0 && fPid > 0) {
			kill(-fPid, SIGKILL);
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
		fPid = -1;
	}
	if (fOutput >= 0) {
		close(fOutput);
		fOutput = -1;
	}
}

bool RunToEnd(const std::vector<std::string>& argv, int64_t timeoutNs)
{
	ChildProcess child;
	if (!child.Start(argv, {}, {}, false))
		return false;
	// On timeout the destructor stops the child before this returns.
	return child.Wait(timeoutNs) == 0;
}
