// Its own binary, with the failing operator new and delete (FailingNew), to
// make the K-th node allocation fail and to see every node being freed.
#include "Packing.h"
#include "PackNode.h"

#include <gtest/gtest.h>

#include "PackingOracle.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "FailingNew.h"

using namespace morvane;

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
        const FailingNew tracker(1000);
        PackRects(list, 10);
    }
    std::vector<void*> events(FailingNew::Given().begin(), FailingNew::Given().end());
    events.insert(events.end(), FailingNew::Freed().begin(), FailingNew::Freed().end());
    // Allocated: root.first (A), root.second (B), A.first (C), A.second (D).
    ASSERT_EQ(events.size(), 8u);
    const std::vector<void*> expectedFrees{events[2], events[3], events[0], events[1]};
    EXPECT_EQ(std::vector<void*>(events.begin() + 4, events.end()), expectedFrees);
}

TEST(AllocationFailureTest, FailedAllocationFreesTheTreeAndKeepsTheList) {
    PackRectList reference = Unpacked();
    long totalNodes = 0;
    {
        const FailingNew tracker(1000);
        PackRects(reference, 10);
        totalNodes = FailingNew::Made();
    }
    ASSERT_GT(totalNodes, 4);

    std::size_t previousDone = 0;
    for (long allowed = 0; allowed < totalNodes; ++allowed) {
        SCOPED_TRACE(allowed);
        PackRectList list = Unpacked();
        bool threw = false;
        {
            const FailingNew tracker(allowed);
            try {
                PackRects(list, 10);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        EXPECT_TRUE(threw);
        std::vector<void*> nodes(FailingNew::Given().begin(), FailingNew::Given().end());
        std::vector<void*> frees(FailingNew::Freed().begin(), FailingNew::Freed().end());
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

// Trees built by hand through `first` and `second`, as a caller may: the
// destructor frees them whole, in post-order, whatever their parent links.
// The shapes as text: a node is "(FIRST SECOND)" with "-" for a missing
// child, "." for a node without children.
std::unique_ptr<PackNode> Build(const char*& shape, std::vector<const void*>& postOrder) {
    auto node = std::make_unique<PackNode>();
    if (*shape++ == '(') {
        for (std::unique_ptr<PackNode>* child : {&node->first, &node->second}) {
            if (*shape == '-') {
                ++shape;
            } else {
                *child = Build(shape, postOrder);
            }
        }
        ++shape;  // ')'
    }
    postOrder.push_back(node.get());
    return node;
}

TEST(AllocationFailureTest, HandBuiltTreesAreFreedChildrenFirstAndFirstSubtreeFirst) {
    for (const char* const shape :
         {"(.-)", "(-.)", "(..)", "((..).)", "(.(..))", "((-.)(.-))", "(((..)-)(-(..)))"}) {
        SCOPED_TRACE(shape);
        std::vector<const void*> postOrder;
        // Grown before, so that only the nodes come and go while tracked.
        postOrder.reserve(64);
        {
            const FailingNew tracker(1000);
            const char* at = shape;
            std::unique_ptr<PackNode> root = Build(at, postOrder);
            ASSERT_EQ(*at, '\0');
        }
        // The tracker's list holds the frees in the order they came.
        const std::vector<const void*> frees(FailingNew::Freed().begin(),
                                             FailingNew::Freed().end());
        EXPECT_EQ(frees, postOrder);
    }
}

TEST(AllocationFailureTest, HandBuiltChainsAHundredThousandDeepAreFreedDeepestFirst) {
    constexpr int kDepth = 100000;
    // Each node hangs below the one before: always as the first child,
    // always as the second, or turn about.
    const std::vector<std::function<std::unique_ptr<PackNode>&(PackNode&, int)>> links{
        [](PackNode& node, int) -> std::unique_ptr<PackNode>& { return node.first; },
        [](PackNode& node, int) -> std::unique_ptr<PackNode>& { return node.second; },
        [](PackNode& node, int depth) -> std::unique_ptr<PackNode>& {
            return depth % 2 == 0 ? node.first : node.second;
        },
    };
    for (std::size_t kind = 0; kind < links.size(); ++kind) {
        SCOPED_TRACE(kind);
        {
            const FailingNew tracker(kDepth + 1);
            PackNode root;
            PackNode* node = &root;
            for (int depth = 0; depth < kDepth; ++depth) {
                std::unique_ptr<PackNode>& child = links[kind](*node, depth);
                child = std::make_unique<PackNode>();
                node = child.get();
            }
        }
        const auto given = FailingNew::Given();
        const auto freed = FailingNew::Freed();
        ASSERT_EQ(given.size(), std::size_t{kDepth});
        ASSERT_EQ(freed.size(), std::size_t{kDepth});
        // A chain's post-order is the reverse of the order it was made in.
        EXPECT_TRUE(std::equal(given.begin(), given.end(), freed.rbegin()));
    }
}

}  // namespace
