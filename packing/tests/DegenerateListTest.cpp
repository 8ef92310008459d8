// Lists the program never makes, which once grew the tree without bound or
// overflowed the stack. Their speed is measured in the benchmark.
#include <gtest/gtest.h>

#include <cstdint>

#include "Packing.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

TEST(DegenerateListTest, EmptyRectanglesAreAllUnplaced) {
    const PackRectList unpacked(200000, PackRect{0, 0, 3, 3});
    PackRectList list = unpacked;
    PackRects(list, kSquareSide);
    ASSERT_EQ(list.size(), unpacked.size());
    for (const PackRect& rect : list) {
        ASSERT_TRUE(IsUnplaced(rect));
    }
}

TEST(DegenerateListTest, UnitSquaresFillTheSquare) {
    const PackRectList unpacked(20000, PackRect{1, 1, 0, 0});
    PackRectList list = unpacked;
    PackRects(list, kSquareSide);
    EXPECT_EQ(FindPackingFault(unpacked, list, kSquareSide), "");
    for (const PackRect& rect : list) {
        ASSERT_FALSE(IsUnplaced(rect));
    }
}

TEST(DegenerateListTest, ChainTensOfThousandsDeepIsWalkedAndFreed) {
    // Into the widest square, unit squares line up along the top edge, each
    // one two nodes deeper than the one before.
    constexpr int kCount = 30000;
    PackRectList list(kCount, PackRect{1, 1, 0, 0});
    PackRects(list, kLargestSide);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(list[i].x, i);
        ASSERT_EQ(list[i].y, 0);
    }
}

}  // namespace
