#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
