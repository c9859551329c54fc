/*
 * Runs programs as child processes, reads their standard output through a pipe and puts a deadline
 * on the reads and on waiting for the exit. The constructor starts the child; NextLine() fills
 * fBuffer from the pipe and cuts lines from it, LineWith() and RunCommand() repeat it with the
 * time left, and Wait() polls for the exit. fOutput becomes -1 when the output ends and fPid when
 * Wait() has reaped the child, so that neither is used again.
 */
#include "Command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace wftest {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as waiting without end.
int RemainingMs(Clock::time_point deadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
	return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

RunningCommand::RunningCommand(const std::vector<std::string>& argv)
{
	int pipeFds[2];
	// Both pipe ends close at exec; the copy dup2() makes does not inherit the flag, so the
	// program's standard output stays open.
	if (argv.empty() || pipe2(pipeFds, O_CLOEXEC) != 0)
		return;
	// Built before fork(), so that the child only has to call dup2(), execvp() and _exit(). The
	// pointers borrow the strings of argv.
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(nullptr);
	fPid = fork();
	if (fPid == 0) {
		dup2(pipeFds[1], STDOUT_FILENO);
		execvp(args[0], args.data());
		// The shell's status for a command not found. The parent sees a started program that exits
		// with 127, so Started() is still true.
		_exit(127);
	}
	// While the parent held this end open, read() would never report the end of the output.
	close(pipeFds[1]);
	if (fPid < 0) {
		close(pipeFds[0]);
		return;
	}
	fOutput = pipeFds[0];
}

RunningCommand::~RunningCommand()
{
	if (fPid > 0) {
		kill(fPid, SIGTERM);
		waitpid(fPid, nullptr, 0);
	}
	if (fOutput >= 0)
		close(fOutput);
}

bool RunningCommand::NextLine(std::string& line, double seconds)
{
	const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
	                                                      std::chrono::duration<double>(seconds));
	for (;;) {
		size_t end = fBuffer.find('\n');
		if (end != std::string::npos) {
			line = fBuffer.substr(0, end);
			fBuffer.erase(0, end + 1);
			return true;
		}
		if (fOutput < 0)
			return false;
		pollfd ready = {fOutput, POLLIN, 0};
		int polled = poll(&ready, 1, RemainingMs(deadline));
		if (polled < 0 && errno == EINTR)
			continue;
		if (polled <= 0)
			return false;
		char chunk[4096];
		ssize_t got = read(fOutput, chunk, sizeof(chunk));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0) {
			close(fOutput);
			fOutput = -1;
			if (fBuffer.empty())
				return false;
			// Closes a last line that had no line feed, so the next round returns it: output
			// "a\nb" gives "a", "b", then false.
			fBuffer += '\n';
			continue;
		}
		fBuffer.append(chunk, size_t(got));
	}
}

bool RunningCommand::LineWith(const std::string& text, std::string& line, double seconds)
{
	// One deadline for the whole search, so skipped lines do not extend it.
	const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
	                                                      std::chrono::duration<double>(seconds));
	while (NextLine(line, RemainingMs(deadline) / 1000.0)) {
		if (line.find(text) != std::string::npos)
			return true;
	}
	return false;
}

int RunningCommand::Wait(double seconds)
{
	if (fPid <= 0)
		return -1;
	const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
	                                                      std::chrono::duration<double>(seconds));
	for (;;) {
		int status = 0;
		pid_t done = waitpid(fPid, &status, WNOHANG);
		if (done == fPid) {
			// The system may reuse a reaped pid, so the destructor must not signal it.
			fPid = -1;
			// A program ended by a signal has no exit status and gives -1, the same as a timeout.
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		if (Clock::now() >= deadline)
			return -1;
		usleep(10000);
	}
}

std::string RunCommand(const std::vector<std::string>& argv, int* status, double seconds)
{
	const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
	                                                      std::chrono::duration<double>(seconds));
	RunningCommand command(argv);
	std::string output, line;
	// The line feed goes before each line but the first, so "a\nb\n" comes back as "a\nb".
	for (bool first = true; command.NextLine(line, RemainingMs(deadline) / 1000.0); first = false)
		output += (first ? "" : "\n") + line;
	int exit = command.Wait(RemainingMs(deadline) / 1000.0);
	if (status != nullptr)
		*status = exit;
	return output;
}

} // namespace wftest
