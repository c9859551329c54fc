// BMessage: a command code (`what`) with named, typed fields. Each name holds one or more
// items of one type, reached by index (0 is the first).
//
// Add… appends an item (B_BAD_TYPE when the name already holds another type, B_BAD_VALUE
// for a NULL name). Find… copies an item out: B_NAME_NOT_FOUND when no field has the name,
// B_BAD_TYPE when it holds another type, B_BAD_INDEX past the last item; the output is left
// unchanged on failure. FindString and FindData hand out pointers into the message, valid
// until the message changes or is deleted. Get… returns the item or a default.
//
// A message is a value: copies are deep (fields, nested messages) and independent. A copy
// does not carry a waiting sender: only the message that was sent can be replied to.
// One thread at a time may use a message. The fields lie flat in one block, so a copy is one
// block copy; messages and their blocks come from a cache of the kit's, so posting a small
// message allocates nothing once the program has posted a few.
#ifndef WF_MESSAGE_H
#define WF_MESSAGE_H

#include <memory>

#include <AppDefs.h>
#include <GraphicsDefs.h>
#include <OS.h>
#include <Rect.h>
#include <Size.h>

class BHandler;
class BMessenger;
struct entry_ref;

namespace BPrivate {
class LooperPort;
class ReplyChannel;
struct MessageFields;
} // namespace BPrivate

class BMessage
{
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	virtual ~BMessage();

	static void* operator new(size_t size);
	static void operator delete(void* block, size_t size);

	// Field information.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
	                 int32* countFound = NULL) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	// Names holding items of the type (B_ANY_TYPE: all names).
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	bool HasSameData(const BMessage& other, bool ignoreFieldOrder = true, bool deep = false) const;

	// Replies. The sender waits when it sent with SendMessage(…, BMessage* reply, …).
	bool IsSourceWaiting() const;
	bool IsSourceRemote() const { return false; }
	bool WasDelivered() const { return fWasDelivered; }
	bool IsReply() const { return fIsReply; }
	const BMessage* Previous() const { return fPrevious.get(); }
	BMessenger ReturnAddress() const;
	status_t SendReply(uint32 command, BHandler* replyTo = NULL);
	status_t SendReply(BMessage* reply, BHandler* replyTo = NULL, bigtime_t timeout = -1);
	status_t SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout = -1);
	status_t SendReply(uint32 command, BMessage* replyToReply);
	status_t SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout = -1,
	                   bigtime_t replyTimeout = -1);

	// Removing.
	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);
	status_t MakeEmpty();

	// Adding.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	                 bool isFixedSize = true, int32 count = 1);
	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddColor(const char* name, rgb_color value);
	status_t AddPoint(const char* name, BPoint value);
	status_t AddRect(const char* name, BRect value);
	status_t AddSize(const char* name, BSize value);
	status_t AddString(const char* name, const char* value);
	status_t AddPointer(const char* name, const void* value);
	status_t AddMessenger(const char* name, BMessenger messenger);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);

	// Finding.
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
	                  ssize_t* numBytes) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindColor(const char* name, rgb_color* value) const;
	status_t FindColor(const char* name, int32 index, rgb_color* value) const;
	status_t FindPoint(const char* name, BPoint* value) const;
	status_t FindPoint(const char* name, int32 index, BPoint* value) const;
	status_t FindRect(const char* name, BRect* value) const;
	status_t FindRect(const char* name, int32 index, BRect* value) const;
	status_t FindSize(const char* name, BSize* value) const;
	status_t FindSize(const char* name, int32 index, BSize* value) const;
	status_t FindString(const char* name, const char** value) const;
	status_t FindString(const char* name, int32 index, const char** value) const;
	status_t FindPointer(const char* name, void** value) const;
	status_t FindPointer(const char* name, int32 index, void** value) const;
	status_t FindMessenger(const char* name, BMessenger* value) const;
	status_t FindMessenger(const char* name, int32 index, BMessenger* value) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	// Replacing an existing item; the same errors as Find….
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
	                     ssize_t numBytes);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplaceString(const char* name, const char* value);
	status_t ReplaceString(const char* name, int32 index, const char* value);
	status_t ReplacePointer(const char* name, const void* value);
	status_t ReplacePointer(const char* name, int32 index, const void* value);
	status_t ReplacePoint(const char* name, BPoint value);
	status_t ReplaceRect(const char* name, BRect value);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

	// Whether an item of that type exists at the index.
	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool HasBool(const char* name, int32 index = 0) const;
	bool HasInt8(const char* name, int32 index = 0) const;
	bool HasInt16(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasColor(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasSize(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;
	bool HasMessenger(const char* name, int32 index = 0) const;
	bool HasRef(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;

	// The item, or the default when it is absent or of another type.
	bool GetBool(const char* name, bool defaultValue = false) const;
	bool GetBool(const char* name, int32 index, bool defaultValue) const;
	int32 GetInt32(const char* name, int32 defaultValue) const;
	int32 GetInt32(const char* name, int32 index, int32 defaultValue) const;
	int64 GetInt64(const char* name, int64 defaultValue) const;
	float GetFloat(const char* name, float defaultValue) const;
	double GetDouble(const char* name, double defaultValue) const;
	const char* GetString(const char* name, const char* defaultValue = NULL) const;
	const char* GetString(const char* name, int32 index, const char* defaultValue) const;
	void* GetPointer(const char* name, const void* defaultValue = NULL) const;
	BPoint GetPoint(const char* name, const BPoint& defaultValue) const;
	BRect GetRect(const char* name, const BRect& defaultValue) const;

private:
	friend class BLooper;
	friend class BMessenger;
	friend class BPrivate::LooperPort;
	friend class BPrivate::ReplyChannel;

	status_t _AddItem(const char* name, type_code type, bool isFixedSize, const void* data,
	                  size_t numBytes, const BMessage* held);
	template <typename T> status_t _Add(const char* name, type_code type, const T& value);
	template <typename T>
	status_t _Find(const char* name, type_code type, int32 index, T* value) const;
	template <typename T>
	status_t _Replace(const char* name, type_code type, int32 index, const T& value);
	void _CopyFieldsFrom(const BMessage& other);
	void _ClearDelivery();

	BPrivate::MessageFields* fFields;

	// Delivery state, set by the kit when the message is sent.
	int32 fTargetToken;
	bool fPreferredTarget;
	bool fWasDelivered;
	bool fIsReply;
	int32 fReplyToken;
	std::shared_ptr<BPrivate::LooperPort> fReplyPort;
	std::shared_ptr<BPrivate::ReplyChannel> fReplyChannel;
	std::shared_ptr<BMessage> fPrevious;
	// The next message in a looper's queue while this one waits there.
	BMessage* fQueueNext;
};

#endif
