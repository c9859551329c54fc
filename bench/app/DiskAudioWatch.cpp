/*
 * Turns inotify events on a folder into the time of one file's first non-empty write. Expect()
 * clears the result and arms the watch; Read() drains the queue, goes from armed to opened to
 * measured, then disarms, so later writes leave the result alone until the next Expect().
 */
#include "DiskAudioWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "ChildProcess.h"

DiskAudioWatch::DiskAudioWatch(const std::string& path) : fPath(path)
{
	size_t slash = path.rfind('/');
	std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
	fName = slash == std::string::npos ? path : path.substr(slash + 1);
	fFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fFd >= 0 && inotify_add_watch(fFd, dir.c_str(), IN_OPEN | IN_MODIFY) < 0) {
		close(fFd);
		fFd = -1;
	}
}

DiskAudioWatch::~DiskAudioWatch()
{
	if (fFd >= 0)
		close(fFd);
}

void DiskAudioWatch::Expect()
{
	fArmed = true;
	fOpened = false;
	fFirstWrite = -1;
	fFirstHasSound = false;
}

void DiskAudioWatch::Read()
{
	alignas(inotify_event) char buffer[16384];
	for (;;) {
		ssize_t got = read(fFd, buffer, sizeof(buffer));
		if (got <= 0)
			return;
		// One clock reading serves the whole batch, so the figure is when the events were read:
		// call Read() promptly once Fd() is readable.
		int64_t now = NowNs();
		for (ssize_t at = 0; at < got;) {
			const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
			at += ssize_t(sizeof(inotify_event) + event->len);
			if (!fArmed || event->len == 0 || fName != event->name)
				continue;
			if (event->mask & IN_OPEN) {
				fOpened = true;
				continue;
			}
			struct stat info;
			// A truncation can raise IN_MODIFY too; the size check skips it while the file is
			// still empty.
			if (!fOpened || !(event->mask & IN_MODIFY) || stat(fPath.c_str(), &info) != 0 ||
			    info.st_size == 0)
				continue;
			fFirstWrite = now;
			fArmed = false;
			int file = open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
			if (file >= 0) {
				int16_t samples[2048];
				ssize_t bytes = pread(file, samples, sizeof(samples), 0);
				for (ssize_t i = 0; i < bytes / 2; i++)
					fFirstHasSound = fFirstHasSound || samples[i] != 0;
				close(file);
			}
		}
	}
}
