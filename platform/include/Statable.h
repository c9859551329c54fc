// BStatable: what BEntry and BNode can say about the node they refer to.
#ifndef WF_STATABLE_H
#define WF_STATABLE_H

#include <sys/stat.h>
#include <time.h>

#include <SupportDefs.h>

class BStatable
{
public:
	virtual ~BStatable() {}

	virtual status_t GetStat(struct stat* st) const = 0;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	status_t GetSize(off_t* size) const;
	status_t GetPermissions(mode_t* permissions) const;
	status_t SetPermissions(mode_t permissions);
	status_t GetModificationTime(time_t* mtime) const;

private:
	virtual status_t _SetPermissions(mode_t permissions) = 0;
};

#endif
