// BNode: an open node of the file system (a file descriptor), closed on Unset() or
// destruction. InitCheck() tells whether it is open.
#ifndef WF_NODE_H
#define WF_NODE_H

#include <Statable.h>
#include <StorageDefs.h>

class BEntry;
struct entry_ref;

class BNode : public BStatable
{
public:
	BNode();
	BNode(const char* path);
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	virtual ~BNode();

	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	status_t InitCheck() const { return fStatus; }
	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	virtual void Unset();

	status_t GetStat(struct stat* st) const override;
	status_t Sync();

protected:
	// Opens path with the open(2) flags; the status becomes InitCheck().
	status_t _Open(const char* path, int flags, mode_t mode);

	int fFD;
	status_t fStatus;

private:
	status_t _SetPermissions(mode_t permissions) override;
};

#endif
