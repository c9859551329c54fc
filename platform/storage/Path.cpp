/*
 * Keeps an absolute, tidied path together with a status that tells whether it may be used. Text,
 * directories and entry refs all end in SetTo(path, leaf, normalize), which joins, tidies and
 * optionally resolves links, and stores the text only as its last step. A failure there leaves the
 * text empty and the error in fStatus; Path and Leaf then give null.
 */
#include <Path.h>

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <Directory.h>
#include <Entry.h>

#include "../support/ErrnoStatus.h"
#include "PathUtils.h"

using BPrivate::AbsolutePath;

BPath::BPath() : fStatus(B_NO_INIT)
{
}

BPath::BPath(const BPath& other) : fPath(other.fPath), fStatus(other.fStatus)
{
}

BPath::BPath(const entry_ref* ref) : fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BEntry* entry) : fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : fStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize) : fStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}

BPath::~BPath()
{
}

status_t BPath::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == NULL || ref->path() == NULL)
		return fStatus = B_BAD_VALUE;
	return SetTo(ref->path());
}

status_t BPath::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == NULL)
		return fStatus = B_BAD_VALUE;
	// GetPath fills in this object, and its result replaces whatever status that left.
	return fStatus = entry->GetPath(this);
}

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	if (leaf != NULL && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;
	std::string full = path;
	if (leaf != NULL && leaf[0] != '\0')
		full += std::string("/") + leaf;
	// ".." is removed as text before links are resolved, so /a/link/../b becomes /a/b wherever
	// link points.
	std::string tidy = AbsolutePath(full);
	if (tidy.empty())
		return fStatus = B_ERROR;
	if (tidy.size() >= B_PATH_NAME_LENGTH)
		return fStatus = B_NAME_TOO_LONG;
	if (normalize) {
		// Resolve links in the directory part; the leaf itself may not exist yet.
		std::string parent = BPrivate::ParentPath(tidy);
		// Only "/" has no parent, and it has nothing to resolve.
		if (!parent.empty()) {
			char resolved[PATH_MAX];
			if (realpath(parent.c_str(), resolved) == NULL)
				return fStatus = BPrivate::StatusForErrno(errno);
			std::string leafName = BPrivate::LeafOf(tidy);
			// With /a/link pointing to /b, /a/link/new becomes /b/new. The second realpath then
			// resolves the leaf too if it exists; if it fails, this result stands.
			tidy = AbsolutePath(leafName, resolved);
			char whole[PATH_MAX];
			if (realpath(tidy.c_str(), whole) != NULL)
				tidy = whole;
		}
	}
	fPath = tidy;
	return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
	Unset();
	BEntry entry;
	if (dir == NULL || dir->GetEntry(&entry) != B_OK)
		return fStatus = B_BAD_VALUE;
	BPath base(&entry);
	if (base.InitCheck() != B_OK)
		return fStatus = base.InitCheck();
	return SetTo(base.Path(), leaf, normalize);
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return B_BAD_VALUE;
	if (path == NULL || path[0] == '/')
		return B_BAD_VALUE;
	if (path[0] == '\0')
		return B_OK;
	// SetTo clears fPath before it reads its arguments, so it must be given a copy.
	std::string base = fPath;
	return SetTo(base.c_str(), path, normalize);
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : NULL;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return NULL;
	// A usable path has at least one slash: in /a/b the last is at 2 and the leaf starts at 3,
	// while "/" gives the empty string.
	size_t slash = fPath.rfind('/');
	return fPath.c_str() + slash + 1;
}

status_t BPath::GetParent(BPath* path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	// The parent is a separate string by now, so path may be this same object.
	std::string parent = BPrivate::ParentPath(fPath);
	if (parent.empty())
		return B_ENTRY_NOT_FOUND;
	return path->SetTo(parent.c_str());
}

bool BPath::IsAbsolute() const
{
	return fStatus == B_OK;
}

bool BPath::operator==(const BPath& other) const
{
	// Two unusable paths are equal whatever their errors; a usable and an unusable one are not.
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus != B_OK && other.fStatus != B_OK;
	return fPath == other.fPath;
}

bool BPath::operator==(const char* path) const
{
	if (fStatus != B_OK)
		return path == NULL;
	return path != NULL && fPath == path;
}

BPath& BPath::operator=(const BPath& other)
{
	fPath = other.fPath;
	fStatus = other.fStatus;
	return *this;
}

BPath& BPath::operator=(const char* path)
{
	if (path == NULL)
		Unset();
	else
		SetTo(path);
	return *this;
}
