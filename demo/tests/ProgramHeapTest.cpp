// The program's operator new and delete (ProgramHeap.cpp, linked into this
// binary as into Morvane.exe): an exhausted heap raises std::bad_alloc, also
// in the middle of a packing, and the packing tree is given back.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "PackNode.h"
#include "Packing.h"
#include "RandomSource.h"

namespace {

int newHandlerCalls = 0;

void GiveUp() {
    ++newHandlerCalls;
    std::set_new_handler(nullptr);
}

TEST(ProgramHeapTest, AFailedAllocationCallsTheNewHandlerThenThrows) {
    newHandlerCalls = 0;
    std::set_new_handler(GiveUp);
    // More than a 32-bit process can ever hold; volatile, so that the
    // compiler does not refuse the size.
    volatile std::size_t huge = 0xF0000000;
    EXPECT_THROW(static_cast<void>(::operator new(huge)), std::bad_alloc);
    EXPECT_EQ(newHandlerCalls, 1);
    std::set_new_handler(nullptr);
}

struct Block {
    void* memory;
    std::size_t size;
};

// Takes every block of at least `size` bytes that the address space still
// gives, largest first.
void TakeEverything(std::vector<Block>& held, std::size_t size) {
    for (std::size_t block = std::size_t{1} << 26; block >= size; block /= 2) {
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

TEST(ProgramHeapTest, PackRectsOnAnExhaustedHeapThrowsAndGivesTheTreeBack) {
    RandomSource::Seed(0);
    PackRectList list;
    FillRandomRects(list);
    // Everything needed while the heap is exhausted is allocated before:
    // no check runs until it has been given back.
    std::vector<Block> held;
    held.reserve(1 << 16);
    std::vector<void*> scratch;
    scratch.reserve(1 << 16);

    TakeEverything(held, 128);
    // Room for a few hundred nodes of the 2,342 that generation 1 takes.
    constexpr std::size_t kRoom = 48 * 1024;
    std::size_t freed = 0;
    while (!held.empty() && freed + held.back().size <= kRoom) {
        // The smallest blocks are the last taken.
        freed += held.back().size;
        ::operator delete(held.back().memory);
        held.pop_back();
    }
    const int nodesBefore = CountBlocks(scratch, sizeof(PackNode));
    bool threw = false;
    try {
        PackRects(list, kSquareSide);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    const int nodesAfter = CountBlocks(scratch, sizeof(PackNode));
    for (const Block& block : held) {
        ::operator delete(block.memory);
    }
    held.clear();

    EXPECT_TRUE(threw);
    EXPECT_GT(nodesBefore, 100);
    // Every node made before the failure was freed again.
    EXPECT_GE(nodesAfter, nodesBefore);
    // And the heap serves a whole generation once the rest is back.
    PackRectList again;
    RandomSource::Seed(0);
    EXPECT_NO_THROW(GenerateRects(again));
}

}  // namespace
