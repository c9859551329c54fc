/*
 * Holds one open file descriptor and runs stat, sync and permission changes on it. Each SetTo ends
 * in _Open or in a stored error, and a new target first closes the old one. fStatus becomes B_OK
 * only once fFD holds an open descriptor, so the other calls check it first.
 */
#include <Node.h>

#include <errno.h>
#include <unistd.h>

#include <Entry.h>
#include <Path.h>

#include "../support/ErrnoStatus.h"

using BPrivate::StatusForErrno;

// The other constructors delegate here because SetTo reaches Unset, which reads fFD and would
// otherwise close a garbage number.
BNode::BNode() : fFD(-1), fStatus(B_NO_INIT)
{
}

BNode::BNode(const char* path) : BNode()
{
	SetTo(path);
}

BNode::BNode(const entry_ref* ref) : BNode()
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry) : BNode()
{
	SetTo(entry);
}

BNode::~BNode()
{
	if (fFD >= 0)
		close(fFD);
}

status_t BNode::SetTo(const char* path)
{
	return _Open(path, O_RDONLY, 0);
}

status_t BNode::SetTo(const entry_ref* ref)
{
	if (ref == NULL || ref->path() == NULL) {
		// Unset stores B_NO_INIT, so the real error has to be set after it.
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path());
}

status_t BNode::SetTo(const BEntry* entry)
{
	BPath path;
	if (entry == NULL || entry->GetPath(&path) != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(path.Path());
}

void BNode::Unset()
{
	if (fFD >= 0)
		close(fFD);
	fFD = -1;
	fStatus = B_NO_INIT;
}

status_t BNode::_Open(const char* path, int flags, mode_t mode)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	int fd;
	do {
		// A signal can interrupt open, so it is retried; O_CLOEXEC keeps the descriptor out of
		// programs started by exec.
		fd = open(path, flags | O_CLOEXEC, mode);
	} while (fd < 0 && errno == EINTR);
	if (fd < 0)
		return fStatus = StatusForErrno(errno);
	fFD = fd;
	return fStatus = B_OK;
}

status_t BNode::GetStat(struct stat* st) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (st == NULL)
		return B_BAD_VALUE;
	return fstat(fFD, st) == 0 ? B_OK : StatusForErrno(errno);
}

status_t BNode::Sync()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	return fsync(fFD) == 0 ? B_OK : StatusForErrno(errno);
}

status_t BNode::_SetPermissions(mode_t permissions)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	return fchmod(fFD, permissions) == 0 ? B_OK : StatusForErrno(errno);
}
