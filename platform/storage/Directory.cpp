/*
 * Opens a directory, lists its entries and creates files and directories relative to it. SetTo
 * sets up the node's descriptor, a separate stream for listing and the absolute path, which is put
 * in front of the names the listing returns. The stream has one position, shared by GetNextEntry,
 * GetNextRef and CountEntries. create_directory stands apart: it needs no object and makes a whole
 * chain of directories.
 */
#include <Directory.h>

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <File.h>
#include <Path.h>

#include "../support/ErrnoStatus.h"
#include "PathUtils.h"

using BPrivate::StatusForErrno;

BDirectory::BDirectory() : fDir(NULL)
{
}

BDirectory::BDirectory(const char* path) : fDir(NULL)
{
	SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref) : fDir(NULL)
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry) : fDir(NULL)
{
	SetTo(entry);
}

BDirectory::~BDirectory()
{
	Unset();
}

status_t BDirectory::SetTo(const char* path)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	std::string tidy = BPrivate::AbsolutePath(path);
	if (tidy.empty())
		return fStatus = B_ERROR;
	// O_DIRECTORY makes the open fail on anything that is not a directory.
	status_t status = _Open(tidy.c_str(), O_RDONLY | O_DIRECTORY, 0);
	if (status != B_OK)
		return status;
	// The listing reads its own descriptor, so the node's stays free for GetStat.
	int listFD = dup(fFD);
	// On success the stream takes over the duplicate, and closedir() will close it; on failure it
	// still has to be closed here.
	DIR* dir = listFD >= 0 ? fdopendir(listFD) : NULL;
	if (dir == NULL) {
		// errno is read before close() and Unset() can change it, and fStatus is assigned after
		// Unset() so that the cause is what remains.
		status = StatusForErrno(errno);
		if (listFD >= 0)
			close(listFD);
		Unset();
		return fStatus = status;
	}
	fDir = dir;
	fPath = tidy;
	return B_OK;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
	if (ref == NULL || ref->path() == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path());
}

status_t BDirectory::SetTo(const BEntry* entry)
{
	BPath path;
	if (entry == NULL || entry->GetPath(&path) != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(path.Path());
}

void BDirectory::Unset()
{
	if (fDir != NULL)
		closedir((DIR*)fDir);
	// Nulled so that a second Unset(), such as the destructor's after an explicit one, does not
	// close the stream again.
	fDir = NULL;
	fPath.clear();
	BNode::Unset();
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (entry == NULL)
		return B_BAD_VALUE;
	while (true) {
		// readdir() returns null both at the end and on an error and sets errno just for the
		// error, so errno must be zero before the call.
		errno = 0;
		struct dirent* item = readdir((DIR*)fDir);
		if (item == NULL)
			return errno != 0 ? StatusForErrno(errno) : B_ENTRY_NOT_FOUND;
		if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
			continue;
		// The stream has already moved past this item, so if SetTo fails the next call goes on
		// with the following one.
		return entry->SetTo((fPath + "/" + item->d_name).c_str(), traverse);
	}
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
	BEntry entry;
	status_t status = GetNextEntry(&entry);
	if (status != B_OK)
		return status;
	return entry.GetRef(ref);
}

status_t BDirectory::Rewind()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	rewinddir((DIR*)fDir);
	return B_OK;
}

// Counts by running through the shared stream, so a listing in progress starts over afterwards.
// "." and ".." are not counted.
int32 BDirectory::CountEntries()
{
	if (Rewind() != B_OK)
		return 0;
	int32 count = 0;
	BEntry entry;
	while (GetNextEntry(&entry) == B_OK)
		count++;
	Rewind();
	return count;
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (entry == NULL)
		return B_BAD_VALUE;
	return entry->SetTo(fPath.c_str());
}

std::string BDirectory::_Resolve(const char* path) const
{
	return BPrivate::AbsolutePath(path, fPath);
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
	if (fStatus != B_OK || path == NULL || path[0] == '\0')
		return false;
	// lstat() does not follow links, so a link counts as a link whatever it points to. What is
	// neither a directory nor a link, such as a socket, counts as a file.
	struct stat st;
	if (lstat(_Resolve(path).c_str(), &st) != 0)
		return false;
	int32 flavor = S_ISDIR(st.st_mode)   ? B_DIRECTORY_NODE
	               : S_ISLNK(st.st_mode) ? B_SYMLINK_NODE
	                                     : B_FILE_NODE;
	// The flags may be combined to accept several kinds at once.
	return (flavor & nodeFlags) != 0;
}

status_t BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	// With a null file the file is still created on disk, through this temporary.
	BFile local;
	BFile* target = file != NULL ? file : &local;
	// Unless failIfExists is set, an existing file is emptied.
	uint32 mode = B_READ_WRITE | B_CREATE_FILE | (failIfExists ? B_FAIL_IF_EXISTS : B_ERASE_FILE);
	return target->SetTo(_Resolve(path).c_str(), mode);
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* dir)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string full = _Resolve(path);
	// Makes the last part of the path only; a missing parent is an error here, unlike in
	// create_directory.
	if (mkdir(full.c_str(), 0755) != 0)
		return StatusForErrno(errno);
	// If opening fails, the new directory remains on disk.
	if (dir != NULL)
		return dir->SetTo(full.c_str());
	return B_OK;
}

status_t create_directory(const char* path, mode_t mode)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string tidy = BPrivate::AbsolutePath(path);
	if (tidy.empty())
		return B_ERROR;
	// Walk down from the root, making what is missing.
	size_t position = 1;
	// The search starts after the root's slash. For "/a/b" the prefixes are "/a" and then "/a/b",
	// where no slash is left and substr takes the whole path.
	while (true) {
		size_t slash = tidy.find('/', position);
		std::string prefix = tidy.substr(0, slash);
		struct stat st;
		// stat() follows links, so a link to a directory can serve as a step. EEXIST from mkdir is
		// let through below because another process may make the directory between the two calls.
		if (stat(prefix.c_str(), &st) == 0) {
			if (!S_ISDIR(st.st_mode))
				return B_NOT_A_DIRECTORY;
		} else if (errno != ENOENT) {
			return StatusForErrno(errno);
		} else if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
			return StatusForErrno(errno);
		}
		if (slash == std::string::npos)
			return B_OK;
		position = slash + 1;
	}
}
