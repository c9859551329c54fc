#pragma once

// Programs a test runs as a person would from a shell (playerctl, gdbus, dbus-daemon), with
// their standard output captured; standard error is left to the test's own. Failures are
// values.

#include <sys/types.h>

#include <string>
#include <vector>

namespace wftest {

// A program that goes on printing (gdbus monitor, playerctl --follow), read line by line.
// The destructor ends it (SIGTERM) and reaps it.
class RunningCommand
{
public:
	explicit RunningCommand(const std::vector<std::string>& argv);
	~RunningCommand();
	RunningCommand(const RunningCommand&) = delete;
	RunningCommand& operator=(const RunningCommand&) = delete;

	bool Started() const { return fPid > 0; }
	// The next line of output, without its line feed; false after `seconds` without one or
	// at the end of the output.
	bool NextLine(std::string& line, double seconds = 10);
	// The next line that contains `text`, skipping the others.
	bool LineWith(const std::string& text, std::string& line, double seconds = 10);
	// Waits up to `seconds` for the program to end by itself: its exit status, or -1.
	int Wait(double seconds);

private:
	pid_t fPid = -1;
	int fOutput = -1;
	std::string fBuffer;
};

// Runs argv to its end (ended after `seconds`) and returns all it printed, without the last
// line feed; *status gets the exit status, or -1 when it did not run or end in time.
std::string RunCommand(const std::vector<std::string>& argv, int* status = nullptr,
                       double seconds = 10);

} // namespace wftest
