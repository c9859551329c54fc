// find_directory: where the system keeps things.
//
// B_USER_DIRECTORY is $HOME; the user's config tree is $HOME/config (settings in
// $HOME/config/settings, cache in $HOME/config/cache, data in $HOME/config/data), as on the
// original system. B_SYSTEM_TEMP_DIRECTORY is $TMPDIR when it is an absolute path, else
// /tmp. Without a usable HOME the user's directories are B_ENTRY_NOT_FOUND. createIt
// creates the directory with its missing parents.
#ifndef WF_FIND_DIRECTORY_H
#define WF_FIND_DIRECTORY_H

#include <sys/types.h>

#include <SupportDefs.h>

class BPath;
class BVolume;

enum directory_which
{
	B_DESKTOP_DIRECTORY = 0,
	B_TRASH_DIRECTORY,

	B_SYSTEM_DIRECTORY = 1000,
	B_SYSTEM_TEMP_DIRECTORY = 1011,

	B_USER_DIRECTORY = 3000,
	B_USER_CONFIG_DIRECTORY,
	B_USER_SETTINGS_DIRECTORY = 3006,
	B_USER_CACHE_DIRECTORY = 3012,
	B_USER_DATA_DIRECTORY = 3016,
};

status_t find_directory(directory_which which, dev_t volume, bool createIt, char* returnedPath,
                        int32 pathLength);
status_t find_directory(directory_which which, BPath* path, bool createIt = false,
                        BVolume* volume = NULL);

#endif
