/*
 * Answers questions about a file by calling GetStat afresh each time and picking one field from
 * the result. An error makes the Is calls false; the Get calls return it and leave the caller's
 * variable untouched.
 */
#include <Statable.h>

bool BStatable::IsFile() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BStatable::IsDirectory() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BStatable::IsSymLink() const
{
	struct stat st;
	// True only if GetStat describes the link itself and not its target.
	return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

status_t BStatable::GetSize(off_t* size) const
{
	struct stat st;
	status_t status = GetStat(&st);
	if (status == B_OK && size != NULL)
		*size = st.st_size;
	return status;
}

status_t BStatable::GetPermissions(mode_t* permissions) const
{
	struct stat st;
	status_t status = GetStat(&st);
	// Drops the file type bits: 0100644 becomes 0644.
	if (status == B_OK && permissions != NULL)
		*permissions = st.st_mode & 07777;
	return status;
}

status_t BStatable::SetPermissions(mode_t permissions)
{
	return _SetPermissions(permissions & 07777);
}

status_t BStatable::GetModificationTime(time_t* mtime) const
{
	struct stat st;
	status_t status = GetStat(&st);
	if (status == B_OK && mtime != NULL)
		*mtime = st.st_mtime;
	return status;
}
