#include "PackNode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PackingOracle.h"

using namespace morvane;

namespace {

struct Region {
    std::uint32_t width, height;
    std::int32_t x, y;
};

void ExpectRegion(const PackNode* node, Region expected) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->width, expected.width);
    EXPECT_EQ(node->height, expected.height);
    EXPECT_EQ(node->x, expected.x);
    EXPECT_EQ(node->y, expected.y);
}

TEST(PackNodeTest, NewNodeIsAFreeUnitLeaf) {
    const PackNode node;
    ExpectRegion(&node, {1, 1, 0, 0});
    EXPECT_FALSE(node.used);
    EXPECT_EQ(node.first, nullptr);
    EXPECT_EQ(node.second, nullptr);
}

// A square root, with its free leaves indexed or not: an insert into the
// root takes the index or the plain walk, and both must place alike.
struct Tree {
    Tree(std::uint32_t side, bool indexed) {
        root.width = side;
        root.height = side;
        if (indexed) {
            index.emplace(root);
        }
    }
    // Empty when the index, if there is one, is sound.
    std::string IndexFault() const { return index ? index->CheckInvariants() : ""; }

    PackNode root;
    std::optional<FreeLeafIndex> index;
};

class PackNodeInsertTest : public testing::TestWithParam<bool> {};

struct SplitCase {
    const char* name;
    std::uint32_t width, height;
    Region first, second;            // the root's children
    Region firstFirst, firstSecond;  // the first child's children
};

TEST_P(PackNodeInsertTest, SplitsOfATenByTenRoot) {
    const SplitCase cases[] = {
        // dw 6 = dh 6: the tie cuts horizontally.
        {"4x4 tie", 4, 4, {10, 4, 0, 0}, {10, 6, 0, 4}, {4, 4, 0, 0}, {6, 4, 4, 0}},
        // dw 4 < dh 7: horizontal.
        {"6x3", 6, 3, {10, 3, 0, 0}, {10, 7, 0, 3}, {6, 3, 0, 0}, {4, 3, 6, 0}},
        // dw 7 > dh 4: vertical.
        {"3x6", 3, 6, {3, 10, 0, 0}, {7, 10, 3, 0}, {3, 6, 0, 0}, {3, 4, 0, 6}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(10, GetParam());
        PackNode& root = tree.root;
        PackRect rect{c.width, c.height, 99, 99};
        ASSERT_TRUE(root.Insert(rect));
        EXPECT_EQ(tree.IndexFault(), "");
        EXPECT_EQ(rect.x, 0);
        EXPECT_EQ(rect.y, 0);
        EXPECT_FALSE(root.used);
        ExpectRegion(root.first.get(), c.first);
        ExpectRegion(root.second.get(), c.second);
        ExpectRegion(root.first->first.get(), c.firstFirst);
        ExpectRegion(root.first->second.get(), c.firstSecond);
        EXPECT_TRUE(root.first->first->used);
        EXPECT_EQ(root.first->first->first, nullptr);
        EXPECT_EQ(root.second->first, nullptr);
    }
}

TEST_P(PackNodeInsertTest, ExactFitTakesTheLeafWithoutSplitting) {
    Tree tree(10, GetParam());
    PackNode& root = tree.root;
    PackRect rect{10, 10, 5, 5};
    ASSERT_TRUE(root.Insert(rect));
    EXPECT_EQ(tree.IndexFault(), "");
    EXPECT_TRUE(root.used);
    EXPECT_EQ(root.first, nullptr);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);

    PackRect next{1, 1, 7, 7};
    EXPECT_FALSE(root.Insert(next));
    EXPECT_EQ(next.x, 7);  // a failed insert leaves the rectangle untouched
}

TEST_P(PackNodeInsertTest, FailureAndEmptyRectanglesAddNoNodes) {
    const PackRect rects[] = {
        {11, 1, 3, 4}, {1, 11, 3, 4}, {0, 0, 3, 4}, {0, 5, 3, 4}, {5, 0, 3, 4}};
    Tree tree(10, GetParam());
    PackNode& root = tree.root;
    for (const PackRect& original : rects) {
        SCOPED_TRACE(testing::Message() << original.width << " x " << original.height);
        PackRect rect = original;
        EXPECT_FALSE(root.Insert(rect));
        EXPECT_EQ(tree.IndexFault(), "");
        EXPECT_EQ(root.first, nullptr);
        EXPECT_FALSE(root.used);
        EXPECT_EQ(rect, original);
    }
}

// Until its first split a root may be made larger, so a rectangle that found
// no place may find one afterwards: free space shrinks only from the split
// on.
TEST_P(PackNodeInsertTest, AMissBeforeTheFirstSplitIsForgottenWhenTheRootGrows) {
    Tree tree(10, GetParam());
    PackNode& root = tree.root;
    PackRect rect{20, 20, 0, 0};
    ASSERT_FALSE(root.Insert(rect));
    root.width = 30;
    root.height = 30;
    ASSERT_TRUE(root.Insert(rect));
    EXPECT_EQ(tree.IndexFault(), "");
    PackRect again{20, 20, 0, 0};
    EXPECT_FALSE(root.Insert(again));
    PackRect rest{10, 20, 0, 0};
    ASSERT_TRUE(root.Insert(rest));
    EXPECT_EQ(rest.x, 20);
    EXPECT_EQ(tree.IndexFault(), "");
}

TEST_P(PackNodeInsertTest, SecondChildIsTriedAfterTheFirstSubtree) {
    Tree tree(10, GetParam());
    PackNode& root = tree.root;
    PackRect big{10, 6, 0, 0};  // leaves a 10 x 4 strip below
    ASSERT_TRUE(root.Insert(big));
    PackRect strip{5, 4, 0, 0};
    ASSERT_TRUE(root.Insert(strip));
    EXPECT_EQ(strip.x, 0);
    EXPECT_EQ(strip.y, 6);
    PackRect beside{5, 4, 0, 0};
    ASSERT_TRUE(root.Insert(beside));
    EXPECT_EQ(beside.x, 5);
    EXPECT_EQ(beside.y, 6);
    EXPECT_EQ(tree.IndexFault(), "");
}

TEST_P(PackNodeInsertTest, InsertIntoASubtreeWalksItAndTheRootSeesTheChange) {
    Tree tree(10, GetParam());
    PackNode& root = tree.root;
    PackRect big{10, 6, 0, 0};
    ASSERT_TRUE(root.Insert(big));
    // Straight into the 10 x 4 strip below, past the root.
    PackRect strip{5, 4, 0, 0};
    ASSERT_TRUE(root.second->Insert(strip));
    EXPECT_EQ(tree.IndexFault(), "");
    EXPECT_EQ(strip.x, 0);
    EXPECT_EQ(strip.y, 6);
    PackRect tooTall{1, 5, 0, 0};
    EXPECT_FALSE(root.second->Insert(tooTall));
    // The root no longer offers the place just taken.
    PackRect beside{5, 4, 0, 0};
    ASSERT_TRUE(root.Insert(beside));
    EXPECT_EQ(beside.x, 5);
    EXPECT_EQ(beside.y, 6);
    PackRect none{1, 1, 0, 0};
    EXPECT_FALSE(root.Insert(none));
    EXPECT_EQ(tree.IndexFault(), "");
}

INSTANTIATE_TEST_SUITE_P(PlainAndIndexed, PackNodeInsertTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Indexed" : "Plain";
                         });

}  // namespace
