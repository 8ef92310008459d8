// Morvane.exe's operator new and delete. Each packing node is one new and
// one delete, some two thousand a generation, so the common sizes are served
// from free lists of their own: a block freed goes on its size's list and
// the next new of that size takes it back, a pointer pop and a push, where
// Wine's HeapAlloc walks its free lists on every call. The blocks are carved
// from chunks of a private heap and stay with the program once made, ready
// for the next generation's tree; larger sizes go to the heap itself. The
// program has one thread, so nothing here locks, nor does the heap
// (HEAP_NO_SERIALIZE).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// What HeapAlloc gives on this platform, and so what the program has always
// had: every block, pooled or not, is aligned to it.
constexpr std::size_t kGranule = alignof(std::max_align_t);
// The sizes of a tree's nodes and of the other small objects; above this,
// few allocations and large ones, where the heap's own search costs little.
constexpr std::size_t kLargestPooled = 256;
constexpr std::size_t kSizeClasses = kLargestPooled / kGranule;
// The heap's own block, not a pooled one.
constexpr std::size_t kLargeBlock = kSizeClasses;
constexpr SIZE_T kChunkBytes = 64 * 1024;
// More than a generation's tree and list: a heap that gives the pages of a
// freed block back faults them in again on the next one.
constexpr SIZE_T kCommittedAtStart = 1 << 20;

// Before every block: which list it goes back to, or kLargeBlock. A whole
// granule, so that what follows it stays aligned.
struct alignas(kGranule) BlockHeader {
    std::size_t sizeClass;
};
static_assert(sizeof(BlockHeader) == kGranule);

// What a block on a free list holds in place of its data.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* freeBlocks[kSizeClasses] = {};
    // The part of the newest chunk not yet carved.
    char* carveNext = nullptr;
    char* carveEnd = nullptr;
};

// Constant-initialised: ready for allocations made before any constructor
// runs.
constinit Pool pool;

HANDLE ProgramHeap() {
    // Made on the first allocation that needs it, for the same reason.
    static const HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, kCommittedAtStart, 0);
    return heap;
}

void* HeapBlock(SIZE_T bytes) {
    const HANDLE heap = ProgramHeap();
    return heap ? HeapAlloc(heap, 0, bytes) : nullptr;
}

// A new block of `bytes` (header included) from the newest chunk, or from a
// new chunk when that one has too little left (the rest is not used); null
// when the heap gives no chunk.
char* Carve(std::size_t bytes) {
    if (static_cast<std::size_t>(pool.carveEnd - pool.carveNext) < bytes) {
        char* chunk = static_cast<char*>(HeapBlock(kChunkBytes));
        if (chunk == nullptr) {
            return nullptr;
        }
        pool.carveNext = chunk;
        pool.carveEnd = chunk + kChunkBytes;
    }
    char* block = pool.carveNext;
    pool.carveNext += bytes;
    return block;
}

// Null when there is no room.
void* Allocate(std::size_t size) {
    if (size <= kLargestPooled) {
        const std::size_t sizeClass = size == 0 ? 0 : (size - 1) / kGranule;
        if (FreeBlock* block = pool.freeBlocks[sizeClass]) {
            pool.freeBlocks[sizeClass] = block->next;
            return block;
        }
        char* carved = Carve(sizeof(BlockHeader) + (sizeClass + 1) * kGranule);
        if (carved == nullptr) {
            return nullptr;
        }
        return new (carved) BlockHeader{sizeClass} + 1;
    }
    if (size > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    void* memory = HeapBlock(sizeof(BlockHeader) + size);
    if (memory == nullptr) {
        return nullptr;
    }
    return new (memory) BlockHeader{kLargeBlock} + 1;
}

}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        if (void* memory = Allocate(size)) {
            return memory;
        }
        // The standard's way out of an exhausted heap: the new-handler, if
        // any, may make room; without one it is std::bad_alloc.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void operator delete(void* memory) noexcept {
    if (memory == nullptr) {
        return;
    }
    BlockHeader* header = static_cast<BlockHeader*>(memory) - 1;
    const std::size_t sizeClass = header->sizeClass;
    if (sizeClass == kLargeBlock) {
        HeapFree(ProgramHeap(), 0, header);
        return;
    }
    pool.freeBlocks[sizeClass] = new (memory) FreeBlock{pool.freeBlocks[sizeClass]};
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
