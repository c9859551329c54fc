// BDirectory: a directory, its entries listed in the file system's order ("." and ".."
// left out), and create_directory, which makes a directory with its missing parents.
#ifndef WF_DIRECTORY_H
#define WF_DIRECTORY_H

#include <string>

#include <Entry.h>
#include <Node.h>

class BFile;

class BDirectory : public BNode
{
public:
	BDirectory();
	BDirectory(const char* path);
	BDirectory(const entry_ref* ref);
	BDirectory(const BEntry* entry);
	virtual ~BDirectory();

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset() override;

	// The next entry; B_ENTRY_NOT_FOUND after the last.
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t GetNextRef(entry_ref* ref);
	status_t Rewind();
	int32 CountEntries();

	// The directory's own entry.
	status_t GetEntry(BEntry* entry) const;
	// Whether path (absolute, or relative to this directory) exists as one of nodeFlags.
	bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;

	status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);
	status_t CreateDirectory(const char* path, BDirectory* dir);

private:
	std::string _Resolve(const char* path) const;

	std::string fPath;
	void* fDir; // DIR*
};

// Creates path and its missing parents with mode; B_OK when it already is a directory,
// B_NOT_A_DIRECTORY when a component is something else.
status_t create_directory(const char* path, mode_t mode);

#endif
