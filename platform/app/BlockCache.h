// Private to the kits: where messages take their memory. A posted message is copied on the
// sender's thread and deleted on the looper's, so both the message and its field block would
// cross threads through malloc on every post; here a block that is given back goes onto a
// free list of its size class and the next message takes it again, so once warm a post
// of a small message touches no allocator at all.
//
// Size classes are powers of two from 64 to 4096 bytes; larger requests go to operator new.
// Each thread keeps a few free blocks of its own and trades them with the shared lists in
// batches; the shared lists keep at most 256 KiB of each class. Any thread may allocate and
// free, and a block may be freed on another thread than the one that took it.
#ifndef WF_BLOCK_CACHE_H
#define WF_BLOCK_CACHE_H

#include <cstddef>

namespace BPrivate {

class BlockCache
{
public:
	// A block of at least `size` bytes, 16-byte aligned; `size` becomes what it holds.
	static void* Allocate(size_t& size);
	// Gives back a block from Allocate, with the size asked for or the one Allocate reported.
	static void Free(void* block, size_t size);
};

} // namespace BPrivate

#endif
