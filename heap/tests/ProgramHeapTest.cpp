// The programs' operator new and delete (ProgramHeap.cpp, linked into this
// binary as into the programs): blocks aligned, whole and reused by size, a
// freed tree's room given again in order, and an exhausted heap calls the
// new-handler and raises std::bad_alloc, also in the middle of a packing,
// and the packing tree is given back.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

#include "PackNode.h"
#include "Packing.h"
#include "RandomSource.h"

using namespace morvane;

namespace {

int newHandlerCalls = 0;

void GiveUp() {
    ++newHandlerCalls;
    std::set_new_handler(nullptr);
}

TEST(ProgramHeapTest, AFailedAllocationCallsTheNewHandlerThenThrows) {
    // More than any process can hold (0xF0000000 on a 32-bit system);
    // volatile, so that the compiler does not refuse the size.
    volatile std::size_t huge = std::numeric_limits<std::size_t>::max() - 0x0FFFFFFF;
    for (std::size_t alignment : {std::size_t{0}, std::size_t{4096}}) {
        SCOPED_TRACE(alignment);
        newHandlerCalls = 0;
        std::set_new_handler(GiveUp);
        if (alignment == 0) {
            EXPECT_THROW(static_cast<void>(::operator new(huge)), std::bad_alloc);
        } else {
            EXPECT_THROW(static_cast<void>(::operator new(huge, std::align_val_t{alignment})),
                         std::bad_alloc);
        }
        EXPECT_EQ(newHandlerCalls, 1);
        std::set_new_handler(nullptr);
    }
}

// The sizes nearest SIZE_MAX, where the room the heap adds for its header
// or for an alignment wraps past 0 to a small block unless it is checked
// before it is added. Every form refuses them: plain, array, aligned,
// aligned array, and their nothrow forms with null.
TEST(ProgramHeapTest, EverySizeThatCannotBeServedRaisesBadAlloc) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    const std::size_t sizes[] = {kMax, kMax - 1, kMax - alignof(std::max_align_t) + 1,
                                 kMax - 4095, kMax - 0x0FFFFFFF};
    const std::size_t alignments[] = {alignof(std::max_align_t), 2 * alignof(std::max_align_t),
                                      64, 4096, 1 << 20};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        volatile std::size_t bytes = size;
        EXPECT_THROW(static_cast<void>(::operator new(bytes)), std::bad_alloc);
        EXPECT_THROW(static_cast<void>(::operator new[](bytes)), std::bad_alloc);
        EXPECT_EQ(::operator new(bytes, std::nothrow), nullptr);
        for (std::size_t alignment : alignments) {
            SCOPED_TRACE(alignment);
            const std::align_val_t align{alignment};
            EXPECT_THROW(static_cast<void>(::operator new(bytes, align)), std::bad_alloc);
            EXPECT_THROW(static_cast<void>(::operator new[](bytes, align)), std::bad_alloc);
            EXPECT_EQ(::operator new(bytes, align, std::nothrow), nullptr);
        }
    }
}

// Over-aligned blocks, as a type with alignas asks for them: aligned,
// whole, and freed by every aligned form of delete.
TEST(ProgramHeapTest, AlignedBlocksAreAlignedAndWhole) {
    const std::size_t sizes[] = {1, 13, 96, 257, 4096, 100000};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t alignment = 1; alignment <= (1 << 16); alignment *= 2) {
        for (std::size_t size : sizes) {
            auto* block = static_cast<unsigned char*>(
                ::operator new(size, std::align_val_t{alignment}));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u)
                << size << " bytes aligned to " << alignment;
            std::memset(block, static_cast<int>(blocks.size() + 1), size);
            blocks.emplace_back(block, alignment);
        }
    }
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t size = sizes[i % std::size(sizes)];
        for (std::size_t byte = 0; byte < size; ++byte) {
            wrong += blocks[i].first[byte] != static_cast<unsigned char>(i + 1);
        }
    }
    EXPECT_EQ(wrong, 0u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::align_val_t align{blocks[i].second};
        if (i % 2 == 0) {
            ::operator delete(blocks[i].first, align);
        } else {
            ::operator delete(blocks[i].first, sizes[i % std::size(sizes)], align);
        }
    }
    // And through the expressions a program writes.
    struct alignas(256) Wide {
        unsigned char bytes[300];
    };
    auto* wide = new Wide[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 256, 0u);
    delete[] wide;
}

// Every small size next to its neighbours: a size class one granule too
// small lets a block's last bytes overwrite the header of the block after
// it (on a 64-bit build, blocks of 13 to 15 bytes over the 4 bytes before
// the next 16), which no read of the blocks' data shows. A header that is
// still right gives the block back where it was.
TEST(ProgramHeapTest, EverySmallSizeLeavesItsNeighboursHeadersWhole) {
    // Every size the heap pools; larger ones are the system's, which may
    // give a freed block back elsewhere.
    constexpr std::size_t kLargestChecked = 256;
    constexpr int kPerSize = 3;
    std::vector<unsigned char*> blocks;
    for (std::size_t size = 0; size <= kLargestChecked; ++size) {
        for (int copy = 0; copy < kPerSize; ++copy) {
            blocks.push_back(static_cast<unsigned char*>(::operator new(size)));
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::memset(blocks[i], 0xA5, i / kPerSize);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t size = i / kPerSize;
        ::operator delete(blocks[i]);
        void* again = ::operator new(size);
        EXPECT_EQ(again, blocks[i]) << "a block of " << size << " bytes";
        blocks[i] = static_cast<unsigned char*>(again);
    }
    for (unsigned char* block : blocks) {
        ::operator delete(block);
    }
}

// Sizes either side of every boundary the heap may have: the smallest, a
// granule less a header's bytes, the node's, the granules around it, the
// largest small ones and the first large ones.
constexpr std::size_t kSizes[] = {0,   1,   7,   8,   9,   12,  13,  14,  15,   16,    17,
                                  sizeof(PackNode), 255, 256, 257, 264, 511, 512, 513, 4096,
                                  65536, 1 << 20};

TEST(ProgramHeapTest, EveryBlockIsAlignedAndHoldsItsWholeSize) {
    std::vector<unsigned char*> blocks;
    for (std::size_t size : kSizes) {
        // Two of each, so that neighbours carved from one chunk are seen.
        for (int copy = 0; copy < 2; ++copy) {
            auto* block = static_cast<unsigned char*>(::operator new(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u)
                << size;
            blocks.push_back(block);
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::memset(blocks[i], static_cast<int>(i + 1), kSizes[i / 2]);
    }
    // A block shorter than asked for, or two that overlap, shows as bytes
    // of one overwritten by another.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t size = kSizes[i / 2];
        std::size_t wrong = 0;
        for (std::size_t byte = 0; byte < size; ++byte) {
            wrong += blocks[i][byte] != static_cast<unsigned char>(i + 1);
        }
        EXPECT_EQ(wrong, 0u) << "block " << i << " of " << size << " bytes";
    }
    for (unsigned char* block : blocks) {
        ::operator delete(block);
    }
}

std::uintptr_t Address(const void* memory) {
    return reinterpret_cast<std::uintptr_t>(memory);
}

TEST(ProgramHeapTest, AFreedBlockIsTheNextOfItsSizeAndOfNoOther) {
    // Freed in either order, nodes come back lowest first.
    const std::uintptr_t first = Address(::operator new(sizeof(PackNode)));
    const std::uintptr_t second = Address(::operator new(sizeof(PackNode)));
    const std::uintptr_t third = Address(::operator new(sizeof(PackNode)));
    ::operator delete(reinterpret_cast<void*>(second));
    ::operator delete(reinterpret_cast<void*>(first));
    void* again[] = {::operator new(sizeof(PackNode)), ::operator new(sizeof(PackNode))};
    EXPECT_EQ(Address(again[0]), first);
    EXPECT_EQ(Address(again[1]), second);

    // A block of another size, smaller or larger, is not given in its place.
    ::operator delete(reinterpret_cast<void*>(third));
    void* smaller = ::operator new(8);
    void* larger = ::operator new(2 * sizeof(PackNode));
    void* same = ::operator new(sizeof(PackNode));
    EXPECT_NE(Address(smaller), third);
    EXPECT_NE(Address(larger), third);
    EXPECT_EQ(Address(same), third);

    for (void* block : {again[0], again[1], smaller, larger, same}) {
        ::operator delete(block);
    }
}

// Freed blocks are given again lowest first, in the order they were first
// given, whatever order they were freed in and though one of them is still
// held: a list of freed blocks would give the last one freed first.
// Over more chunks than one word of the chunks' bits covers (64 on 64-bit),
// as well as over a few.
class FreedBlocksOrderTest : public testing::TestWithParam<std::size_t> {};

TEST_P(FreedBlocksOrderTest, FreedBlocksAreGivenAgainInTheOrderTheyWereFirstGiven) {
    const std::size_t kBlocks = GetParam();
    constexpr std::size_t kHeld = 700;
    std::vector<void*> first(kBlocks);
    for (void*& block : first) {
        block = ::operator new(sizeof(PackNode));
    }
    // Every third from the start, then the rest from the end.
    for (std::size_t i = 0; i < kBlocks; i += 3) {
        if (i != kHeld) {
            ::operator delete(first[i]);
        }
    }
    for (std::size_t i = kBlocks; i-- > 0;) {
        if (i % 3 != 0 && i != kHeld) {
            ::operator delete(first[i]);
        }
    }
    std::vector<void*> expected = first;
    expected.erase(expected.begin() + kHeld);
    std::vector<void*> again(kBlocks - 1);
    for (void*& block : again) {
        block = ::operator new(sizeof(PackNode));
    }
    EXPECT_EQ(again, expected);
    for (void* block : again) {
        ::operator delete(block);
    }
    ::operator delete(first[kHeld]);
}

// A few chunks of nodes, and some 150, more than one word of their bits.
INSTANTIATE_TEST_SUITE_P(Blocks, FreedBlocksOrderTest, testing::Values(2000, 100000));

// A scripted run of news and deletes over several sizes, the node's among
// them, each size emptied now and then: no block given may overlap one still
// held, which a wrong bit of a chunk's free blocks would show.
TEST(ProgramHeapTest, NoBlockIsGivenWhileItIsHeld) {
    constexpr std::size_t kRunSizes[] = {8, 24, sizeof(PackNode), 200, 600};
    struct Held {
        unsigned char* memory;
        std::size_t size;
        unsigned char mark;
    };
    std::vector<Held> held;
    held.reserve(4096);
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::size_t overwritten = 0;
    for (int step = 0; step < 20000; ++step) {
        const std::uint32_t draw = next();
        // Mostly growth, at times a burst of deletes down to nothing.
        if (held.empty() || draw % 3 != 0 || held.size() > 3000) {
            const std::size_t size = kRunSizes[draw % std::size(kRunSizes)];
            auto* memory = static_cast<unsigned char*>(::operator new(size));
            const auto mark = static_cast<unsigned char>(step);
            std::memset(memory, mark, size);
            held.push_back({memory, size, mark});
        } else {
            const std::size_t count = draw % 7 == 0 ? held.size() : 1 + draw % 4;
            for (std::size_t i = 0; i < count && !held.empty(); ++i) {
                const std::size_t at = next() % held.size();
                const Held block = held[at];
                for (std::size_t byte = 0; byte < block.size; ++byte) {
                    overwritten += block.memory[byte] != block.mark;
                }
                ::operator delete(block.memory);
                held[at] = held.back();
                held.pop_back();
            }
        }
    }
    for (const Held& block : held) {
        for (std::size_t byte = 0; byte < block.size; ++byte) {
            overwritten += block.memory[byte] != block.mark;
        }
        ::operator delete(block.memory);
    }
    EXPECT_EQ(overwritten, 0u);
}

struct Block {
    void* memory;
    std::size_t size;
};

// Larger than any size the heap pools, smaller than its chunks.
constexpr std::size_t kUnpooled = 1024;

#ifdef _WIN32
// A 32-bit process: its address space is small enough to use up.
class AddressSpaceLimit {
public:
    bool Bounded() const { return true; }
};
#else
// Bounds the address space a little above what the process maps now, so
// that taking everything ends soon; lifted again when it goes.
class AddressSpaceLimit {
public:
    AddressSpaceLimit() {
        getrlimit(RLIMIT_AS, &before_);
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlimit bounded{pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256 << 20),
                             before_.rlim_max};
        bounded_ = pages > 0 && setrlimit(RLIMIT_AS, &bounded) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &before_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool Bounded() const { return bounded_; }

private:
    rlimit before_{};
    bool bounded_ = false;
};
#endif

// Takes every block of at least kUnpooled bytes that the address space still
// gives, largest first. Holes too small for the system's heap may still
// hold a chunk.
void TakeEverything(std::vector<Block>& held) {
    for (std::size_t block = std::size_t{1} << 26; block >= kUnpooled; block /= 2) {
        while (held.size() < held.capacity()) {
            void* memory = ::operator new(block, std::nothrow);
            if (memory == nullptr) {
                break;
            }
            held.push_back({memory, block});
        }
    }
}

// How many blocks of `size` the heap gives now; they are given back.
int CountBlocks(std::vector<void*>& scratch, std::size_t size) {
    scratch.clear();
    while (scratch.size() < scratch.capacity()) {
        void* memory = ::operator new(size, std::nothrow);
        if (memory == nullptr) {
            break;
        }
        scratch.push_back(memory);
    }
    const int count = static_cast<int>(scratch.size());
    for (void* memory : scratch) {
        ::operator delete(memory);
    }
    scratch.clear();
    return count;
}

// Generation 1's list, made while the address space is bounded so that
// the heap can be used up.
class ExhaustedProgramHeapTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(limit.Bounded());
        RandomSource::Seed(0);
        FillRandomRects(list);
    }

    const AddressSpaceLimit limit{};
    PackRectList list;
};

TEST_F(ExhaustedProgramHeapTest, PackRectsThrowsAndGivesTheTreeBack) {
    // Everything needed while the heap is exhausted is allocated before:
    // no check runs until it has been given back.
    std::vector<Block> held;
    held.reserve(1 << 16);
    std::vector<void*> nodes;
    nodes.reserve(1 << 16);
    std::vector<void*> scratch;
    scratch.reserve(1 << 16);
    // Some hundreds of the 2,342 nodes that generation 1 takes: the room
    // left once everything else is taken.
    constexpr int kRoom = 500;
    std::vector<void*> room(kRoom);
    for (void*& node : room) {
        node = ::operator new(sizeof(PackNode));
    }

    TakeEverything(held);
    // The nodes' chunks and any room for more of them.
    for (;;) {
        void* node = ::operator new(sizeof(PackNode), std::nothrow);
        if (node == nullptr) {
            break;
        }
        nodes.push_back(node);
    }
    for (void* node : room) {
        ::operator delete(node);
    }
    const int nodesBefore = CountBlocks(scratch, sizeof(PackNode));
    newHandlerCalls = 0;
    std::set_new_handler(GiveUp);
    bool threw = false;
    try {
        PackRects(list, kSquareSide);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    std::set_new_handler(nullptr);
    const int nodesAfter = CountBlocks(scratch, sizeof(PackNode));
    for (void* node : nodes) {
        ::operator delete(node);
    }
    for (const Block& block : held) {
        ::operator delete(block.memory);
    }
    held.clear();

    EXPECT_LT(nodes.size(), nodes.capacity());
    EXPECT_EQ(nodesBefore, kRoom);
    EXPECT_TRUE(threw);
    EXPECT_EQ(newHandlerCalls, 1);
    // Every node made before the failure was freed again.
    EXPECT_EQ(nodesAfter, kRoom);
    // And the heap serves a whole generation once the rest is back.
    PackRectList again;
    RandomSource::Seed(0);
    EXPECT_NO_THROW(GenerateRects(again));
}

TEST_F(ExhaustedProgramHeapTest, AFreedTreeIsRoomEnoughForTheNextOne) {
    PackRectList first = list;
    PackRectList second = list;
    std::vector<Block> held;
    held.reserve(1 << 16);
    PackRects(first, kSquareSide);

    // Only what the pool already holds is left for the same packing again.
    TakeEverything(held);
    bool threw = false;
    try {
        PackRects(second, kSquareSide);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    for (const Block& block : held) {
        ::operator delete(block.memory);
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(second, first);
}

}  // namespace
