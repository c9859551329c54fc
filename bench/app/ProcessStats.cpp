/*
 * Samples a process's CPU time, scheduling counts, memory and mapped libraries by parsing text
 * under /proc. The public methods hold no state: each call reads its files afresh through
 * ReadSmallFile(), so two figures taken in a row describe slightly different moments. StatusKiB()
 * serves the memory figures and SumSchedstat() the per-thread ones, while the callers convert the
 * units.
 */
#include "ProcessStats.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadSmallFile(const std::string& path)
{
	FILE* file = fopen(path.c_str(), "re");
	if (file == nullptr)
		return {};
	std::string text;
	char buffer[4096];
	size_t got;
	// Files in /proc report a size of 0, so the text is read in chunks until nothing more comes.
	while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
		text.append(buffer, got);
	fclose(file);
	return text;
}

int64_t StatusKiB(pid_t pid, const char* key)
{
	std::string text = ReadSmallFile("/proc/" + std::to_string(pid) + "/status");
	// The newline and colon pin the key to a whole field name at the start of a line. They are
	// also the 2 added below: "\nVmRSS:" is 5 + 2 characters, and strtoll then skips the blanks
	// before the number.
	size_t at = text.find(std::string("\n") + key + ":");
	if (at == std::string::npos)
		return -1;
	return strtoll(text.c_str() + at + strlen(key) + 2, nullptr, 10);
}

// Sums one field of the schedstat of each thread alive now; -1 when the process is gone.
double SumSchedstat(pid_t pid, int field)
{
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	DIR* dir = opendir(tasks.c_str());
	if (dir == nullptr)
		return -1;
	double total = 0;
	while (dirent* entry = readdir(dir)) {
		if (entry->d_name[0] == '.')
			continue;
		std::string text = ReadSmallFile(tasks + "/" + entry->d_name + "/schedstat");
		char* cursor = text.data();
		// Each pass moves the cursor beyond one number: with field 2, "500 20 7" adds 7. A thread
		// that ended after readdir listed it gives empty text and adds 0.
		for (int skip = 0; skip < field; skip++)
			strtoull(cursor, &cursor, 10);
		total += double(strtoull(cursor, nullptr, 10));
	}
	closedir(dir);
	return total;
}

} // namespace

double ProcessStats::ThreadCpuSeconds(pid_t pid)
{
	double nanoseconds = SumSchedstat(pid, 0);
	return nanoseconds < 0 ? -1 : nanoseconds / 1e9;
}

int64_t ProcessStats::TimesScheduled(pid_t pid)
{
	return int64_t(SumSchedstat(pid, 2));
}

double ProcessStats::CpuSeconds(pid_t pid)
{
	std::string text = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
	// The command name may hold spaces and parentheses: the fields start after the last ')'.
	size_t close = text.rfind(')');
	if (close == std::string::npos)
		return -1;
	// After ") " come state (field 3) ... utime (14) and stime (15).
	const char* cursor = text.c_str() + close + 2;
	long long utime = 0, stime = 0;
	// Steps by spaces rather than by strtoll's end pointer, since the state is a letter that
	// strtoll cannot pass.
	for (int field = 3; field <= 15; field++) {
		char* end = nullptr;
		long long value = strtoll(cursor, &end, 10);
		if (field == 14)
			utime = value;
		if (field == 15)
			stime = value;
		const char* space = strchr(cursor, ' ');
		if (space == nullptr)
			return -1;
		cursor = space + 1;
	}
	// Both counts are in clock ticks: at 100 a second, 250 + 50 ticks make 3.0 seconds.
	return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

int64_t ProcessStats::PeakResidentBytes(pid_t pid)
{
	int64_t kib = StatusKiB(pid, "VmHWM");
	return kib < 0 ? -1 : kib * 1024;
}

ProcessStats::Resident ProcessStats::ResidentSplit(pid_t pid)
{
	Resident split;
	split.anonymous = StatusKiB(pid, "RssAnon") * 1024;
	split.file = StatusKiB(pid, "RssFile") * 1024;
	split.shared = StatusKiB(pid, "RssShmem") * 1024;
	return split;
}

int ProcessStats::MappedLibraries(pid_t pid)
{
	std::string text = ReadSmallFile("/proc/" + std::to_string(pid) + "/maps");
	if (text.empty())
		return -1;
	std::set<std::string> libraries;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		size_t path = line.find('/');
		// A library is mapped in several segments, one line each; the set keeps its path once.
		if (path != std::string::npos && line.find(".so", path) != std::string::npos)
			libraries.insert(line.substr(path));
	}
	return int(libraries.size());
}

int64_t ProcessStats::ResidentBytes(pid_t pid)
{
	int64_t kib = StatusKiB(pid, "VmRSS");
	return kib < 0 ? -1 : kib * 1024;
}
