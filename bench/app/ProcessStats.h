#pragma once
// What /proc says about a running process. Any thread; -1 when the process is gone or the
// file cannot be read.
#include <sys/types.h>

#include <cstdint>

class ProcessStats
{
public:
	// utime + stime from /proc/<pid>/stat, in seconds.
	static double CpuSeconds(pid_t pid);
	// Time on a CPU of the threads alive now, from /proc/<pid>/task/*/schedstat: nanosecond
	// resolution where utime + stime counts clock ticks; threads that ended are not in it.
	static double ThreadCpuSeconds(pid_t pid);
	// How often the threads alive now were put on a CPU (the third field of schedstat):
	// the process's wake-ups, near enough.
	static int64_t TimesScheduled(pid_t pid);
	// VmHWM (peak resident set) and VmRSS from /proc/<pid>/status, in bytes.
	static int64_t PeakResidentBytes(pid_t pid);
	static int64_t ResidentBytes(pid_t pid);
};
