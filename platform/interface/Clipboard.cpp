/*
 * Gives each BClipboard a private working copy of data shared by all clipboards of the same name.
 * The outermost Lock refreshes the copy, edits go to it through Data and Clear, and Commit writes
 * it back to the shared store before Unlock. The store's mutex is held from Lock to Unlock, so
 * others wait meanwhile. The store named "system" also exchanges plain text with the desktop.
 */
#include <Clipboard.h>

#include "host/DisplayServer.h"

#include <map>
#include <mutex>

namespace wf {

// The committed data of one clipboard name.
struct ClipboardStore
{
	// Recursive because Lock may nest, and SystemCount takes it again while the clipboard is
	// locked.
	std::recursive_mutex lock;
	BMessage data;
	uint32 count = 0;
	// The system clipboard's text as last exchanged with the desktop.
	bool desktop = false;
	std::string desktopText;
};

} // namespace wf

namespace {

std::shared_ptr<wf::ClipboardStore> StoreFor(const std::string& name)
{
	static std::mutex sLock;
	static std::map<std::string, std::shared_ptr<wf::ClipboardStore>> sStores;
	std::lock_guard<std::mutex> guard(sLock);
	// A reference into the map, so the assignment below fills the entry itself.
	std::shared_ptr<wf::ClipboardStore>& store = sStores[name];
	if (store == nullptr) {
		store = std::make_shared<wf::ClipboardStore>();
		store->desktop = name == "system";
	}
	return store;
}

BClipboard sSystemClipboard("system");

} // namespace

BClipboard* be_clipboard = &sSystemClipboard;

// StoreFor reads fName, so the class must declare fName before fStore.
BClipboard::BClipboard(const char* name, bool transient)
    : fName(name != NULL ? name : "system"), fStore(StoreFor(fName)), fData(B_MIME_DATA),
      fLockCount(0), fCount(0)
{
}

BClipboard::~BClipboard()
{
	while (fLockCount > 0)
		Unlock();
}

bool BClipboard::Lock()
{
	fStore->lock.lock();
	// Only the outermost Lock loads the shared data; a nested one would otherwise discard
	// uncommitted edits.
	if (fLockCount++ == 0) {
		if (fStore->desktop) {
			// Text copied in another program since we last looked replaces the data.
			std::string text = wf::DisplayServer::Get()->ClipboardText();
			if (text != fStore->desktopText) {
				fStore->desktopText = text;
				fStore->data.MakeEmpty();
				fStore->data.what = B_MIME_DATA;
				if (!text.empty())
					fStore->data.AddData("text/plain", B_MIME_TYPE, text.data(), text.size());
				fStore->count++;
			}
		}
		fData = fStore->data;
		fCount = fStore->count;
	}
	return true;
}

void BClipboard::Unlock()
{
	if (fLockCount <= 0)
		return;
	// Changed while the mutex is still held, as that is what guards the count.
	fLockCount--;
	fStore->lock.unlock();
}

bool BClipboard::IsLocked() const
{
	return fLockCount > 0;
}

status_t BClipboard::Clear()
{
	if (fLockCount <= 0)
		return B_NOT_ALLOWED;
	fData.MakeEmpty();
	fData.what = B_MIME_DATA;
	return B_OK;
}

status_t BClipboard::Commit()
{
	if (fLockCount <= 0)
		return B_NOT_ALLOWED;
	fStore->data = fData;
	fCount = ++fStore->count;
	if (fStore->desktop) {
		// The desktop's clipboard holds text only.
		const void* text = nullptr;
		ssize_t length = 0;
		std::string plain;
		if (fData.FindData("text/plain", B_MIME_TYPE, &text, &length) == B_OK && length > 0)
			plain.assign((const char*)text, length);
		// Remembered so that the next Lock does not take our own text for another program's and
		// throw away the other types. Without plain text, the desktop receives an empty string.
		fStore->desktopText = plain;
		wf::DisplayServer::Get()->SetClipboardText(plain.c_str());
	}
	return B_OK;
}

status_t BClipboard::Revert()
{
	if (fLockCount <= 0)
		return B_NOT_ALLOWED;
	fData = fStore->data;
	return B_OK;
}

uint32 BClipboard::LocalCount() const
{
	return fCount;
}

uint32 BClipboard::SystemCount() const
{
	std::lock_guard<std::recursive_mutex> guard(fStore->lock);
	return fStore->count;
}

BMessage* BClipboard::Data() const
{
	// The pointer leads to the working copy, so changes reach the store only through Commit.
	return fLockCount > 0 ? &fData : NULL;
}
