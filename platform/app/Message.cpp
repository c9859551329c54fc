/*
 * Implements a message as a code plus named, typed lists of items, kept in a MessageFields block
 * that may be NULL when there are none. The typed methods supply a type code and a size, and
 * _AddItem, LookUpItem and ReplaceData make the checks for the raw access beneath them. Messages
 * and messengers are stored as held BMessage objects instead of plain bytes. For replies a message
 * carries either a channel on which its sender waits or a port and token to send to, and SendReply
 * prefers the channel. A message destroyed or overwritten with its channel still unanswered
 * releases the sender with B_NO_REPLY.
 */
#include <Message.h>

#include <string.h>

#include <Application.h>
#include <Entry.h>
#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>

#include "BlockCache.h"
#include "LooperPort.h"
#include "MessageFields.h"

using BPrivate::MessageFields;
typedef MessageFields::Field Field;

namespace {

// Treats a missing block and a NULL name like an unknown name, so callers need only test for
// kNone; any other result also proves that fields is not NULL.
Field FindField(const MessageFields* fields, const char* name)
{
	return fields != NULL && name != NULL ? fields->Find(name) : MessageFields::kNone;
}

// The checks every Find… makes, in the order their errors take precedence: the name, the
// field, its type, the index. Held messages and messengers are items of their own kind;
// `held` says which kind the caller reads.
status_t LookUpItem(const MessageFields* fields, const char* name, type_code type, bool held,
                    int32 index, Field* found)
{
	if (name == NULL)
		return B_BAD_VALUE;
	Field field = FindField(fields, name);
	if (field == MessageFields::kNone)
		return B_NAME_NOT_FOUND;
	type_code fieldType = fields->Type(field);
	if (type != B_ANY_TYPE && fieldType != type)
		return B_BAD_TYPE;
	// Applies to B_ANY_TYPE as well: FindData with the wildcard on a field of messages fails with
	// B_BAD_TYPE, since there are no plain bytes to hand out.
	if (held != MessageFields::IsHeldType(fieldType))
		return B_BAD_TYPE;
	if (index < 0 || index >= fields->Count(field))
		return B_BAD_INDEX;
	*found = field;
	return B_OK;
}

bool ValidName(const char* name)
{
	// The limit is in bytes without the terminator, and a name of exactly kMaxNameLength still
	// passes.
	return name != NULL && strlen(name) <= MessageFields::kMaxNameLength;
}

} // namespace

// Blocks come from the cache, not the global heap, so they have to go back through the operator
// delete below, which also passes the size.
void* BMessage::operator new(size_t size)
{
	return BPrivate::BlockCache::Allocate(size);
}

void BMessage::operator delete(void* block, size_t size)
{
	// The class's size maps to the same cache class whether or not Allocate rounded it.
	BPrivate::BlockCache::Free(block, size);
}

BMessage::BMessage() : BMessage((uint32)0)
{
}

BMessage::BMessage(uint32 what)
    : what(what), fFields(NULL), fTargetToken(0), fPreferredTarget(true), fWasDelivered(false),
      fIsReply(false), fReplyToken(0), fQueueNext(NULL)
{
}

// Takes the fields and the return address but not the reply channel, the target or the queue link.
// A copy therefore cannot answer a waiting sender; only the message that holds the channel can.
BMessage::BMessage(const BMessage& other) : BMessage(other.what)
{
	_CopyFieldsFrom(other);
	fIsReply = other.fIsReply;
	fReplyToken = other.fReplyToken;
	fReplyPort = other.fReplyPort;
	fPrevious = other.fPrevious;
}

BMessage& BMessage::operator=(const BMessage& other)
{
	// Without this test, assigning a message to itself would answer its waiting sender with
	// B_NO_REPLY through _ClearDelivery.
	if (this == &other)
		return *this;
	what = other.what;
	_CopyFieldsFrom(other);
	// The overwritten message may have a sender waiting on it, who must be released now because
	// the new contents bring no channel along. The target and the queue link stay as they were.
	_ClearDelivery();
	fIsReply = other.fIsReply;
	fReplyToken = other.fReplyToken;
	fReplyPort = other.fReplyPort;
	fPrevious = other.fPrevious;
	return *this;
}

BMessage::~BMessage()
{
	_ClearDelivery();
	MessageFields::Delete(fFields);
}

void BMessage::_CopyFieldsFrom(const BMessage& other)
{
	MessageFields::Assign(fFields, other.fFields);
}

void BMessage::_ClearDelivery()
{
	// A sender still waiting learns that no reply will come.
	if (fReplyChannel != nullptr) {
		// The member is emptied before the reply is set, so this message no longer counts as
		// having a waiting source. If a reply was already stored, SetReply ignores this one.
		std::shared_ptr<BPrivate::ReplyChannel> channel = std::move(fReplyChannel);
		fReplyChannel.reset();
		channel->SetReply(BMessage(B_NO_REPLY));
	}
	fWasDelivered = false;
}

// #pragma mark - information

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
                           type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	// Counts only fields of the requested type. With an int32 "a", a string "b" and an int32 "c",
	// index 1 of B_INT32_TYPE is "c".
	int32 seen = 0;
	for (Field field = fFields != NULL ? fFields->First() : MessageFields::kNone;
	     field != MessageFields::kNone; field = fFields->Next(field)) {
		if (typeRequested != B_ANY_TYPE && fFields->Type(field) != typeRequested)
			continue;
		if (seen++ != index)
			continue;
		// The caller gets the pointer the fields return, not a copy to free; the cast only fits
		// the parameter type.
		if (nameFound != NULL)
			*nameFound = const_cast<char*>(fFields->Name(field));
		if (typeFound != NULL)
			*typeFound = fFields->Type(field);
		if (countFound != NULL)
			*countFound = fFields->Count(field);
		return B_OK;
	}
	// Tells no such type from index too high. A message without fields gives B_BAD_TYPE even for
	// B_ANY_TYPE.
	if (seen == 0)
		return B_BAD_TYPE;
	return B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	Field field = FindField(fFields, name);
	if (field == MessageFields::kNone) {
		// A missing field sets the count to 0, so it can be used without looking at the status;
		// typeFound is left untouched.
		if (countFound != NULL)
			*countFound = 0;
		return B_NAME_NOT_FOUND;
	}
	if (typeFound != NULL)
		*typeFound = fFields->Type(field);
	if (countFound != NULL)
		*countFound = fFields->Count(field);
	return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	Field field = FindField(fFields, name);
	if (field == MessageFields::kNone)
		return B_NAME_NOT_FOUND;
	if (typeFound != NULL)
		*typeFound = fFields->Type(field);
	if (fixedSize != NULL)
		*fixedSize = fFields->IsFixedSize(field);
	return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
	if (fFields == NULL)
		return 0;
	int32 count = 0;
	for (Field field = fFields->First(); field != MessageFields::kNone;
	     field = fFields->Next(field)) {
		if (type == B_ANY_TYPE || fFields->Type(field) == type)
			count++;
	}
	return count;
}

bool BMessage::IsEmpty() const
{
	// A block whose last field was removed counts as empty just like no block at all.
	return fFields == NULL || fFields->First() == MessageFields::kNone;
}

static bool SameField(const MessageFields& a, Field fa, const MessageFields& b, Field fb, bool deep)
{
	if (a.Type(fa) != b.Type(fb) || !a.SameItems(fa, b, fb))
		return false;
	// Nested messages are compared only for a deep comparison; otherwise the type and SameItems
	// decide alone.
	if (a.Type(fa) != B_MESSAGE_TYPE || !deep)
		return true;
	for (int32 i = 0; i < a.Count(fa); i++) {
		const BMessage& one = a.HeldAt(fa, i);
		const BMessage& two = b.HeldAt(fb, i);
		// Nested messages are compared without regard to field order, whatever the outer call
		// asked for, and unlike at the top level their what codes must agree.
		if (one.what != two.what || !one.HasSameData(two, true, true))
			return false;
	}
	return true;
}

bool BMessage::HasSameData(const BMessage& other, bool ignoreFieldOrder, bool deep) const
{
	// Equal counts make one pass enough: adding to a known name extends its field, so names do not
	// repeat and no field of the other message can be left over. The what codes are not compared
	// here.
	if (CountNames(B_ANY_TYPE) != other.CountNames(B_ANY_TYPE))
		return false;
	// Both messages are empty at this point, and either block may be NULL, so neither may be
	// dereferenced below.
	if (IsEmpty())
		return true;
	// Moves in step with field and serves only the ordered comparison, where the names at the same
	// position must be equal.
	Field theirs = other.fFields->First();
	for (Field field = fFields->First(); field != MessageFields::kNone;
	     field = fFields->Next(field), theirs = other.fFields->Next(theirs)) {
		const char* name = fFields->Name(field);
		Field match = MessageFields::kNone;
		if (ignoreFieldOrder)
			match = other.fFields->Find(name);
		else if (strcmp(other.fFields->Name(theirs), name) == 0)
			match = theirs;
		if (match == MessageFields::kNone ||
		    !SameField(*fFields, field, *other.fFields, match, deep))
			return false;
	}
	return true;
}

// #pragma mark - replies

bool BMessage::IsSourceWaiting() const
{
	// Turns false once SendReply has used the channel, because that moves it out of the message.
	return fReplyChannel != nullptr && !fReplyChannel->HasReply();
}

BMessenger BMessage::ReturnAddress() const
{
	// Returned as constructed when the message has no reply port; callers recognise that case with
	// IsValid.
	BMessenger messenger;
	if (fReplyPort != nullptr) {
		messenger.fPort = fReplyPort;
		messenger.fHandlerToken = fReplyToken;
		// Replies go to the handler named by the token, not to whichever handler is preferred when
		// they arrive.
		messenger.fPreferred = false;
	}
	return messenger;
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
	BMessenger messenger;
	if (replyTo != NULL)
		messenger.SetTo(replyTo);
	return SendReply(reply, messenger, timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout)
{
	if (reply == NULL)
		return B_BAD_VALUE;
	// Works on a copy, so the caller keeps its message unchanged and still owns it.
	BMessage answer(*reply);
	answer.fIsReply = true;
	BMessage original(*this);
	// Cuts the history at one step. If this message is itself a reply, its own predecessor is not
	// carried along, so a long exchange does not grow with every answer.
	original.fPrevious.reset();
	answer.fPrevious = std::make_shared<BMessage>(std::move(original));

	if (fReplyChannel != nullptr) {
		// Taking the channel out makes it good for one reply: the destructor will not send
		// B_NO_REPLY after it, and a second SendReply takes the route through the return address.
		std::shared_ptr<BPrivate::ReplyChannel> channel = std::move(fReplyChannel);
		fReplyChannel.reset();
		// The waiting sender gets the reply itself; replyTo is where replies to it go.
		if (replyTo.fPort != nullptr) {
			answer.fReplyPort = replyTo.fPort;
			answer.fReplyToken = replyTo.fHandlerToken;
		}
		// Fails when the channel already holds a reply, as SetReply keeps the first. The send
		// timeout plays no part here, since storing the reply does not wait for room in a queue.
		return channel->SetReply(answer) ? B_OK : B_DUPLICATE_REPLY;
	}

	// Without a return address the reply goes to the application, and only when that is not valid
	// either does the call fail.
	BMessenger target = ReturnAddress();
	if (!target.IsValid())
		target = be_app_messenger;
	if (!target.IsValid())
		return B_BAD_REPLY;
	return target.SendMessage(&answer, replyTo, timeout);
}

status_t BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
	BMessage reply(command);
	return SendReply(&reply, replyToReply);
}

status_t BMessage::SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout,
                             bigtime_t replyTimeout)
{
	if (reply == NULL)
		return B_BAD_VALUE;
	// A sender waiting on the channel gets the reply directly, and the call returns without
	// waiting for an answer to it.
	if (fReplyChannel != nullptr)
		return SendReply(reply, BMessenger(), sendTimeout);
	// Unlike the asynchronous form, this one does not fall back to the application: without a
	// return address it fails.
	BMessenger target = ReturnAddress();
	if (!target.IsValid())
		return B_BAD_REPLY;
	BMessage answer(*reply);
	answer.fIsReply = true;
	return target.SendMessage(&answer, replyToReply, sendTimeout, replyTimeout);
}

// #pragma mark - removing

status_t BMessage::RemoveData(const char* name, int32 index)
{
	if (name == NULL)
		return B_BAD_VALUE;
	Field field = FindField(fFields, name);
	if (field == MessageFields::kNone)
		return B_NAME_NOT_FOUND;
	// The index is checked here, so RemoveItem is called only for an item that exists.
	if (index < 0 || index >= fFields->Count(field))
		return B_BAD_INDEX;
	MessageFields::RemoveItem(fFields, field, index);
	return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == NULL)
		return B_BAD_VALUE;
	Field field = FindField(fFields, name);
	if (field == MessageFields::kNone)
		return B_NAME_NOT_FOUND;
	MessageFields::RemoveField(fFields, field);
	return B_OK;
}

status_t BMessage::MakeEmpty()
{
	MessageFields::Delete(fFields);
	// Reset because the destructor deletes the block again and later adds and finds look at it.
	// The what code and the reply path are kept.
	fFields = NULL;
	return B_OK;
}

// #pragma mark - adding

status_t BMessage::_AddItem(const char* name, type_code type, bool isFixedSize, const void* data,
                            size_t numBytes, const BMessage* held)
{
	// All adding ends here, so this is where the name's length is checked, before a field can be
	// created.
	if (!ValidName(name))
		return B_BAD_VALUE;
	Field field = FindField(fFields, name);
	if (field == MessageFields::kNone) {
		// The first item decides the field's type and whether its size is fixed; isFixedSize is
		// not looked at for later items.
		field = MessageFields::AddField(fFields, name, type, isFixedSize);
	} else if (fFields->Type(field) != type) {
		return B_BAD_TYPE;
	} else if (fFields->IsFixedSize(field) && fFields->Count(field) > 0) {
		// Items of a fixed-size field must match the first one: after a 4-byte item, an 8-byte
		// item is refused with B_BAD_VALUE. A field without items sets no size yet.
		size_t itemSize;
		fFields->ItemAt(field, 0, &itemSize);
		if (itemSize != numBytes)
			return B_BAD_VALUE;
	}
	MessageFields::AddItem(fFields, field, data, numBytes, held);
	return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool isFixedSize, int32 count)
{
	// B_ANY_TYPE is the wildcard of the searches and so cannot be a stored type. NULL data is
	// accepted for an item of zero bytes.
	if (name == NULL || type == B_ANY_TYPE || numBytes < 0 || (data == NULL && numBytes > 0))
		return B_BAD_VALUE;
	// Held types need a BMessage object beside the bytes, which only AddMessage and AddMessenger
	// supply.
	if (MessageFields::IsHeldType(type))
		return B_BAD_TYPE;
	return _AddItem(name, type, isFixedSize, data, (size_t)numBytes, NULL);
}

// Stores the value's bytes as they lie in memory. The size comes from the parameter type of the
// calling method, and _Find later insists on the same size.
template <typename T> status_t BMessage::_Add(const char* name, type_code type, const T& value)
{
	return AddData(name, type, &value, sizeof(T), true);
}

status_t BMessage::AddBool(const char* name, bool value)
{
	return _Add(name, B_BOOL_TYPE, value);
}

status_t BMessage::AddInt8(const char* name, int8 value)
{
	return _Add(name, B_INT8_TYPE, value);
}

status_t BMessage::AddUInt8(const char* name, uint8 value)
{
	return _Add(name, B_UINT8_TYPE, value);
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
	return _Add(name, B_INT16_TYPE, value);
}

status_t BMessage::AddUInt16(const char* name, uint16 value)
{
	return _Add(name, B_UINT16_TYPE, value);
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return _Add(name, B_INT32_TYPE, value);
}

status_t BMessage::AddUInt32(const char* name, uint32 value)
{
	return _Add(name, B_UINT32_TYPE, value);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return _Add(name, B_INT64_TYPE, value);
}

status_t BMessage::AddUInt64(const char* name, uint64 value)
{
	return _Add(name, B_UINT64_TYPE, value);
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return _Add(name, B_FLOAT_TYPE, value);
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return _Add(name, B_DOUBLE_TYPE, value);
}

// This and the geometry types are stored as whole structures, so one item holds all members and is
// read back into the same type.
status_t BMessage::AddColor(const char* name, rgb_color value)
{
	return _Add(name, B_RGB_COLOR_TYPE, value);
}

status_t BMessage::AddPoint(const char* name, BPoint value)
{
	return _Add(name, B_POINT_TYPE, value);
}

status_t BMessage::AddRect(const char* name, BRect value)
{
	return _Add(name, B_RECT_TYPE, value);
}

status_t BMessage::AddSize(const char* name, BSize value)
{
	return _Add(name, B_SIZE_TYPE, value);
}

status_t BMessage::AddString(const char* name, const char* value)
{
	if (value == NULL)
		value = "";
	// The terminator is stored too, so "abc" takes 4 bytes and can be read in place. The size is
	// not fixed, so strings of different lengths can share a name.
	return AddData(name, B_STRING_TYPE, value, strlen(value) + 1, false);
}

status_t BMessage::AddPointer(const char* name, const void* value)
{
	// The item is the address itself, not what it points to, so the sender has to keep the object
	// alive until the receiver is done with it.
	return _Add(name, B_POINTER_TYPE, value);
}

status_t BMessage::AddMessenger(const char* name, BMessenger messenger)
{
	// The port and token ride in a holder message, so that copies keep the port referenced;
	// the item's byte says whether the messenger addresses the preferred handler.
	BMessage holder('MSGR');
	// The holder is never sent; its reply members merely serve as storage for the messenger's port
	// and token, which the copy constructor carries along.
	holder.fReplyPort = messenger.fPort;
	holder.fReplyToken = messenger.fHandlerToken;
	char preferred = messenger.fPreferred ? '\1' : '\0';
	return _AddItem(name, B_MESSENGER_TYPE, true, &preferred, 1, &holder);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	// A ref is stored as its path, with an empty string when it has none, and the size varies with
	// the path.
	const char* path = ref->path() != NULL ? ref->path() : "";
	return AddData(name, B_REF_TYPE, path, strlen(path) + 1, false);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (name == NULL || message == NULL)
		return B_BAD_VALUE;
	// The message is copied, so the caller may change or delete its own afterwards. A sender
	// waiting on the original is not affected, as the copy has no channel.
	BMessage held(*message);
	held._ClearDelivery();
	// The item has no bytes of its own; everything is in the held message.
	return _AddItem(name, B_MESSAGE_TYPE, true, NULL, 0, &held);
}

// #pragma mark - finding

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const
{
	Field field;
	status_t status = LookUpItem(fFields, name, type, false, index, &field);
	if (status != B_OK)
		return status;
	size_t size;
	// The pointer is passed on without a copy, so it belongs to this message and the caller must
	// neither free it nor use it after the message is gone.
	const void* item = fFields->ItemAt(field, index, &size);
	if (data != NULL)
		*data = item;
	if (numBytes != NULL)
		*numBytes = (ssize_t)size;
	return B_OK;
}

template <typename T>
status_t BMessage::_Find(const char* name, type_code type, int32 index, T* value) const
{
	const void* data;
	ssize_t size;
	status_t status = FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	// AddData accepts any size under any plain type code, so the size has to be checked before
	// copying: an 8-byte item stored as B_INT32_TYPE gives B_BAD_DATA when read as an int32.
	if (size != (ssize_t)sizeof(T))
		return B_BAD_DATA;
	// Copying bytes makes no demand on the item's alignment. With a NULL value the call only
	// checks that the item could be read.
	if (value != NULL)
		memcpy((void*)value, data, sizeof(T));
	return B_OK;
}

// Defines both Find forms, the short one reading index 0, and a Has. The Has looks at type and
// index but not at the item's size, so it can be true where Find returns B_BAD_DATA.
#define WF_FIND(Name, Type, Code)                                                                  \
	status_t BMessage::Find##Name(const char* name, Type* value) const                             \
	{                                                                                              \
		return _Find(name, Code, 0, value);                                                        \
	}                                                                                              \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                \
	{                                                                                              \
		return _Find(name, Code, index, value);                                                    \
	}                                                                                              \
	bool BMessage::Has##Name(const char* name, int32 index) const                                  \
	{                                                                                              \
		return HasData(name, Code, index);                                                         \
	}

// The C++ type has to be the one the matching Add stores, since _Find compares sizes exactly and
// does not convert.
WF_FIND(Bool, bool, B_BOOL_TYPE)
WF_FIND(Int8, int8, B_INT8_TYPE)
WF_FIND(Int16, int16, B_INT16_TYPE)
WF_FIND(Int32, int32, B_INT32_TYPE)
WF_FIND(Int64, int64, B_INT64_TYPE)
WF_FIND(Float, float, B_FLOAT_TYPE)
WF_FIND(Double, double, B_DOUBLE_TYPE)
WF_FIND(Color, rgb_color, B_RGB_COLOR_TYPE)
WF_FIND(Point, BPoint, B_POINT_TYPE)
WF_FIND(Rect, BRect, B_RECT_TYPE)
WF_FIND(Size, BSize, B_SIZE_TYPE)
WF_FIND(Pointer, void*, B_POINTER_TYPE)
#undef WF_FIND

#define WF_FIND_UNSIGNED(Name, Type, Code)                                                         \
	status_t BMessage::Find##Name(const char* name, Type* value) const                             \
	{                                                                                              \
		return _Find(name, Code, 0, value);                                                        \
	}                                                                                              \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                \
	{                                                                                              \
		return _Find(name, Code, index, value);                                                    \
	}

WF_FIND_UNSIGNED(UInt8, uint8, B_UINT8_TYPE)
WF_FIND_UNSIGNED(UInt16, uint16, B_UINT16_TYPE)
WF_FIND_UNSIGNED(UInt32, uint32, B_UINT32_TYPE)
WF_FIND_UNSIGNED(UInt64, uint64, B_UINT64_TYPE)
#undef WF_FIND_UNSIGNED

status_t BMessage::FindString(const char* name, const char** value) const
{
	return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Points into the message's data rather than at a copy. AddString and ReplaceString store the
	// terminator, which makes the bytes usable as a C string.
	if (value != NULL)
		*value = (const char*)data;
	return B_OK;
}

bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

status_t BMessage::FindMessenger(const char* name, BMessenger* value) const
{
	return FindMessenger(name, 0, value);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* value) const
{
	Field field;
	status_t status = LookUpItem(fFields, name, B_MESSENGER_TYPE, true, index, &field);
	if (status != B_OK)
		return status;
	if (value != NULL) {
		const BMessage& holder = fFields->HeldAt(field, index);
		size_t size;
		// Undoes AddMessenger: port and token come from the holder, the preferred flag from the
		// item's one byte. The messenger then holds its own reference to the port and may outlive
		// this message.
		value->fPort = holder.fReplyPort;
		value->fHandlerToken = holder.fReplyToken;
		value->fPreferred = *(const char*)fFields->ItemAt(field, index, &size) != '\0';
	}
	return B_OK;
}

bool BMessage::HasMessenger(const char* name, int32 index) const
{
	// FindMessenger skips the output for NULL, so this makes the full set of checks without
	// building a messenger.
	return FindMessenger(name, index, NULL) == B_OK;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_REF_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// An error from set_path is passed on, so FindRef can fail on an item for which HasRef is
	// true.
	if (ref != NULL)
		return ref->set_path((const char*)data);
	return B_OK;
}

bool BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	Field field;
	status_t status = LookUpItem(fFields, name, B_MESSAGE_TYPE, true, index, &field);
	if (status != B_OK)
		return status;
	// The assignment copies the held message and also clears the destination's delivery state, so
	// a sender waiting on the message passed in is answered with B_NO_REPLY.
	if (message != NULL)
		*message = fFields->HeldAt(field, index);
	return B_OK;
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
	return FindMessage(name, index, NULL) == B_OK;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	Field field = FindField(fFields, name);
	// Held types are not refused here: for a field of messages HasData with B_MESSAGE_TYPE is
	// true, although FindData fails with B_BAD_TYPE. A NULL name gives false.
	if (field == MessageFields::kNone || (type != B_ANY_TYPE && fFields->Type(field) != type))
		return false;
	return index >= 0 && index < fFields->Count(field);
}

// #pragma mark - replacing

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes)
{
	if (name == NULL || numBytes < 0 || (data == NULL && numBytes > 0))
		return B_BAD_VALUE;
	// Replacing never creates a field or an item; both must exist already.
	Field field = FindField(fFields, name);
	if (field == MessageFields::kNone)
		return B_NAME_NOT_FOUND;
	// The type must match exactly, with no wildcard as in the searches. Held items cannot be
	// replaced by plain bytes; messages have ReplaceMessage for that.
	if (fFields->Type(field) != type || MessageFields::IsHeldType(type))
		return B_BAD_TYPE;
	if (index < 0 || index >= fFields->Count(field))
		return B_BAD_INDEX;
	size_t itemSize;
	fFields->ItemAt(field, index, &itemSize);
	// Only fixed-size fields bind the new item to the old size; in other fields it may be longer
	// or shorter.
	if (fFields->IsFixedSize(field) && itemSize != (size_t)numBytes)
		return B_BAD_VALUE;
	MessageFields::ReplaceItem(fFields, field, index, data, (size_t)numBytes);
	return B_OK;
}

template <typename T>
status_t BMessage::_Replace(const char* name, type_code type, int32 index, const T& value)
{
	return ReplaceData(name, type, index, &value, sizeof(T));
}

// The value's type gives the number of bytes, so a replacement has the size that the matching Add
// stored. The short form replaces item 0.
#define WF_REPLACE(Name, Type, Code)                                                               \
	status_t BMessage::Replace##Name(const char* name, Type value)                                 \
	{                                                                                              \
		return _Replace(name, Code, 0, value);                                                     \
	}                                                                                              \
	status_t BMessage::Replace##Name(const char* name, int32 index, Type value)                    \
	{                                                                                              \
		return _Replace(name, Code, index, value);                                                 \
	}

WF_REPLACE(Bool, bool, B_BOOL_TYPE)
WF_REPLACE(Int32, int32, B_INT32_TYPE)
WF_REPLACE(Int64, int64, B_INT64_TYPE)
WF_REPLACE(Float, float, B_FLOAT_TYPE)
WF_REPLACE(Double, double, B_DOUBLE_TYPE)
WF_REPLACE(Pointer, const void*, B_POINTER_TYPE)
#undef WF_REPLACE

status_t BMessage::ReplaceString(const char* name, const char* value)
{
	return ReplaceString(name, 0, value);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* value)
{
	if (value == NULL)
		value = "";
	// Strings are added without a fixed size, so "hi" with its 3 bytes may take the place of
	// "hello" with 6.
	return ReplaceData(name, B_STRING_TYPE, index, value, strlen(value) + 1);
}

status_t BMessage::ReplacePoint(const char* name, BPoint value)
{
	return _Replace(name, B_POINT_TYPE, 0, value);
}

status_t BMessage::ReplaceRect(const char* name, BRect value)
{
	return _Replace(name, B_RECT_TYPE, 0, value);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (name == NULL || message == NULL)
		return B_BAD_VALUE;
	Field field = FindField(fFields, name);
	if (field == MessageFields::kNone)
		return B_NAME_NOT_FOUND;
	if (fFields->Type(field) != B_MESSAGE_TYPE)
		return B_BAD_TYPE;
	if (index < 0 || index >= fFields->Count(field))
		return B_BAD_INDEX;
	// Assigns into the held object in place. It is a copy, so the caller keeps its message, and a
	// message assigned to itself is left alone by the operator.
	fFields->HeldAt(field, index) = *message;
	return B_OK;
}

// #pragma mark - getters with defaults

bool BMessage::GetBool(const char* name, bool defaultValue) const
{
	return GetBool(name, 0, defaultValue);
}

bool BMessage::GetBool(const char* name, int32 index, bool defaultValue) const
{
	bool value;
	// The value is read only after success, as it is not initialised before. Missing name, wrong
	// type and bad index all lead to the default, so a caller cannot tell them apart.
	return FindBool(name, index, &value) == B_OK ? value : defaultValue;
}

int32 BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	return GetInt32(name, 0, defaultValue);
}

// The number of arguments decides the meaning: GetInt32("n", 5) reads item 0 with 5 as the
// default, while GetInt32("n", 5, 0) reads item 5 with 0 as the default.
int32 BMessage::GetInt32(const char* name, int32 index, int32 defaultValue) const
{
	int32 value;
	return FindInt32(name, index, &value) == B_OK ? value : defaultValue;
}

int64 BMessage::GetInt64(const char* name, int64 defaultValue) const
{
	int64 value;
	// Reads B_INT64_TYPE only; a value stored with AddInt32 is not widened but gives the default.
	return FindInt64(name, &value) == B_OK ? value : defaultValue;
}

float BMessage::GetFloat(const char* name, float defaultValue) const
{
	float value;
	return FindFloat(name, &value) == B_OK ? value : defaultValue;
}

double BMessage::GetDouble(const char* name, double defaultValue) const
{
	double value;
	return FindDouble(name, &value) == B_OK ? value : defaultValue;
}

const char* BMessage::GetString(const char* name, const char* defaultValue) const
{
	return GetString(name, 0, defaultValue);
}

const char* BMessage::GetString(const char* name, int32 index, const char* defaultValue) const
{
	const char* value;
	// Returns either a pointer into this message or the caller's own default, which may be NULL;
	// neither is to be freed as a result of this call.
	return FindString(name, index, &value) == B_OK ? value : defaultValue;
}

void* BMessage::GetPointer(const char* name, const void* defaultValue) const
{
	void* value;
	// The cast lets a const default come back through the non-const return type; the pointer
	// itself is unchanged.
	return FindPointer(name, &value) == B_OK ? value : const_cast<void*>(defaultValue);
}

BPoint BMessage::GetPoint(const char* name, const BPoint& defaultValue) const
{
	BPoint value;
	// The point is returned by value, so unlike a string it stays usable after the message is
	// gone.
	return FindPoint(name, &value) == B_OK ? value : defaultValue;
}

BRect BMessage::GetRect(const char* name, const BRect& defaultValue) const
{
	BRect value;
	return FindRect(name, &value) == B_OK ? value : defaultValue;
}
