/*
 * Loads, splits and rewrites the remembered sign-in, with plain text passing between loading and
 * parsing, and opening and writing left to the OwnFile helpers.
 */
#include "CredentialsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "OwnFile.h"

void ParseCredentials(std::string_view text, std::string& email, std::string& password)
{
	size_t end = text.find('\n');
	email = std::string(text.substr(0, end));
	password.clear();
	if (end != std::string_view::npos) {
		size_t next = text.find('\n', end + 1);
		// For "a@b\npw\n" the line feeds are at 3 and 6, so 6 - 3 - 1 = 2 characters are taken.
		password = std::string(
		    text.substr(end + 1, next == std::string_view::npos ? next : next - end - 1));
	}
}

bool LoadCredentialsFile(const std::string& path, std::string& text)
{
	int fd = OpenOwnFile(path, O_RDONLY);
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
	// The last read can overshoot the limit by almost a buffer.
	if (text.size() > kMaxCredentialsBytes)
		text.resize(kMaxCredentialsBytes);
	return true;
}

bool SaveCredentialsFile(const std::string& path, const std::string& email)
{
	std::string line = email + "\n";
	return WriteOwnFile(path, line.data(), line.size());
}
