// entry_ref and BEntry: references to entries of the file system.
//
// Here an entry_ref carries the entry's path (its directory's path and its name), since
// there is no lookup by device and inode. A plain value.
//
// A BEntry names an entry in an existing directory; the entry itself need not exist
// (Exists() tells). InitCheck() is B_ENTRY_NOT_FOUND when the directory is missing.
// With traverse, a symbolic link is replaced by what it points to.
#ifndef WF_ENTRY_H
#define WF_ENTRY_H

#include <sys/types.h>

#include <string>

#include <Statable.h>
#include <SupportDefs.h>

class BDirectory;
class BPath;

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

class BEntry : public BStatable
{
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	BEntry(const BEntry& other);
	virtual ~BEntry();

	status_t InitCheck() const { return fStatus; }
	bool Exists() const;

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	void Unset();

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	status_t GetParent(BEntry* entry) const;
	status_t GetParent(BDirectory* dir) const;
	// Copies the leaf name into buffer (at least B_FILE_NAME_LENGTH bytes).
	status_t GetName(char* buffer) const;

	// Moves the entry; a relative path stays in the same directory.
	status_t Rename(const char* path, bool clobber = false);
	// Removes the entry (a file, a link or an empty directory).
	status_t Remove();

	status_t GetStat(struct stat* st) const override;

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const { return !(*this == other); }
	BEntry& operator=(const BEntry& other);

private:
	status_t _SetPermissions(mode_t permissions) override;

	std::string fPath;
	status_t fStatus;
};

status_t get_ref_for_path(const char* path, entry_ref* ref);

#endif
