#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "PackNode.h"

using namespace morvane;

namespace {

struct Corruption {
    const char* name;
    void (*apply)(PackNode& root);
    // What the report must mention.
    const char* seen;
};

// Changes made behind the index's back, through the node's public fields,
// must show in its check: otherwise a check that passes proves nothing.
TEST(FreeLeafIndexTest, CheckSeesATreeItNoLongerDescribes) {
    const Corruption cases[] = {
        {"a free leaf taken", [](PackNode& root) { root.second->used = true; },
         "one more than the walk's 0 free leaves"},
        {"a free leaf lowered", [](PackNode& root) { root.second->height = 1; },
         "own class or rank of the region 10 x 1 at (0, 6) is stale"},
        {"a free leaf split",
         [](PackNode& root) {
             root.second->first = std::make_unique<PackNode>();
             root.second->second = std::make_unique<PackNode>();
         },
         "entry 0 is the region 10 x 4 at (0, 6), the walk's free leaf there is the region "
         "1 x 1 at (0, 0)"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        PackNode root;
        root.width = 10;
        root.height = 10;
        FreeLeafIndex index(root);
        // The 10 x 4 strip below is the one free leaf.
        PackRect rect{10, 6, 0, 0};
        ASSERT_TRUE(root.Insert(rect));
        ASSERT_EQ(index.CheckInvariants(), "");
        c.apply(root);
        EXPECT_NE(index.CheckInvariants().find(c.seen), std::string::npos)
            << index.CheckInvariants();
        // Children are Insert's to make: the freeing walk follows the parent
        // links it sets, which the split above lacks.
        root.second->first.reset();
        root.second->second.reset();
    }
}

// Every class of width is checked, not only the narrowest: a wide free
// leaf made shorter (its side along, which its own class does not hold)
// changes the summary of class 1 only, since a narrower, longer leaf below
// it in the index keeps class 0's as it was. Exact summaries: two widths
// make two classes, and heights are held whole.
TEST(FreeLeafIndexTest, CheckSeesAStaleSummaryOfAClassAboveTheNarrowest) {
    const struct {
        std::uint32_t side, rectSide;
        const char* seen;
    } cases[] = {
        // Free: 4 x 6 at (6, 0), 10 x 4 at (0, 6).
        {10, 6, "the summary of the region 10 x 3 at (0, 6) is stale"},
        // Free: 2 x 6 at (6, 0), 8 x 2 at (0, 6).
        {8, 6, "the summary of the region 8 x 1 at (0, 6) is stale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen);
        PackNode root;
        root.width = c.side;
        root.height = c.side;
        FreeLeafIndex index(root);
        // Widths 2 and 5 are the classes; more heights than widths, so
        // that widths stay across.
        index.SetSmallestInsert(PackRectList{{2, 1, 0, 0}, {5, 2, 0, 0}, {2, 3, 0, 0}});
        PackRect rect{c.rectSide, c.rectSide, 0, 0};
        ASSERT_TRUE(root.Insert(rect));
        ASSERT_EQ(index.CheckInvariants(), "");
        PackNode* wide = root.second.get();
        ASSERT_TRUE(wide != nullptr && !wide->used && wide->width == c.side);
        --wide->height;
        EXPECT_NE(index.CheckInvariants().find(c.seen), std::string::npos)
            << index.CheckInvariants();
    }
}

// The summaries beside the nodes have a slot for each free leaf that the
// list promises; a caller that inserts more than the list into the tree
// makes them grow, and the index must then still be its tree's.
TEST(FreeLeafIndexTest, SummariesBesideTheNodesGrowPastWhatTheListPromised) {
    const auto side = [](std::mt19937& random) {
        return 3 + static_cast<std::uint32_t>(random() % 136) * 5;
    };
    std::mt19937 random(34);
    PackRectList list(FreeLeafIndex::kLongList);
    for (PackRect& rect : list) {
        const std::uint32_t width = side(random);
        rect = {width, side(random), 0, 0};
    }
    PackNode root;
    root.width = 60000;
    root.height = 60000;
    FreeLeafIndex index(root);
    index.SetSmallestInsert(list);
    ASSERT_TRUE(index.SummariesExact());
    // About 16,000 free leaves at the end: the slots grow once.
    for (std::size_t i = 0; i < 2 * list.size(); ++i) {
        const std::uint32_t width = side(random);
        PackRect rect{width, side(random), 0, 0};
        ASSERT_TRUE(root.Insert(rect)) << "insert " << i;
        if (i % 4096 == 4095) {
            ASSERT_EQ(index.CheckInvariants(), "") << "after insert " << i;
        }
    }
}

}  // namespace
