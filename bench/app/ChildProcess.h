#pragma once
// One process the driver starts: fork + exec with an edited copy of the environment, its
// standard output and error merged into one pipe that the driver reads line by line, each
// line stamped with the monotonic time at which the driver read it.
//
// Owned by one thread. The destructor stops the process (SIGTERM, SIGKILL after 5 s) and
// reaps it. Failures are values: Start() false, Pid() -1.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Monotonic clock in nanoseconds.
int64_t NowNs();

struct TimedLine
{
	int64_t time; // when the driver read it
	std::string text;
};

class ChildProcess
{
public:
	ChildProcess() = default;
	~ChildProcess();
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	// `set` holds "NAME=value" entries that replace or add; `unset` names that go. With
	// `capture` false the output goes to /dev/null.
	bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& set,
	           const std::vector<std::string>& unset, bool capture);

	pid_t Pid() const { return fPid; }
	int OutputFd() const { return fOutput; } // -1 without capture or after end of file

	// Reads what the pipe holds now (never blocks) and appends the complete lines.
	void ReadLines(std::vector<TimedLine>& lines);

	// Waits for the process to end by itself; its exit status, or -1 on timeout.
	int Wait(int64_t timeoutNs);
	void Stop();

private:
	pid_t fPid = -1;
	int fOutput = -1;
	std::string fPartial;
};

// Starts argv, waits up to `timeoutNs` for it and returns whether it exited with status 0.
bool RunToEnd(const std::vector<std::string>& argv, int64_t timeoutNs);
