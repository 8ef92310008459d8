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
// Neither reads a free block's memory, and neither walks the chunks: levels
// of bits over them lead to the first one with a free block. Chunks stay
// with the program once made; larger sizes and larger alignments go to the
// system's heap (a private Win32 heap on Windows, malloc elsewhere).
//
// The programs have one thread each, so nothing here locks, nor does the
// Win32 heap (HEAP_NO_SERIALIZE). Debug builds check it: the first thread
// that allocates owns the heap, and any other that uses it ends the program
// with a message.
#ifdef _WIN32
#include <windows.h>
#elif !defined(NDEBUG)
#include <pthread.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
constexpr std::size_t kFreeWords = kMostBlocks / kWordBits;
constexpr std::size_t kSummaryWords = (kFreeWords + kWordBits - 1) / kWordBits;

constexpr Word Bit(std::size_t at) {
    return Word{1} << (at % kWordBits);
}

struct Chunk {
    // Its place among the size's chunks, counted in the order they were made.
    std::size_t order;
    std::size_t sizeClass;
    // Bit w: word w of `free` is not 0. All 0: the chunk is full.
    Word summary[kSummaryWords];
    // Bit i of the words: block i is free.
    Word free[kFreeWords];
};
// The first block's data, after the chunk's fields and its own header.
constexpr std::size_t kFirstData =
    (sizeof(Chunk) + sizeof(BlockHeader) + kGranule - 1) / kGranule * kGranule;
constexpr std::size_t BlocksPerChunk(std::size_t sizeClass) {
    return (kChunkBytes - kFirstData) / Stride(sizeClass);
}
static_assert(BlocksPerChunk(0) <= kMostBlocks);
static_assert(BlocksPerChunk(kSizeClasses - 1) >= 64);

bool Full(const Chunk& chunk) {
    for (Word word : chunk.summary) {
        if (word != 0) {
            return false;
        }
    }
    return true;
}

// Levels of bits over a size's chunks: at level 0 bit i says that chunk i
// holds a free block, at each level above bit i says that word i of the
// level below is not 0, and the top level is one word. So the first chunk
// with a free block is found, and a chunk's filling or freeing recorded, by
// one word per level: the logarithm to the base 64 (32 on 32-bit) of the
// size's chunks, 3 up to 262,144 chunks (16 GiB of one size), 4 for a
// 32-bit address space. Eight levels hold more chunks than any address
// space.
constexpr std::size_t kMostLevels = 8;

struct SizeClass {
    // One system block: the chunks by order, then the levels' words.
    void* table = nullptr;
    Chunk** chunks = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
    Word* levels[kMostLevels] = {};
    std::size_t depth = 0;
    // The first chunk with a free block, or null when it must be looked up;
    // its order, or 0 when it is null, for a delete to compare with; and a
    // word of its bitmap before which it has no free block, where a new
    // looks first.
    Chunk* first = nullptr;
    std::size_t firstOrder = 0;
    std::size_t word = 0;
};

#ifndef NDEBUG
#ifdef _WIN32
using ThreadId = DWORD;
ThreadId CurrentThread() {
    return GetCurrentThreadId();
}
bool SameThread(ThreadId a, ThreadId b) {
    return a == b;
}
#else
using ThreadId = pthread_t;
ThreadId CurrentThread() {
    return pthread_self();
}
bool SameThread(ThreadId a, ThreadId b) {
    return pthread_equal(a, b) != 0;
}
#endif
#endif

struct Pool {
    SizeClass sizes[kSizeClasses];
#ifndef NDEBUG
    bool owned = false;
    ThreadId owner{};
#endif
};

// Constant-initialised: ready for allocations made before any constructor
// runs.
constinit Pool pool;

// Every new and delete in a debug build: a second thread would corrupt the
// bitmaps unseen, so it ends the program at its first use instead.
void CheckOwner() {
#ifndef NDEBUG
    const ThreadId self = CurrentThread();
    if (!pool.owned) {
        pool.owner = self;
        pool.owned = true;
    } else if (!SameThread(pool.owner, self)) {
        std::fputs("program heap: used by a second thread; it serves the thread that first "
                   "allocated, and only that one\n",
                   stderr);
        std::abort();
    }
#endif
}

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

void MarkHasFree(SizeClass& size, std::size_t order) {
    for (std::size_t level = 0; level < size.depth; ++level, order /= kWordBits) {
        Word& word = size.levels[level][order / kWordBits];
        const bool before = word != 0;
        word |= Bit(order);
        if (before) {
            return;
        }
    }
}

void MarkFull(SizeClass& size, std::size_t order) {
    for (std::size_t level = 0; level < size.depth; ++level, order /= kWordBits) {
        Word& word = size.levels[level][order / kWordBits];
        word &= ~Bit(order);
        if (word != 0) {
            return;
        }
    }
}

// The size's first chunk with a free block; null when every one is full.
Chunk* FirstWithFree(const SizeClass& size) {
    if (size.depth == 0) {
        return nullptr;
    }
    std::size_t at = 0;
    for (std::size_t level = size.depth; level-- > 0;) {
        const Word word = size.levels[level][at];
        if (word == 0) {
            return nullptr;
        }
        at = at * kWordBits + static_cast<std::size_t>(std::countr_zero(word));
    }
    return size.chunks[at];
}

// Room for twice as many chunks, the levels rebuilt from the chunks: once
// per doubling, so a constant share of each chunk's making. False when the
// system gives no room.
bool GrowTable(SizeClass& size) {
    const std::size_t capacity = size.capacity == 0 ? kWordBits : 2 * size.capacity;
    std::size_t levelWords[kMostLevels] = {};
    std::size_t depth = 0;
    std::size_t words = 0;
    for (std::size_t below = capacity; depth == 0 || below > 1; ++depth) {
        if (depth == kMostLevels) {
            return false;
        }
        below = (below + kWordBits - 1) / kWordBits;
        levelWords[depth] = below;
        words += below;
    }
    if (capacity > (SIZE_MAX - words * sizeof(Word)) / sizeof(Chunk*)) {
        return false;
    }
    const std::size_t bytes = capacity * sizeof(Chunk*) + words * sizeof(Word);
    void* table = SystemBlock(bytes);
    if (table == nullptr) {
        return false;
    }
    std::memset(table, 0, bytes);
    SizeClass grown = size;
    grown.table = table;
    grown.chunks = static_cast<Chunk**>(table);
    grown.capacity = capacity;
    grown.depth = depth;
    Word* level = reinterpret_cast<Word*>(grown.chunks + capacity);
    for (std::size_t i = 0; i < depth; ++i) {
        grown.levels[i] = level;
        level += levelWords[i];
    }
    for (std::size_t order = 0; order < size.count; ++order) {
        grown.chunks[order] = size.chunks[order];
        if (!Full(*size.chunks[order])) {
            MarkHasFree(grown, order);
        }
    }
    if (size.table != nullptr) {
        FreeSystemBlock(size.table);
    }
    size = grown;
    return true;
}

// A new chunk after the size's last, every block free; null when the system
// gives none.
Chunk* AddChunk(SizeClass& size, std::size_t sizeClass) {
    if (size.count == size.capacity && !GrowTable(size)) {
        return nullptr;
    }
    void* memory = ChunkMemory();
    if (memory == nullptr) {
        return nullptr;
    }
    Chunk* chunk = new (memory) Chunk{size.count, sizeClass, {}, {}};
    const std::size_t blocks = BlocksPerChunk(sizeClass);
    for (std::size_t word = 0; word < blocks / kWordBits; ++word) {
        chunk->free[word] = ~Word{0};
    }
    if (blocks % kWordBits != 0) {
        chunk->free[blocks / kWordBits] = Bit(blocks) - 1;
    }
    for (std::size_t word = 0; word < (blocks + kWordBits - 1) / kWordBits; ++word) {
        chunk->summary[word / kWordBits] |= Bit(word);
    }
    size.chunks[size.count++] = chunk;
    MarkHasFree(size, chunk->order);
    return chunk;
}

char* BlockData(Chunk* chunk, std::size_t index) {
    return reinterpret_cast<char*>(chunk) + kFirstData + index * Stride(chunk->sizeClass);
}

void* WithHeader(char* data, BlockHeader header) {
    new (data - sizeof(BlockHeader)) BlockHeader{header};
    return data;
}

// The rare steps of a new, out of its way of the common one (here, and not
// inlined: the common one then saves no registers): the first chunk with a
// free block looked up, or made; null when the system gives none.
[[gnu::noinline]] Chunk* FindFirst(SizeClass& size, std::size_t sizeClass) {
    Chunk* chunk = FirstWithFree(size);
    if (chunk == nullptr) {
        chunk = AddChunk(size, sizeClass);
        if (chunk == nullptr) {
            return nullptr;
        }
    }
    size.first = chunk;
    size.firstOrder = chunk->order;
    size.word = 0;
    return chunk;
}

// The first chunk's next word with a free block, from its summary.
[[gnu::noinline]] void FindWord(SizeClass& size) {
    const Chunk& chunk = *size.first;
    std::size_t summary = 0;
    while (chunk.summary[summary] == 0) {
        ++summary;
    }
    size.word =
        summary * kWordBits + static_cast<std::size_t>(std::countr_zero(chunk.summary[summary]));
}

// Block `index`, the last free one of word `word` of `chunk`, given.
[[gnu::noinline]] void* TakeLastOfWord(SizeClass& size, Chunk* chunk, std::size_t word,
                                       std::size_t index) {
    chunk->free[word] = 0;
    chunk->summary[word / kWordBits] &= ~Bit(word);
    if (Full(*chunk)) {
        MarkFull(size, chunk->order);
        size.first = nullptr;
        size.firstOrder = 0;
    }
    return WithHeader(BlockData(chunk, index), static_cast<BlockHeader>(index));
}

// A freed block below the first free one becomes the first.
void MoveFirst(SizeClass& size, Chunk* chunk, std::size_t word) {
    if (chunk->order < size.firstOrder || (chunk == size.first && word < size.word)) {
        size.first = chunk;
        size.firstOrder = chunk->order;
        size.word = word;
    }
}

// Block `index` freed in word `word` of `chunk`, which had no free block.
[[gnu::noinline]] void FreeInEmptyWord(SizeClass& size, Chunk* chunk, std::size_t word,
                                       std::size_t index) {
    const bool wasFull = Full(*chunk);
    chunk->summary[word / kWordBits] |= Bit(word);
    chunk->free[word] = Bit(index);
    if (wasFull) {
        MarkHasFree(size, chunk->order);
    }
    MoveFirst(size, chunk, word);
}

// The size's lowest free block; null when there is no room. Its cost, after
// any free, is bounded: one word per level of the size's chunk bits (when
// the first chunk with a free block has filled up), and at most the chunk's
// summary words (1 on 64-bit, 4 on 32-bit); never a walk over the chunks
// or over a chunk's bitmap. A new chunk adds its making, and the size's
// table of chunks is rebuilt once per doubling.
[[gnu::always_inline]] inline void* AllocatePooled(std::size_t bytes) {
    const std::size_t sizeClass = SizeClassOf(bytes);
    SizeClass& size = pool.sizes[sizeClass];
    Chunk* chunk = size.first;
    if (chunk == nullptr) {
        chunk = FindFirst(size, sizeClass);
        if (chunk == nullptr) {
            return nullptr;
        }
    }
    if (chunk->free[size.word] == 0) {
        FindWord(size);
    }
    const std::size_t word = size.word;
    Word& free = chunk->free[word];
    const std::size_t index = word * kWordBits + static_cast<std::size_t>(std::countr_zero(free));
    if ((free & (free - 1)) == 0) {
        return TakeLastOfWord(size, chunk, word, index);
    }
    free &= free - 1;
    return WithHeader(BlockData(chunk, index), static_cast<BlockHeader>(index));
}

// Null when there is no room.
[[gnu::always_inline]] inline void* Allocate(std::size_t bytes) {
    CheckOwner();
    if (bytes <= kLargestPooled) {
        return AllocatePooled(bytes);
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

[[gnu::always_inline]] inline void Free(void* memory) {
    if (memory == nullptr) {
        return;
    }
    CheckOwner();
    char* const data = static_cast<char*>(memory);
    const BlockHeader index = *reinterpret_cast<BlockHeader*>(data - sizeof(BlockHeader));
    if (index == kLargeBlock) {
        FreeSystemBlock(data - kGranule);
        return;
    }
    Chunk* const chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(data) &
                                                  ~std::uintptr_t{kChunkBytes - 1});
    SizeClass& size = pool.sizes[chunk->sizeClass];
    const std::size_t word = index / kWordBits;
    Word& free = chunk->free[word];
    // Only a word without a free block can be the last of a full chunk.
    if (free == 0) {
        FreeInEmptyWord(size, chunk, word, index);
        return;
    }
    free |= Bit(index);
    MoveFirst(size, chunk, word);
}

// Alignments above the granule, which the programs never ask for: from the
// system's heap, with room to align the data and, just before it, the
// system block's address. Null when there is no room.
void* AllocateAligned(std::size_t bytes, std::size_t alignment) {
    if (alignment <= kGranule) {
        return Allocate(bytes);
    }
    CheckOwner();
    const std::size_t extra = sizeof(void*) + alignment - 1;
    if (alignment > SIZE_MAX - sizeof(void*) || bytes > SIZE_MAX - extra) {
        return nullptr;
    }
    char* const memory = static_cast<char*>(SystemBlock(bytes + extra));
    if (memory == nullptr) {
        return nullptr;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t aligned =
        (start + sizeof(void*) + alignment - 1) & ~std::uintptr_t{alignment - 1};
    char* const data = memory + (aligned - start);
    std::memcpy(data - sizeof(void*), &memory, sizeof(void*));
    return data;
}

void FreeAligned(void* memory, std::size_t alignment) {
    if (alignment <= kGranule || memory == nullptr) {
        Free(memory);
        return;
    }
    CheckOwner();
    void* block;
    std::memcpy(&block, static_cast<char*>(memory) - sizeof(void*), sizeof(void*));
    FreeSystemBlock(block);
}

// The standard's way out of an exhausted heap: the new-handler, if any, may
// make room; without one it is std::bad_alloc.
template <typename Attempt>
void* AllocateOrThrow(Attempt attempt) {
    for (;;) {
        if (void* memory = attempt()) {
            return memory;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow([size] { return Allocate(size); });
}

void operator delete(void* memory) noexcept {
    Free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    Free(memory);
}

// The runtime's own aligned forms would take the size unchecked: GCC 12's
// rounds SIZE_MAX up to 0 and returns a block. Its array and nothrow forms
// come here.
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(
        [size, alignment] { return AllocateAligned(size, static_cast<std::size_t>(alignment)); });
}

void operator delete(void* memory, std::align_val_t alignment) noexcept {
    FreeAligned(memory, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory, std::size_t, std::align_val_t alignment) noexcept {
    FreeAligned(memory, static_cast<std::size_t>(alignment));
}
