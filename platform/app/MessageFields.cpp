/*
 * Stores named, typed lists of items as records packed one after another in a single growable
 * block. Lookups walk the records from the start, stepping by each record's size. Additions make
 * room through _Reserve or _Splice, which may swap the block for a larger one, so a Record pointer
 * taken before such a call has to be fetched again from its Field. Nested messages sit in the
 * fHeld vector in record order, so adding or removing a held item changes both the block and the
 * vector.
 */
#include "MessageFields.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "BlockCache.h"

namespace BPrivate {

namespace {

// Adding 7 and clearing the low three bits rounds up: 13 becomes 16, while 16 stays 16.
constexpr size_t Align8(size_t size)
{
	return (size + 7) & ~size_t(7);
}

// A variable-size item: its length, four unused bytes, the bytes, zeros up to a multiple of 8.
constexpr size_t kLengthWord = 8;

constexpr size_t VariableSpan(size_t size)
{
	return kLengthWord + Align8(size);
}

// Needs VariableSpan(size) bytes of room at `at`. Five bytes of data take 16: the 8-byte length
// word, the data and three zeros. The zeros matter because SameItems compares whole spans with
// memcmp, so stray bytes would make equal items differ.
void WriteVariable(uint8_t* at, const void* data, size_t size)
{
	uint32_t length = (uint32_t)size;
	memcpy(at, &length, sizeof(length));
	memset(at + sizeof(length), 0, kLengthWord - sizeof(length));
	if (size > 0)
		memcpy(at + kLengthWord, data, size);
	memset(at + kLengthWord + size, 0, Align8(size) - size);
}

uint32_t ReadLength(const uint8_t* at)
{
	uint32_t length;
	memcpy(&length, at, sizeof(length));
	return length;
}

} // namespace

// The header takes 24 bytes, and the name follows it directly. With the name "id", three bytes
// with its NUL, the items start at Align8(27) = 32.
struct MessageFields::Record
{
	uint32_t size; // the whole record, a multiple of 8
	type_code type;
	int32_t count;
	uint32_t dataSize; // bytes of the items
	uint32_t itemSize; // every item's size, in a fixed-size field with items
	uint16_t nameSize; // with its NUL
	uint8_t fixedSize;
	uint8_t unused;

	char* Name() { return reinterpret_cast<char*>(this + 1); }
	size_t DataOffset() const { return Align8(sizeof(Record) + nameSize); }
	uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + DataOffset(); }
};

// _Data() is the address just past this object, so the object's own size decides how the first
// record is aligned.
static_assert(sizeof(MessageFields) % 8 == 0, "records start 8-aligned");

uint8_t* MessageFields::_Data() const
{
	return reinterpret_cast<uint8_t*>(const_cast<MessageFields*>(this) + 1);
}

MessageFields::Record* MessageFields::_At(Field field) const
{
	return reinterpret_cast<Record*>(_Data() + field);
}

MessageFields* MessageFields::Copy(const MessageFields* fields)
{
	MessageFields* copy = nullptr;
	Assign(copy, fields);
	return copy;
}

// Leaves `target` null when there is nothing to copy, so an empty source and a null one give the
// same result.
void MessageFields::Assign(MessageFields*& target, const MessageFields* source)
{
	if (source == nullptr || source->fSize == 0) {
		Delete(target);
		target = nullptr;
		return;
	}
	if (target == nullptr || target->fCapacity < source->fSize) {
		Delete(target);
		target = nullptr;
		_Reserve(target, source->fSize);
	}
	// Only the used bytes are copied; the target keeps its own capacity, which may be larger than
	// the source's.
	memcpy(target->_Data(), source->_Data(), source->fSize);
	target->fSize = source->fSize;
	// The pointer to the held messages must not be shared, since each block deletes its own
	// vector. An existing vector is assigned to rather than replaced.
	if (source->fHeld == nullptr) {
		delete target->fHeld;
		target->fHeld = nullptr;
	} else if (target->fHeld == nullptr) {
		target->fHeld = new std::vector<BMessage>(*source->fHeld);
	} else {
		*target->fHeld = *source->fHeld;
	}
}

void MessageFields::Delete(MessageFields* fields)
{
	if (fields == nullptr)
		return;
	delete fields->fHeld;
	// The block size is read before the destructor runs, because the cache needs it to take the
	// block back.
	size_t blockSize = fields->fBlockSize;
	fields->~MessageFields();
	BlockCache::Free(fields, blockSize);
}

// Ensures room for `extra` more bytes of records, creating the block if `fields` is null. A first
// block fits exactly. A later one at least doubles: a full 64-byte block asked for 16 more becomes
// 128, not 80, which keeps repeated additions from copying every time.
void MessageFields::_Reserve(MessageFields*& fields, size_t extra)
{
	size_t used = fields != nullptr ? fields->fSize : 0;
	if (fields != nullptr && used + extra <= fields->fCapacity)
		return;
	size_t blockSize = sizeof(MessageFields) + used + extra;
	if (fields != nullptr)
		blockSize = std::max<size_t>(blockSize, 2 * fields->fBlockSize);
	MessageFields* grown = new (BlockCache::Allocate(blockSize)) MessageFields;
	grown->fBlockSize = (uint32_t)blockSize;
	grown->fCapacity = (uint32_t)(blockSize - sizeof(MessageFields));
	if (fields != nullptr) {
		memcpy(grown->_Data(), fields->_Data(), used);
		grown->fSize = (uint32_t)used;
		// The vector changes owner by pointer. Clearing the old one keeps Delete from destroying
		// the messages that the new block now holds.
		grown->fHeld = fields->fHeld;
		fields->fHeld = nullptr;
		Delete(fields);
	}
	fields = grown;
}

MessageFields::Field MessageFields::Find(const char* name) const
{
	size_t nameSize = strlen(name) + 1;
	for (Field field = First(); field != kNone; field = Next(field)) {
		Record* record = _At(field);
		// Both sizes count the NUL, so comparing them first rules out names that are mere prefixes
		// and keeps memcmp within the stored name.
		if (record->nameSize == nameSize && memcmp(record->Name(), name, nameSize) == 0)
			return field;
	}
	return kNone;
}

MessageFields::Field MessageFields::Next(Field field) const
{
	Field next = field + _At(field)->size;
	return next < fSize ? next : kNone;
}

const char* MessageFields::Name(Field field) const
{
	return _At(field)->Name();
}

type_code MessageFields::Type(Field field) const
{
	return _At(field)->type;
}

bool MessageFields::IsFixedSize(Field field) const
{
	return _At(field)->fixedSize != 0;
}

int32 MessageFields::Count(Field field) const
{
	return _At(field)->count;
}

// Lengths vary, so the walk passes over every earlier item. After items of 3 and 10 bytes, with
// spans of 16 and 24, item 2 starts at 40.
size_t MessageFields::_VariableOffset(const Record* record, int32 index) const
{
	const uint8_t* data = const_cast<Record*>(record)->Data();
	size_t offset = 0;
	for (int32 i = 0; i < index; i++)
		offset += VariableSpan(ReadLength(data + offset));
	return offset;
}

// The index is not checked here. The returned pointer leads into the block and is good only until
// the fields change.
const void* MessageFields::ItemAt(Field field, int32 index, size_t* size) const
{
	Record* record = _At(field);
	if (record->fixedSize) {
		*size = record->itemSize;
		return record->Data() + (size_t)index * record->itemSize;
	}
	uint8_t* item = record->Data() + _VariableOffset(record, index);
	*size = ReadLength(item);
	return item + kLengthWord;
}

// Adds up the counts of the held fields before this one. After a message field with two items and
// a string field, item 1 of a messenger field is at 3. An index equal to the field's count gives
// the place to insert a new last item.
size_t MessageFields::_HeldIndex(Field field, int32 index) const
{
	size_t before = 0;
	for (Field other = First(); other != field; other = Next(other)) {
		if (IsHeldType(_At(other)->type))
			before += _At(other)->count;
	}
	return before + index;
}

BMessage& MessageFields::HeldAt(Field field, int32 index) const
{
	return (*fHeld)[_HeldIndex(field, index)];
}

// Looks at bytes only: neither the names and types nor the messages in fHeld are compared.
bool MessageFields::SameItems(Field field, const MessageFields& other, Field otherField) const
{
	Record* a = _At(field);
	Record* b = other._At(otherField);
	return a->count == b->count && a->dataSize == b->dataSize &&
	       memcmp(a->Data(), b->Data(), a->dataSize) == 0;
}

// `fields` may be null, in which case _Reserve makes the first block. The record goes at the end,
// so its offset is the old fSize.
MessageFields::Field MessageFields::AddField(MessageFields*& fields, const char* name,
                                             type_code type, bool fixedSize)
{
	size_t nameSize = strlen(name) + 1;
	size_t recordSize = Align8(sizeof(Record) + nameSize);
	_Reserve(fields, recordSize);
	Field field = fields->fSize;
	Record* record = fields->_At(field);
	*record = Record{(uint32_t)recordSize, type, 0, 0, 0, (uint16_t)nameSize, fixedSize, 0};
	memcpy(record->Name(), name, nameSize);
	memset(record->Name() + nameSize, 0, recordSize - sizeof(Record) - nameSize);
	fields->fSize += (uint32_t)recordSize;
	return field;
}

void MessageFields::AddItem(MessageFields*& fields, Field field, const void* data, size_t size,
                            const BMessage* held)
{
	// The vector is updated first, while the record's count still excludes the new item and so
	// points just past the field's last one.
	if (held != nullptr) {
		if (fields->fHeld == nullptr)
			fields->fHeld = new std::vector<BMessage>;
		size_t at = fields->_HeldIndex(field, fields->_At(field)->count);
		fields->fHeld->insert(fields->fHeld->begin() + at, *held);
	}
	Record* record = fields->_At(field);
	size_t at = record->dataSize;
	if (record->fixedSize) {
		// The first item fixes the size for the whole field; ItemAt multiplies by it, so later
		// items must have the same size.
		if (record->count == 0)
			record->itemSize = (uint32_t)size;
		// `data` is read only after the splice, which may free the old block, so it has to lie
		// outside the block.
		_Splice(fields, field, at, 0, size);
		record = fields->_At(field);
		if (size > 0)
			memcpy(record->Data() + at, data, size);
	} else {
		_Splice(fields, field, at, 0, VariableSpan(size));
		record = fields->_At(field);
		WriteVariable(record->Data() + at, data, size);
	}
	record->count++;
}

// Changes only the item's bytes; for a held type, the message in fHeld stays as it was.
void MessageFields::ReplaceItem(MessageFields*& fields, Field field, int32 index, const void* data,
                                size_t size)
{
	Record* record = fields->_At(field);
	if (record->fixedSize) {
		// Fixed-size items are overwritten in place, so `size` must equal the field's item size.
		memcpy(record->Data() + (size_t)index * record->itemSize, data, size);
		return;
	}
	size_t at = fields->_VariableOffset(record, index);
	_Splice(fields, field, at, VariableSpan(ReadLength(record->Data() + at)), VariableSpan(size));
	WriteVariable(fields->_At(field)->Data() + at, data, size);
}

void MessageFields::RemoveItem(MessageFields*& fields, Field field, int32 index)
{
	Record* record = fields->_At(field);
	// The last item takes the whole record with it, so removal never leaves a field with a count
	// of zero.
	if (record->count == 1) {
		RemoveField(fields, field);
		return;
	}
	if (IsHeldType(record->type))
		fields->fHeld->erase(fields->fHeld->begin() + fields->_HeldIndex(field, index));
	if (record->fixedSize) {
		_Splice(fields, field, (size_t)index * record->itemSize, record->itemSize, 0);
	} else {
		size_t at = fields->_VariableOffset(record, index);
		_Splice(fields, field, at, VariableSpan(ReadLength(record->Data() + at)), 0);
	}
	fields->_At(field)->count--;
}

// Later records slide down over the gap, so their Field values change. The block keeps its
// capacity, even when no record is left.
void MessageFields::RemoveField(MessageFields*& fields, Field field)
{
	Record* record = fields->_At(field);
	if (IsHeldType(record->type) && record->count > 0) {
		// The vector goes first, because the record's count is needed and the memmove below
		// overwrites the record.
		auto first = fields->fHeld->begin() + fields->_HeldIndex(field, 0);
		fields->fHeld->erase(first, first + record->count);
	}
	uint8_t* start = fields->_Data() + field;
	size_t size = record->size;
	memmove(start, start + size, fields->fSize - field - size);
	fields->fSize -= (uint32_t)size;
}

// Padding can absorb a change. With items starting at 32, one 4-byte item makes a record of
// Align8(36) = 40 bytes; a second still fits in 40, and a third needs 48, moving the later records
// by 8. The new room is left unfilled for the caller, who also adjusts the count.
void MessageFields::_Splice(MessageFields*& fields, Field field, size_t at, size_t removed,
                            size_t inserted)
{
	Record* record = fields->_At(field);
	size_t oldSize = record->size;
	size_t dataSize = record->dataSize - removed + inserted;
	size_t newSize = Align8(record->DataOffset() + dataSize);
	if (newSize > oldSize) {
		_Reserve(fields, newSize - oldSize);
		record = fields->_At(field);
	}
	uint8_t* start = fields->_Data() + field;
	size_t tail = fields->fSize - field - oldSize;
	uint8_t* data = record->Data();
	size_t after = record->dataSize - at - removed;
	// What follows the spliced bytes moves inside the record, and the records after it move
	// by the change of the record's size; the one that makes room goes first.
	if (inserted >= removed) {
		memmove(start + newSize, start + oldSize, tail);
		memmove(data + at + inserted, data + at + removed, after);
	} else {
		// When shrinking, the record's own bytes close up first; moving the later records down
		// before that could overwrite them.
		memmove(data + at + inserted, data + at + removed, after);
		memmove(start + newSize, start + oldSize, tail);
	}
	record->dataSize = (uint32_t)dataSize;
	record->size = (uint32_t)newSize;
	fields->fSize = (uint32_t)(fields->fSize + newSize - oldSize);
}

} // namespace BPrivate
