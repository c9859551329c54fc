// entry_ref and BEntry: references to entries of the file system.
//
// Here an entry_ref carries the entry's path (its directory's path and its name), since
// there is no lookup by device and inode. A plain value.
#ifndef WF_ENTRY_H
#define WF_ENTRY_H

#include <sys/types.h>

#include <SupportDefs.h>

struct entry_ref
{
	entry_ref();
	entry_ref(dev_t device, ino_t directory, const char* name);
	entry_ref(const entry_ref& other);
	~entry_ref();

	// Sets the leaf name (keeps the directory).
	status_t set_name(const char* name);
	// Sets the whole path; name becomes its last component.
	status_t set_path(const char* path);
	// The absolute path, or NULL for an unset reference.
	const char* path() const { return fPath; }

	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const { return !(*this == other); }
	entry_ref& operator=(const entry_ref& other);

	dev_t device;
	ino_t directory;
	char* name;

private:
	char* fPath;
};

#endif
