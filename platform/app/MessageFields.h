// Private to the kits: the fields of one BMessage, flat in one block from the BlockCache.
//
// The block holds a record per name, one after the other: a header (type, item count, sizes),
// the name, then the items. Fixed-size items lie side by side; variable-size ones each carry
// their length. Records and items start at multiples of 8 bytes, so FindData hands out
// aligned data. Copying a message copies the block with one memcpy. Nested messages and
// messengers hold shared references and cannot be copied bytewise: they live beside the
// block, in `held`, in the order of their records and items (a messenger's item bytes keep
// its preferred flag).
//
// A Field is a record's byte offset; it stays valid until the fields change. Every change
// may move the block, so the changes are static and update the caller's pointer. The
// message's own rules (types, fixed sizes, indices) are checked by BMessage before it calls.
#ifndef WF_MESSAGE_FIELDS_H
#define WF_MESSAGE_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <Message.h>

namespace BPrivate {

class MessageFields
{
public:
	typedef uint32_t Field;
	static constexpr Field kNone = UINT32_MAX;
	// Longer names are refused.
	static constexpr size_t kMaxNameLength = 65534;

	static MessageFields* Copy(const MessageFields* fields);
	// Copies into `target` when it has room (no allocation), else replaces it.
	static void Assign(MessageFields*& target, const MessageFields* source);
	static void Delete(MessageFields* fields);

	Field Find(const char* name) const;
	// Records in order of creation; kNone past the last.
	Field First() const { return fSize > 0 ? 0 : kNone; }
	Field Next(Field field) const;

	const char* Name(Field field) const;
	type_code Type(Field field) const;
	bool IsFixedSize(Field field) const;
	int32 Count(Field field) const;
	// Item `index` of a field of bytes.
	const void* ItemAt(Field field, int32 index, size_t* size) const;
	// Item `index` of a field of nested messages or messengers.
	BMessage& HeldAt(Field field, int32 index) const;
	// Whether the two fields hold the same item bytes.
	bool SameItems(Field field, const MessageFields& other, Field otherField) const;

	// Appends an empty field; the caller adds its first item right away.
	static Field AddField(MessageFields*& fields, const char* name, type_code type, bool fixedSize);
	// Appends an item of bytes; a held item also gives the message that holds it.
	static void AddItem(MessageFields*& fields, Field field, const void* data, size_t size,
	                    const BMessage* held = nullptr);
	static void ReplaceItem(MessageFields*& fields, Field field, int32 index, const void* data,
	                        size_t size);
	// Removes an item; the field goes with its last one.
	static void RemoveItem(MessageFields*& fields, Field field, int32 index);
	static void RemoveField(MessageFields*& fields, Field field);

	static bool IsHeldType(type_code type)
	{
		return type == B_MESSAGE_TYPE || type == B_MESSENGER_TYPE;
	}

private:
	struct Record;

	MessageFields() = default;
	~MessageFields() = default;

	uint8_t* _Data() const;
	Record* _At(Field field) const;
	// Where item `index` of a variable-size field starts (its length word), from the data.
	size_t _VariableOffset(const Record* record, int32 index) const;
	size_t _HeldIndex(Field field, int32 index) const;
	// Replaces `removed` bytes at `at` (from the start of the field's items) with room for
	// `inserted` bytes, moving what follows.
	static void _Splice(MessageFields*& fields, Field field, size_t at, size_t removed,
	                    size_t inserted);
	static void _Reserve(MessageFields*& fields, size_t extra);

	uint32_t fSize = 0;     // bytes of records
	uint32_t fCapacity = 0; // bytes for records in this block
	std::vector<BMessage>* fHeld = nullptr;
	uint32_t fBlockSize = 0; // what the block cache gave
	uint32_t fReserved = 0;
};

} // namespace BPrivate

#endif
