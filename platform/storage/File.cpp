/*
 * Opens a file on the descriptor inherited from BNode and reads, writes, seeks and resizes it
 * through system calls. The SetTo overloads lead to the one taking a path, and the operations
 * refuse to run until it has succeeded. Counts and positions share their return value with error
 * statuses, so callers must check for an error before using the number.
 */
#include <File.h>

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Entry.h>
#include <Path.h>

#include "../support/ErrnoStatus.h"

using BPrivate::StatusForErrno;

BFile::BFile() : fMode(0)
{
}

BFile::BFile(const char* path, uint32 openMode) : fMode(0)
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode) : fMode(0)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : fMode(0)
{
	SetTo(entry, openMode);
}

BFile::~BFile()
{
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	// The open mode is passed to the system as open() flags; unknown bits are refused, and the
	// file open before is closed all the same.
	const uint32 known = O_ACCMODE | O_CREAT | O_TRUNC | O_EXCL | O_APPEND;
	if ((openMode & ~known) != 0) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	// The permissions matter when a file is created, and the process's umask reduces them.
	status_t status = _Open(path, (int)openMode, 0666);
	if (status != B_OK)
		return status;
	struct stat st;
	// The system lets a directory be opened for reading, so the kind is checked on the open
	// descriptor.
	if (fstat(fFD, &st) == 0 && S_ISDIR(st.st_mode)) {
		Unset();
		return fStatus = B_IS_A_DIRECTORY;
	}
	fMode = openMode;
	return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	if (ref == NULL || ref->path() == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	BPath path;
	if (entry == NULL || entry->GetPath(&path) != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(path.Path(), openMode);
}

void BFile::Unset()
{
	BNode::Unset();
	fMode = 0;
}

bool BFile::IsReadable() const
{
	// The access mode is a number, not a set of flags: O_RDONLY is 0 and cannot be tested as a
	// bit. Read-write passes both this test and the one in IsWritable.
	return fStatus == B_OK && (fMode & O_ACCMODE) != O_WRONLY;
}

bool BFile::IsWritable() const
{
	return fStatus == B_OK && (fMode & O_ACCMODE) != O_RDONLY;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	ssize_t result;
	// Repeats only when a signal interrupts the call. A result shorter than size is returned as it
	// is, and 0 means the end of the file.
	do {
		result = read(fFD, buffer, size);
	} while (result < 0 && errno == EINTR);
	return result < 0 ? StatusForErrno(errno) : result;
}

ssize_t BFile::ReadAt(off_t location, void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (location < 0)
		return B_BAD_VALUE;
	ssize_t result;
	do {
		// pread() leaves the file position where it was, so ReadAt can be mixed with Read.
		result = pread(fFD, buffer, size, location);
	} while (result < 0 && errno == EINTR);
	return result < 0 ? StatusForErrno(errno) : result;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	const char* bytes = (const char*)buffer;
	size_t done = 0;
	while (done < size) {
		// write() may take less than asked: if 4 of 10 bytes go out, the next round writes 6 from
		// offset 4.
		ssize_t result = write(fFD, bytes + done, size - done);
		if (result < 0) {
			if (errno == EINTR)
				continue;
			// Report what was written; the error shows on the next call.
			return done > 0 ? (ssize_t)done : StatusForErrno(errno);
		}
		done += result;
	}
	return done;
}

ssize_t BFile::WriteAt(off_t location, const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (location < 0)
		return B_BAD_VALUE;
	const char* bytes = (const char*)buffer;
	size_t done = 0;
	while (done < size) {
		// The location advances with the bytes done, since pwrite() does not move the file
		// position.
		ssize_t result = pwrite(fFD, bytes + done, size - done, location + done);
		if (result < 0) {
			if (errno == EINTR)
				continue;
			// As in Write, a partial count takes precedence over the error.
			return done > 0 ? (ssize_t)done : StatusForErrno(errno);
		}
		done += result;
	}
	return done;
}

off_t BFile::Seek(off_t offset, uint32 seekMode)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	off_t result = lseek(fFD, offset, (int)seekMode);
	return result < 0 ? StatusForErrno(errno) : result;
}

off_t BFile::Position() const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	// Moving by 0 from the current place reports the position without changing it.
	off_t result = lseek(fFD, 0, SEEK_CUR);
	return result < 0 ? StatusForErrno(errno) : result;
}

status_t BFile::SetSize(off_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (size < 0)
		return B_BAD_VALUE;
	// Growing the file fills the new part with zeros; the file position does not move.
	return ftruncate(fFD, size) == 0 ? B_OK : StatusForErrno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	// The class name is needed, as a plain GetSize(size) would call this method again without end.
	return BStatable::GetSize(size);
}
