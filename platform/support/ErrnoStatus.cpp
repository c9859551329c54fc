/*
 * Translates errno values into the kits' error codes with one switch, so callers such as BNode and
 * BPath can return a failed system call's reason directly.
 */
#include "ErrnoStatus.h"

#include <errno.h>

namespace BPrivate {

status_t StatusForErrno(int error)
{
	switch (error) {
	case 0:
		return B_OK;
	case ENOENT:
		return B_ENTRY_NOT_FOUND;
	case EEXIST:
		return B_FILE_EXISTS;
	// Both refusals share one code, so a caller can't tell them apart afterwards.
	case EACCES:
	case EPERM:
		return B_PERMISSION_DENIED;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case EISDIR:
		return B_IS_A_DIRECTORY;
	case ENAMETOOLONG:
		return B_NAME_TOO_LONG;
	case ENOTEMPTY:
		return B_DIRECTORY_NOT_EMPTY;
	case ENOSPC:
		return B_DEVICE_FULL;
	case EROFS:
		return B_READ_ONLY_DEVICE;
	case ENOMEM:
		return B_NO_MEMORY;
	case EINVAL:
		return B_BAD_VALUE;
	case EMFILE:
	case ENFILE:
		return B_NO_MORE_FDS;
	case ELOOP:
		return B_LINK_LIMIT;
	case EXDEV:
		return B_CROSS_DEVICE_LINK;
	case EBADF:
		return B_FILE_ERROR;
	case EIO:
		return B_IO_ERROR;
	case EBUSY:
		return B_BUSY;
	case EINTR:
		return B_INTERRUPTED;
	case EAGAIN:
		return B_WOULD_BLOCK;
	case EPIPE:
		return B_BUSTED_PIPE;
	case ETIMEDOUT:
		return B_TIMED_OUT;
	// Anything unlisted becomes B_ERROR, so an unknown failure is still reported as a failure.
	default:
		return B_ERROR;
	}
}

} // namespace BPrivate
