// BClipboard: a named clipboard shared by the whole program. Lock it, change Data() (text
// goes in as "text/plain" of type B_MIME_TYPE), Commit; or Lock and read Data(). Every
// BClipboard of one name sees the same committed data; Lock loads it, Revert drops changes
// not yet committed. Any thread may use a clipboard it has locked; the lock is recursive.
// The "system" clipboard (be_clipboard) shares its text with the desktop through the display
// server: a commit hands the "text/plain" data over, and a lock takes in text another
// program copied since. Other names live in this process only.
#ifndef _CLIPBOARD_H
#define _CLIPBOARD_H

#include <AppDefs.h>
#include <Message.h>

#include <memory>
#include <string>

namespace wf {
struct ClipboardStore;
}

class BClipboard
{
public:
	BClipboard(const char* name, bool transient = false);
	virtual ~BClipboard();

	const char* Name() const { return fName.c_str(); }

	bool Lock();
	void Unlock();
	bool IsLocked() const;

	status_t Clear();
	status_t Commit();
	status_t Revert();
	// Counts commits, so a reader can tell that the data changed.
	uint32 LocalCount() const;
	uint32 SystemCount() const;

	// The data while locked; null otherwise.
	BMessage* Data() const;

private:
	BClipboard(const BClipboard&) = delete;
	BClipboard& operator=(const BClipboard&) = delete;

	std::string fName;
	std::shared_ptr<wf::ClipboardStore> fStore;
	mutable BMessage fData;
	int32 fLockCount;
	uint32 fCount;
};

extern BClipboard* be_clipboard;

#endif
