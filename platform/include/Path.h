// BPath: an absolute path name.
//
// SetTo makes a relative path absolute against the current directory and always tidies it
// lexically: repeated and trailing slashes, "." and ".." components go (".." of the root
// is the root). normalize=true additionally resolves symbolic links and requires the
// entry's directory to exist. The file system is otherwise not consulted: a BPath may name
// something that does not exist. InitCheck() is B_NO_INIT for an empty BPath.
#ifndef WF_PATH_H
#define WF_PATH_H

#include <string>

#include <StorageDefs.h>
#include <SupportDefs.h>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath
{
public:
	BPath();
	BPath(const BPath& other);
	BPath(const entry_ref* ref);
	BPath(const BEntry* entry);
	BPath(const char* dir, const char* leaf = NULL, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	virtual ~BPath();

	status_t InitCheck() const { return fStatus; }

	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path, const char* leaf = NULL, bool normalize = false);
	status_t SetTo(const BDirectory* dir, const char* leaf, bool normalize = false);
	void Unset();

	// Appends a relative path (B_BAD_VALUE for an absolute one).
	status_t Append(const char* path, bool normalize = false);

	// NULL when not initialised.
	const char* Path() const;
	// The last component; "" for the root; NULL when not initialised.
	const char* Leaf() const;
	// The containing directory; B_ENTRY_NOT_FOUND for the root.
	status_t GetParent(BPath* path) const;
	bool IsAbsolute() const;

	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const { return !(*this == other); }
	bool operator!=(const char* path) const { return !(*this == path); }
	BPath& operator=(const BPath& other);
	BPath& operator=(const char* path);

private:
	std::string fPath;
	status_t fStatus;
};

#endif
