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
	// VmRSS split as the kernel counts it: anonymous pages (heap, stacks), file pages
	// (libraries, fonts, other mapped files), shared memory (the X server's image segments).
	struct Resident
	{
		int64_t anonymous = -1, file = -1, shared = -1; // bytes
	};
	static Resident ResidentSplit(pid_t pid);
	// Shared libraries mapped now (distinct files named *.so*, from /proc/<pid>/maps).
	static int MappedLibraries(pid_t pid);
};
