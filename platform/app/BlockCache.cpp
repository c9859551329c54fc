#include "BlockCache.h"

#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A cached block stays poisoned but for its links, so AddressSanitizer still sees a message
// used after it was deleted, and LeakSanitizer (which skips poisoned words) still finds the
// rest of a free list through the links.
#define WF_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define WF_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define WF_POISON(block, size) ((void)(block), (void)(size))
#define WF_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace BPrivate {

namespace {

constexpr size_t kSmallest = 64;
constexpr int kClasses = 7; // 64 … 4096
constexpr size_t kKeptBytes = 256 * 1024;
// Blocks move between a thread's own list and the shared stack in batches of this many, a
// whole batch at a time: a sender and a looper that trade messages take the shared lock
// once per batch, and do not walk another core's blocks while holding it.
constexpr size_t kBatch = 16;

// A free block's first words. A batch on the shared stack is known by its first block,
// which also holds the batch's length and the batch below it.
struct FreeBlock
{
	FreeBlock* next;
	FreeBlock* nextBatch;
	size_t count;
};

struct FreeList
{
	FreeBlock* head = nullptr;
	size_t count = 0;

	void Push(FreeBlock* block)
	{
		block->next = head;
		head = block;
		count++;
	}

	FreeBlock* Pop()
	{
		FreeBlock* block = head;
		head = block->next;
		count--;
		return block;
	}

	// The first `count` blocks as a list of their own (this list must hold that many).
	FreeList Split(size_t taken)
	{
		FreeList front{head, taken};
		FreeBlock* last = head;
		for (size_t i = 1; i < taken; i++)
			last = last->next;
		head = last->next;
		last->next = nullptr;
		count -= taken;
		return front;
	}
};

struct SharedClass
{
	std::mutex lock;
	FreeBlock* batches = nullptr; // a stack of whole lists
	size_t count = 0;             // blocks on it
};

SharedClass* Shared()
{
	// Never destroyed: messages are still deleted while static objects go at exit.
	static SharedClass* classes = new SharedClass[kClasses];
	return classes;
}

int ClassOf(size_t size)
{
	int index = 0;
	for (size_t capacity = kSmallest; capacity < size; capacity *= 2)
		index++;
	return index;
}

size_t Capacity(int index)
{
	return kSmallest << index;
}

// Puts a list on the shared stack, or gives it back to the system when the stack holds
// enough of its class already.
void GiveBatch(FreeList list, int index)
{
	if (list.head == nullptr)
		return;
	SharedClass& shared = Shared()[index];
	{
		std::lock_guard<std::mutex> guard(shared.lock);
		if ((shared.count + list.count) * Capacity(index) <= kKeptBytes) {
			list.head->nextBatch = shared.batches;
			list.head->count = list.count;
			shared.batches = list.head;
			shared.count += list.count;
			return;
		}
	}
	while (list.head != nullptr)
		::operator delete(list.Pop());
}

// A whole list from the shared stack; empty when it has none.
FreeList TakeBatch(int index)
{
	SharedClass& shared = Shared()[index];
	std::lock_guard<std::mutex> guard(shared.lock);
	FreeBlock* head = shared.batches;
	if (head == nullptr)
		return {};
	shared.batches = head->nextBatch;
	shared.count -= head->count;
	return FreeList{head, head->count};
}

// A thread's own lists. Plain data, so that a thread that frees a message late in its exit
// still finds them; `Flusher` hands them back to the shared stack when the thread ends.
struct LocalCache
{
	FreeList lists[kClasses];
	bool registered;
	bool closed;
};

thread_local LocalCache tLocal;

struct Flusher
{
	~Flusher()
	{
		tLocal.closed = true;
		for (int index = 0; index < kClasses; index++) {
			GiveBatch(tLocal.lists[index], index);
			tLocal.lists[index] = FreeList();
		}
	}
};

thread_local Flusher tFlusher;

// The calling thread's lists, or null once its end has handed them back.
LocalCache* Local()
{
	if (tLocal.closed)
		return nullptr;
	if (!tLocal.registered) {
		tLocal.registered = true;
		(void)&tFlusher; // constructs it, so that its destructor runs at the thread's end
	}
	return &tLocal;
}

} // namespace

void* BlockCache::Allocate(size_t& size)
{
	int index = ClassOf(size);
	if (index >= kClasses)
		return ::operator new(size);
	size = Capacity(index);
	FreeBlock* block = nullptr;
	if (LocalCache* local = Local()) {
		FreeList& list = local->lists[index];
		if (list.head == nullptr)
			list = TakeBatch(index);
		if (list.head != nullptr)
			block = list.Pop();
	} else {
		FreeList one = TakeBatch(index);
		if (one.head != nullptr) {
			block = one.Pop();
			GiveBatch(one, index);
		}
	}
	if (block == nullptr)
		return ::operator new(size);
	WF_UNPOISON(block, size);
	return block;
}

void BlockCache::Free(void* block, size_t size)
{
	if (block == nullptr)
		return;
	int index = ClassOf(size);
	if (index >= kClasses) {
		::operator delete(block);
		return;
	}
	FreeBlock* link = static_cast<FreeBlock*>(block);
	WF_POISON(link + 1, Capacity(index) - sizeof(FreeBlock));
	LocalCache* local = Local();
	if (local == nullptr) {
		FreeList one;
		one.Push(link);
		GiveBatch(one, index);
		return;
	}
	FreeList& list = local->lists[index];
	list.Push(link);
	if (list.count >= 2 * kBatch)
		GiveBatch(list.Split(kBatch), index);
}

} // namespace BPrivate
