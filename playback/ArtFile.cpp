#include "ArtFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FindDirectory.h>
#include <Path.h>

std::string ArtFilePath()
{
	BPath path;
	if (find_directory(B_SYSTEM_TEMP_DIRECTORY, &path) != B_OK ||
	    path.Append("wrenfold_art.jpg") != B_OK)
		return "";
	return path.Path();
}

bool WriteArtFile(const std::vector<uint8_t>& bytes)
{
	std::string path = ArtFilePath();
	if (path.empty())
		return false;
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	fchmod(fd, 0600);
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n <= 0)
			break;
		done += size_t(n);
	}
	close(fd);
	return true;
}
