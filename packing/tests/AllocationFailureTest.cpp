// Its own binary: it replaces the global operator new and delete to make
// the K-th node allocation fail and to see every node being freed.
#include "Packing.h"

#include <gtest/gtest.h>

#include "PackingOracle.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Plain arrays: recording must not allocate.
constexpr int kMaxEvents = 1 << 14;
bool tracking = false;
long allocationsLeft = 0;
void* allocated[kMaxEvents];
int allocatedCount = 0;
void* freed[kMaxEvents];
int freedCount = 0;

// Tracks the allocations of one scope, failing after `allowed` of them.
class AllocationTracker {
public:
    explicit AllocationTracker(long allowed) {
        allocatedCount = 0;
        freedCount = 0;
        allocationsLeft = allowed;
        tracking = true;
    }
    ~AllocationTracker() { tracking = false; }
};

}  // namespace

// The replacements below pair malloc with free through new and delete, which
// the compiler cannot see across the two.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (tracking) {
        if (allocationsLeft == 0) {
            throw std::bad_alloc();
        }
        --allocationsLeft;
    }
    void* memory = std::malloc(size ? size : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    if (tracking && allocatedCount < kMaxEvents) {
        allocated[allocatedCount++] = memory;
    }
    return memory;
}

void operator delete(void* memory) noexcept {
    if (tracking && memory != nullptr && freedCount < kMaxEvents) {
        freed[freedCount++] = memory;
    }
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace {

PackRectList Unpacked() {
    // Distinct areas, so the sorted order is unique; -7 marks "not yet
    // written". Not all of them fit into 10 x 10.
    return PackRectList{{6, 6, -7, -7}, {3, 2, -7, -7}, {5, 5, -7, -7}, {4, 4, -7, -7},
                        {2, 4, -7, -7}, {9, 1, -7, -7}, {1, 1, -7, -7}, {7, 2, -7, -7}};
}

PackRectList SortedUnpacked() {
    PackRectList list = Unpacked();
    std::sort(list.begin(), list.end(),
              [](const PackRect& a, const PackRect& b) { return Area(a) > Area(b); });
    return list;
}

TEST(AllocationFailureTest, FreesChildrenBeforeParentsAndFirstSubtreeFirst) {
    PackRectList list{{3, 6, 0, 0}};
    {
        AllocationTracker tracker(1000);
        PackRects(list, 10);
    }
    std::vector<void*> events(allocated, allocated + allocatedCount);
    events.insert(events.end(), freed, freed + freedCount);
    // Allocated: root.first (A), root.second (B), A.first (C), A.second (D).
    ASSERT_EQ(events.size(), 8u);
    const std::vector<void*> expectedFrees{events[2], events[3], events[0], events[1]};
    EXPECT_EQ(std::vector<void*>(events.begin() + 4, events.end()), expectedFrees);
}

TEST(AllocationFailureTest, FailedAllocationFreesTheTreeAndKeepsTheList) {
    PackRectList reference = Unpacked();
    long totalNodes = 0;
    {
        AllocationTracker tracker(1000);
        PackRects(reference, 10);
        totalNodes = allocatedCount;
    }
    ASSERT_GT(totalNodes, 4);

    std::size_t previousDone = 0;
    for (long allowed = 0; allowed < totalNodes; ++allowed) {
        SCOPED_TRACE(allowed);
        PackRectList list = Unpacked();
        bool threw = false;
        {
            AllocationTracker tracker(allowed);
            try {
                PackRects(list, 10);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        EXPECT_TRUE(threw);
        std::vector<void*> nodes(allocated, allocated + allocatedCount);
        std::vector<void*> frees(freed, freed + freedCount);
        EXPECT_EQ(static_cast<long>(nodes.size()), allowed);
        std::sort(nodes.begin(), nodes.end());
        std::sort(frees.begin(), frees.end());
        EXPECT_EQ(frees, nodes) << "every node allocated is freed, once";

        // Sorted as the full run sorted it: a prefix finished, the rest as
        // generated. The rectangle whose split failed is untouched.
        ASSERT_EQ(list.size(), reference.size());
        std::size_t done = 0;
        while (done < list.size() && list[done] == reference[done])
            ++done;
        const PackRectList sorted = SortedUnpacked();
        for (std::size_t i = done; i < list.size(); ++i) {
            EXPECT_EQ(list[i], sorted[i]) << i;
        }
        EXPECT_GE(done, previousDone);
        EXPECT_LT(done, list.size());
        previousDone = done;
    }
}

}  // namespace
