#include "BlockCache.h"

#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A cached block stays poisoned but for its link, so AddressSanitizer still sees a message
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
// Blocks move between a thread's own lists and the shared ones this many at a time, so a
// sender and a looper that trade messages take the shared lock once per batch, not per block.
constexpr size_t kBatch = 16;

struct FreeBlock
{
	FreeBlock* next;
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
};

struct SharedClass
{
	std::mutex lock;
	FreeList list;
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

// Moves up to `count` blocks from one list to another.
void Move(FreeList& from, FreeList& to, size_t count)
{
	while (count-- > 0 && from.head != nullptr)
		to.Push(from.Pop());
}

// A thread's own lists. Plain data, so that a thread that frees a message late in its exit
// still finds them; `Flusher` hands them back to the shared lists when the thread ends.
struct LocalCache
{
	FreeList lists[kClasses];
	bool registered;
	bool closed;
};

thread_local LocalCache tLocal;

void ReturnAll(FreeList& list, int index)
{
	SharedClass& shared = Shared()[index];
	size_t kept = kKeptBytes / Capacity(index);
	std::lock_guard<std::mutex> guard(shared.lock);
	while (list.head != nullptr) {
		FreeBlock* block = list.Pop();
		if (shared.list.count < kept)
			shared.list.Push(block);
		else
			::operator delete(block);
	}
}

struct Flusher
{
	~Flusher()
	{
		tLocal.closed = true;
		for (int index = 0; index < kClasses; index++)
			ReturnAll(tLocal.lists[index], index);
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
	SharedClass& shared = Shared()[index];
	if (LocalCache* local = Local()) {
		FreeList& list = local->lists[index];
		if (list.head == nullptr) {
			std::lock_guard<std::mutex> guard(shared.lock);
			Move(shared.list, list, kBatch);
		}
		if (list.head != nullptr)
			block = list.Pop();
	} else {
		std::lock_guard<std::mutex> guard(shared.lock);
		if (shared.list.head != nullptr)
			block = shared.list.Pop();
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
		ReturnAll(one, index);
		return;
	}
	FreeList& list = local->lists[index];
	list.Push(link);
	if (list.count < 2 * kBatch)
		return;
	FreeList spill;
	Move(list, spill, kBatch);
	ReturnAll(spill, index);
}

} // namespace BPrivate
