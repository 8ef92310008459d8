// The programs' operator new and delete: Morvane.exe's, the page's and
// morvane-layout's. Each packing node is one new and one delete, some two
// thousand a generation, so the small sizes are served by the program
// itself, each size from chunks of its own: a new takes the free block of
// its size at the lowest place, chunk by chunk in the order they were made,
// found in the chunks' bitmaps of free blocks, and a delete sets its block's
// bit again. So a tree is made in address order once the last one is freed,
// whatever order it was freed in and whatever other blocks of the size are
// still held: the processor streams that memory in ahead of the writes,
// where a list of freed blocks would be followed block by block through
// memory that has left the cache in the second between two generations.
// Neither reads a free block's memory. Chunks stay with the program once
// made; larger sizes go to the system's heap (a private Win32 heap on
// Windows, malloc elsewhere). The programs have one thread each, so nothing
// here locks, nor does the Win32 heap (HEAP_NO_SERIALIZE).
#ifdef _WIN32
#include <windows.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// What the system's heap gives on these platforms, and so what the programs
// have always had: every block, pooled or not, is aligned to it.
constexpr std::size_t kGranule = alignof(std::max_align_t);
// Just before every block: its place in its chunk, or kLargeBlock.
using BlockHeader = std::uint32_t;
constexpr BlockHeader kLargeBlock = UINT32_MAX;
// The sizes of a tree's nodes and of the other small objects; above this,
// few allocations and large ones, where the heap's own search costs little.
constexpr std::size_t kLargestPooled = 256;
// A size's blocks are whole granules, header included: a 64-bit node of 88
// bytes takes 96, as in the system's heap.
constexpr std::size_t SizeClassOf(std::size_t bytes) {
    return (bytes + sizeof(BlockHeader) - 1) / kGranule;
}
constexpr std::size_t kSizeClasses = SizeClassOf(kLargestPooled) + 1;
constexpr std::size_t Stride(std::size_t sizeClass) {
    return (sizeClass + 1) * kGranule;
}

// Aligned to their size, so that a block's chunk is its address rounded
// down.
constexpr std::size_t kChunkBytes = 64 * 1024;
using Word = std::uintptr_t;
constexpr std::size_t kWordBits = sizeof(Word) * 8;
constexpr std::size_t kMostBlocks = kChunkBytes / kGranule;

struct Chunk {
    // The size's next chunk, made after this one; `order` counts them.
    Chunk* next;
    std::size_t order;
    std::size_t sizeClass;
    // Bit i of the words: block i is free.
    Word free[kMostBlocks / kWordBits];
};
// The first block's data, after the chunk's fields and its own header.
constexpr std::size_t kFirstData =
    (sizeof(Chunk) + sizeof(BlockHeader) + kGranule - 1) / kGranule * kGranule;
constexpr std::size_t BlocksPerChunk(std::size_t sizeClass) {
    return (kChunkBytes - kFirstData) / Stride(sizeClass);
}
static_assert(BlocksPerChunk(0) <= kMostBlocks);
static_assert(BlocksPerChunk(kSizeClasses - 1) >= 64);
// Per size, the words of a chunk's bitmap that hold blocks: a table, so
// that a new divides nothing.
constexpr auto kBitmapWords = [] {
    std::array<std::size_t, kSizeClasses> words{};
    for (std::size_t sizeClass = 0; sizeClass < kSizeClasses; ++sizeClass) {
        words[sizeClass] = (BlocksPerChunk(sizeClass) + kWordBits - 1) / kWordBits;
    }
    return words;
}();

struct SizeClass {
    Chunk* lastChunk = nullptr;
    // No block before this word of this chunk is free.
    Chunk* chunk = nullptr;
    std::size_t word = 0;
};

struct Pool {
    SizeClass sizes[kSizeClasses];
};

// Constant-initialised: ready for allocations made before any constructor
// runs.
constinit Pool pool;

#ifdef _WIN32
// More than a generation's list: a heap that gives the pages of a freed
// block back faults them in again on the next one.
constexpr SIZE_T kCommittedAtStart = 1 << 20;

HANDLE ProgramHeap() {
    // Made on the first allocation that needs it, for the same reason.
    static const HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, kCommittedAtStart, 0);
    return heap;
}

void* SystemBlock(std::size_t bytes) {
    const HANDLE heap = ProgramHeap();
    return heap ? HeapAlloc(heap, 0, bytes) : nullptr;
}

void FreeSystemBlock(void* memory) {
    HeapFree(ProgramHeap(), 0, memory);
}

// The system's allocation granularity is 64 KiB.
void* ChunkMemory() {
    return VirtualAlloc(nullptr, kChunkBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
#else
void* SystemBlock(std::size_t bytes) {
    return std::malloc(bytes);
}

void FreeSystemBlock(void* memory) {
    std::free(memory);
}

void* ChunkMemory() {
    return std::aligned_alloc(kChunkBytes, kChunkBytes);
}
#endif

// A new chunk after the size's last, every block free; null when the system
// gives none.
Chunk* AddChunk(SizeClass& size, std::size_t sizeClass) {
    void* memory = ChunkMemory();
    if (memory == nullptr) {
        return nullptr;
    }
    Chunk* chunk = new (memory) Chunk{
        nullptr, size.lastChunk != nullptr ? size.lastChunk->order + 1 : 0, sizeClass, {}};
    const std::size_t blocks = BlocksPerChunk(sizeClass);
    for (std::size_t word = 0; word < blocks / kWordBits; ++word) {
        chunk->free[word] = ~Word{0};
    }
    if (blocks % kWordBits != 0) {
        chunk->free[blocks / kWordBits] = (Word{1} << (blocks % kWordBits)) - 1;
    }
    if (size.lastChunk != nullptr) {
        size.lastChunk->next = chunk;
    }
    size.lastChunk = chunk;
    return chunk;
}

char* BlockData(Chunk* chunk, std::size_t index) {
    return reinterpret_cast<char*>(chunk) + kFirstData + index * Stride(chunk->sizeClass);
}

void* WithHeader(char* data, BlockHeader header) {
    new (data - sizeof(BlockHeader)) BlockHeader{header};
    return data;
}

// Null when there is no room.
void* Allocate(std::size_t bytes) {
    if (bytes <= kLargestPooled) {
        const std::size_t sizeClass = SizeClassOf(bytes);
        SizeClass& size = pool.sizes[sizeClass];
        if (size.chunk == nullptr) {
            size.chunk = AddChunk(size, sizeClass);
            if (size.chunk == nullptr) {
                return nullptr;
            }
        }
        const std::size_t words = kBitmapWords[sizeClass];
        for (;;) {
            for (; size.word < words; ++size.word) {
                Word& free = size.chunk->free[size.word];
                if (free != 0) {
                    const std::size_t index = size.word * kWordBits + std::countr_zero(free);
                    free &= free - 1;
                    return WithHeader(BlockData(size.chunk, index),
                                      static_cast<BlockHeader>(index));
                }
            }
            Chunk* next = size.chunk->next;
            if (next == nullptr) {
                next = AddChunk(size, sizeClass);
                if (next == nullptr) {
                    return nullptr;
                }
            }
            size.chunk = next;
            size.word = 0;
        }
    }
    // A whole granule before the data, its header at the granule's end.
    if (bytes > SIZE_MAX - kGranule) {
        return nullptr;
    }
    char* memory = static_cast<char*>(SystemBlock(kGranule + bytes));
    if (memory == nullptr) {
        return nullptr;
    }
    return WithHeader(memory + kGranule, kLargeBlock);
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
    char* const data = static_cast<char*>(memory);
    const BlockHeader index = *reinterpret_cast<BlockHeader*>(data - sizeof(BlockHeader));
    if (index == kLargeBlock) {
        FreeSystemBlock(data - kGranule);
        return;
    }
    Chunk* const chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(data) &
                                                  ~std::uintptr_t{kChunkBytes - 1});
    const std::size_t word = index / kWordBits;
    chunk->free[word] |= Word{1} << (index % kWordBits);
    SizeClass& size = pool.sizes[chunk->sizeClass];
    if (chunk->order < size.chunk->order || (chunk == size.chunk && word < size.word)) {
        size.chunk = chunk;
        size.word = word;
    }
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
