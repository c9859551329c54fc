/*
 * Maps a directory constant to a path built from TMPDIR or HOME, creates it when asked, and hands
 * it back as a BPath or in a caller's buffer. The buffer form goes through the BPath form, so both
 * look up and create in the same way.
 */
#include <FindDirectory.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include <Directory.h>
#include <Path.h>

static status_t DirectoryPath(directory_which which, std::string* path)
{
	// Answered before HOME is read, so it works in a process without HOME; an unset or relative
	// TMPDIR gives /tmp.
	if (which == B_SYSTEM_TEMP_DIRECTORY) {
		const char* temp = getenv("TMPDIR");
		*path = temp != NULL && temp[0] == '/' ? temp : "/tmp";
		return B_OK;
	}
	const char* home = getenv("HOME");
	if (home == NULL || home[0] == '\0')
		return B_ENTRY_NOT_FOUND;
	std::string base = home;
	switch (which) {
	case B_USER_DIRECTORY:
		*path = base;
		return B_OK;
	case B_DESKTOP_DIRECTORY:
		*path = base + "/Desktop";
		return B_OK;
	case B_TRASH_DIRECTORY:
		*path = base + "/Desktop/Trash";
		return B_OK;
	case B_USER_CONFIG_DIRECTORY:
		*path = base + "/config";
		return B_OK;
	case B_USER_SETTINGS_DIRECTORY:
		*path = base + "/config/settings";
		return B_OK;
	case B_USER_CACHE_DIRECTORY:
		*path = base + "/config/cache";
		return B_OK;
	case B_USER_DATA_DIRECTORY:
		*path = base + "/config/data";
		return B_OK;
	default:
		return B_BAD_VALUE;
	}
}

status_t find_directory(directory_which which, BPath* path, bool createIt, BVolume* volume)
{
	if (path == NULL)
		return B_BAD_VALUE;
	std::string found;
	status_t status = DirectoryPath(which, &found);
	if (status != B_OK)
		return status;
	if (createIt) {
		status = create_directory(found.c_str(), 0755);
		if (status != B_OK)
			return status;
	}
	// SetTo tidies the joined text: with HOME=/home/u/, found is /home/u//Desktop and path becomes
	// /home/u/Desktop.
	return path->SetTo(found.c_str());
}

status_t find_directory(directory_which which, dev_t volume, bool createIt, char* returnedPath,
                        int32 pathLength)
{
	if (returnedPath == NULL || pathLength <= 0)
		return B_BAD_VALUE;
	BPath path;
	status_t status = find_directory(which, &path, createIt, NULL);
	if (status != B_OK)
		return status;
	// An equal length is too long as well, since the null needs a byte: /tmp fits in 5, not in 4.
	if ((int32)strlen(path.Path()) >= pathLength)
		return B_BUFFER_OVERFLOW;
	strcpy(returnedPath, path.Path());
	return B_OK;
}
