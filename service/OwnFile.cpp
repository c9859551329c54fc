/*
 * Opens and rewrites files that must be this user's own, checking the open descriptor rather than
 * the path, so the file tested is the file used.
 */
#include "OwnFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenOwnFile(const std::string& path, int flags)
{
	int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
	if (fd < 0)
		return -1;
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
	    info.st_nlink != 1) {
		close(fd);
		return -1;
	}
	return fd;
}

bool WriteOwnFile(const std::string& path, const void* data, size_t size)
{
	int fd = OpenOwnFile(path, O_WRONLY | O_CREAT);
	if (fd < 0)
		return false;
	// A file from an earlier version may be readable by others.
	bool ok = fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0;
	const char* cursor = static_cast<const char*>(data);
	size_t done = 0;
	while (ok && done < size) {
		// write() may take only part, so the loop goes on from `done`.
		ssize_t written = write(fd, cursor + done, size - done);
		if (written < 0 && errno == EINTR)
			continue;
		ok = written > 0;
		if (ok)
			done += written;
	}
	// close() runs even after a failed write, and its own error also counts.
	return close(fd) == 0 && ok;
}
