/*
 * Names a place in the file system by its absolute path; the entry itself need not exist, but its
 * parent directory must when it is set. The SetTo overloads come together in the one taking a
 * plain path, which stores the path only after its checks pass, so a failure leaves the path empty
 * and the reason in fStatus. No descriptor is held: the queries ask the system anew and report
 * what is on disk at that moment. get_ref_for_path turns a path into an entry_ref by similar
 * steps.
 */
#include <Entry.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Directory.h>
#include <Path.h>

#include "../support/ErrnoStatus.h"
#include "PathUtils.h"

using BPrivate::StatusForErrno;

BEntry::BEntry() : fStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(dir, path, traverse);
}

BEntry::BEntry(const BEntry& other) : fPath(other.fPath), fStatus(other.fStatus)
{
}

BEntry::~BEntry()
{
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	std::string tidy = BPrivate::AbsolutePath(path);
	if (tidy.empty())
		return fStatus = B_ERROR;
	if (traverse) {
		// Follow links as far as they lead; a dangling link stays as it is.
		char resolved[PATH_MAX];
		// realpath() needs the whole path to exist, so the name of a file yet to be created also
		// stays unchanged.
		if (realpath(tidy.c_str(), resolved) != NULL)
			tidy = resolved;
	}
	// With "/tmp" present, "/tmp/new" is accepted whether or not it exists, while "/tmp/no/new"
	// fails if "/tmp/no" is missing. An empty parent means there is nothing above to check.
	std::string parent = BPrivate::ParentPath(tidy);
	if (!parent.empty()) {
		struct stat st;
		if (stat(parent.c_str(), &st) != 0)
			return fStatus = StatusForErrno(errno);
		if (!S_ISDIR(st.st_mode))
			return fStatus = B_NOT_A_DIRECTORY;
	}
	fPath = tidy;
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == NULL || ref->path() == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path(), traverse);
}

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	// An absolute path makes the directory irrelevant, so dir may even be null here.
	if (path != NULL && path[0] == '/')
		return SetTo(path, traverse);
	BEntry directory;
	if (dir == NULL || path == NULL || dir->GetEntry(&directory) != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	std::string full = directory.fPath + "/" + path;
	return SetTo(full.c_str(), traverse);
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
	// lstat() looks at the link itself, so a dangling link exists.
	struct stat st;
	return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (ref == NULL)
		return B_BAD_VALUE;
	return get_ref_for_path(fPath.c_str(), ref);
}

status_t BEntry::GetPath(BPath* path) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == NULL)
		return B_BAD_VALUE;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetParent(BEntry* entry) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (entry == NULL)
		return B_BAD_VALUE;
	// The parent is worked out as a separate string first, so an entry can be passed to its own
	// GetParent to climb one level.
	std::string parent = BPrivate::ParentPath(fPath);
	if (parent.empty())
		return B_ENTRY_NOT_FOUND;
	return entry->SetTo(parent.c_str());
}

status_t BEntry::GetParent(BDirectory* dir) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (dir == NULL)
		return B_BAD_VALUE;
	std::string parent = BPrivate::ParentPath(fPath);
	if (parent.empty())
		return B_ENTRY_NOT_FOUND;
	return dir->SetTo(parent.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (buffer == NULL)
		return B_BAD_VALUE;
	std::string leaf = BPrivate::LeafOf(fPath);
	// The buffer's size is unknown here, so the caller must provide B_FILE_NAME_LENGTH bytes. The
	// longest leaf accepted is one shorter, leaving room for the terminating zero.
	if (leaf.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	strcpy(buffer, leaf.c_str());
	return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	// A relative name is taken from the entry's own directory, not the working directory: renaming
	// "/a/b" to "c" gives "/a/c".
	std::string target = BPrivate::AbsolutePath(path, BPrivate::ParentPath(fPath));
	if (target.empty())
		return B_BAD_VALUE;
	struct stat st;
	// lstat() makes a dangling link at the target count as an existing file.
	if (!clobber && lstat(target.c_str(), &st) == 0)
		return B_FILE_EXISTS;
	if (rename(fPath.c_str(), target.c_str()) != 0)
		return StatusForErrno(errno);
	// The object follows the file to its new name; after a failed rename it keeps the old one.
	fPath = target;
	return B_OK;
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	// remove() deletes a file, a link itself or an empty directory. The path is kept, so the entry
	// stays set and Exists() can be asked again.
	if (remove(fPath.c_str()) != 0)
		return StatusForErrno(errno);
	return B_OK;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (st == NULL)
		return B_BAD_VALUE;
	// Describes a link, not what it points to.
	return lstat(fPath.c_str(), st) == 0 ? B_OK : StatusForErrno(errno);
}

status_t BEntry::_SetPermissions(mode_t permissions)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	return chmod(fPath.c_str(), permissions) == 0 ? B_OK : StatusForErrno(errno);
}

bool BEntry::operator==(const BEntry& other) const
{
	// Two entries that are not set are equal; a set one and an unset one are not. Set entries
	// compare by path text, so two hard links to one file differ.
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus != B_OK && other.fStatus != B_OK;
	return fPath == other.fPath;
}

BEntry& BEntry::operator=(const BEntry& other)
{
	fPath = other.fPath;
	fStatus = other.fStatus;
	return *this;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == NULL || path[0] == '\0' || ref == NULL)
		return B_BAD_VALUE;
	std::string tidy = BPrivate::AbsolutePath(path);
	if (tidy.empty())
		return B_ERROR;
	std::string parent = BPrivate::ParentPath(tidy);
	struct stat st;
	// st is filled only when there is a parent, which is why the same test guards its use below.
	if (!parent.empty() && stat(parent.c_str(), &st) != 0)
		return StatusForErrno(errno);
	status_t status = ref->set_path(tidy.c_str());
	if (status != B_OK)
		return status;
	if (!parent.empty()) {
		ref->device = st.st_dev;
		ref->directory = st.st_ino;
	}
	return B_OK;
}
