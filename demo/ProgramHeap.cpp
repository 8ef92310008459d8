// Morvane.exe's operator new and delete. Each packing node is one new and
// one delete, some two thousand a generation, so the small sizes are served
// by the program itself, each size from chunks of its own taken from a
// private heap: a new carves the next block of its size's chunk or takes
// back the last one freed, a pointer bump or pop, where Wine's HeapAlloc
// walks its free lists on every call. Once no block of a size is in use (a
// generation's tree freed), the size's free blocks are forgotten and its
// chunks carved again from the first: the next tree is made in address order,
// not by following a list through memory that has left the cache in the
// second between two generations. Chunks stay with the program once made;
// larger sizes go to the heap itself. The program has one thread, so
// nothing here locks, nor does the heap (HEAP_NO_SERIALIZE).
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

// Before every block: which size it is, or kLargeBlock. A whole granule, so
// that what follows it stays aligned.
struct alignas(kGranule) BlockHeader {
    std::size_t sizeClass;
};
static_assert(sizeof(BlockHeader) == kGranule);

// What a block on a free list holds in place of its data.
struct FreeBlock {
    FreeBlock* next;
};

// At the start of every chunk: the size's next chunk, made after it.
struct alignas(kGranule) Chunk {
    Chunk* next;
};

struct SizeClass {
    FreeBlock* freeBlocks = nullptr;
    Chunk* firstChunk = nullptr;
    // The chunk being carved, and the part of it not yet carved.
    Chunk* chunk = nullptr;
    char* carveNext = nullptr;
    char* carveEnd = nullptr;
    // Blocks given and not yet freed.
    std::size_t inUse = 0;
};

struct Pool {
    SizeClass sizes[kSizeClasses];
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

void CarveFrom(SizeClass& size, Chunk* chunk) {
    size.chunk = chunk;
    size.carveNext = reinterpret_cast<char*>(chunk + 1);
    size.carveEnd = reinterpret_cast<char*>(chunk) + kChunkBytes;
}

// A new block of `bytes` (header included) from the size's chunk, or from
// its next one when that has too little left (the rest is not used), made
// when there is none; null when the heap gives no chunk.
char* Carve(SizeClass& size, std::size_t bytes) {
    if (static_cast<std::size_t>(size.carveEnd - size.carveNext) < bytes) {
        Chunk* next = size.chunk != nullptr ? size.chunk->next : nullptr;
        if (next == nullptr) {
            void* memory = HeapBlock(kChunkBytes);
            if (memory == nullptr) {
                return nullptr;
            }
            next = new (memory) Chunk{nullptr};
            // Linked after the last, so that carving again from the first
            // passes through every chunk.
            (size.chunk != nullptr ? size.chunk->next : size.firstChunk) = next;
        }
        CarveFrom(size, next);
    }
    char* block = size.carveNext;
    size.carveNext += bytes;
    return block;
}

// Null when there is no room.
void* Allocate(std::size_t bytes) {
    if (bytes <= kLargestPooled) {
        const std::size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / kGranule;
        SizeClass& size = pool.sizes[sizeClass];
        void* memory = size.freeBlocks;
        if (memory != nullptr) {
            size.freeBlocks = size.freeBlocks->next;
        } else {
            char* carved = Carve(size, sizeof(BlockHeader) + (sizeClass + 1) * kGranule);
            if (carved == nullptr) {
                return nullptr;
            }
            memory = new (carved) BlockHeader{sizeClass} + 1;
        }
        ++size.inUse;
        return memory;
    }
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    void* memory = HeapBlock(sizeof(BlockHeader) + bytes);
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
    SizeClass& size = pool.sizes[sizeClass];
    if (--size.inUse == 0) {
        // Every block carved is free again: all the chunks are room.
        size.freeBlocks = nullptr;
        CarveFrom(size, size.firstChunk);
        return;
    }
    size.freeBlocks = new (memory) FreeBlock{size.freeBlocks};
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
