#include "CredentialsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `path` without following a link or blocking, and keeps it only when it is a
// regular file of this user's with one link; -1 otherwise.
int OpenTrusted(const std::string& path, int flags)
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

} // namespace

void ParseCredentials(std::string_view text, std::string& email, std::string& password)
{
	size_t end = text.find('\n');
	email = std::string(text.substr(0, end));
	password.clear();
	if (end != std::string_view::npos) {
		size_t next = text.find('\n', end + 1);
		password = std::string(
		    text.substr(end + 1, next == std::string_view::npos ? next : next - end - 1));
	}
}

bool LoadCredentialsFile(const std::string& path, std::string& text)
{
	int fd = OpenTrusted(path, O_RDONLY);
	if (fd < 0)
		return false;
	text.clear();
	char buffer[4096];
	while (text.size() < kMaxCredentialsBytes) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		text.append(buffer, got);
	}
	close(fd);
	if (text.size() > kMaxCredentialsBytes)
		text.resize(kMaxCredentialsBytes);
	return true;
}

bool SaveCredentialsFile(const std::string& path, const std::string& email)
{
	// Not truncated on opening: only once it is known to be the user's own file.
	int fd = OpenTrusted(path, O_WRONLY | O_CREAT);
	if (fd < 0)
		return false;
	// A file from an earlier version may be readable by others.
	bool ok = fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0;
	std::string line = email + "\n";
	size_t done = 0;
	while (ok && done < line.size()) {
		ssize_t written = write(fd, line.data() + done, line.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		ok = written > 0;
		if (ok)
			done += written;
	}
	return close(fd) == 0 && ok;
}
