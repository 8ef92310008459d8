/*
 * Packs small hand-worked lists with PackRects and checks what comes back. PackRects sorts and
 * places within the list it is given, so the expected results are indexed by sorted position,
 * largest area first, not by the order written in the test. Several lists start with junk
 * positions, which must not show through in the result.
 */
#include "Packing.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "PackingOracle.h"

using namespace morvane;

namespace {

// Compares the whole record, so a position left over from the input fails as well as a wrong size.
void ExpectUnplaced(const PackRect& rect) {
    EXPECT_EQ(rect, kUnplacedRect);
}

TEST(PackRectsTest, EmptyListStaysEmpty) {
    PackRectList list;
    PackRects(list, kSquareSide);
    EXPECT_TRUE(list.empty());
}

TEST(PackRectsTest, RootSizedRectangleLeavesNoRoom) {
    PackRectList list{{2, 2, 9, 9}, {10, 10, 9, 9}, {1, 1, 9, 9}};
    PackRects(list, 10);
    EXPECT_EQ(list[0].width, 10u);
    EXPECT_EQ(list[0].x, 0);
    EXPECT_EQ(list[0].y, 0);
    ExpectUnplaced(list[1]);
    ExpectUnplaced(list[2]);
}

TEST(PackRectsTest, OversizeRectanglesAreUnplaced) {
    // Both have area 11, so they keep their order; each is too long on a different side.
    PackRectList list{{11, 1, 3, 3}, {1, 11, 3, 3}};
    PackRects(list, 10);
    ExpectUnplaced(list[0]);
    ExpectUnplaced(list[1]);
}

TEST(PackRectsTest, UnplacedKeepsItsSortedPlaceAndLaterOnesAreStillTried) {
    // 6 x 6 takes the top, 5 x 5 no longer fits anywhere, 4 x 4 does.
    PackRectList list{{4, 4, 0, 0}, {5, 5, 0, 0}, {6, 6, 0, 0}};
    PackRects(list, 10);
    EXPECT_EQ(list[0].width, 6u);
    EXPECT_EQ(list[0].x, 0);
    EXPECT_EQ(list[0].y, 0);
    // The 6 x 6 leaves a 4 x 6 piece at (6, 0) and a 10 x 4 strip below it; each is too short one
    // way for 5 x 5.
    ExpectUnplaced(list[1]);
    EXPECT_EQ(list[2].width, 4u);
    EXPECT_EQ(list[2].x, 6);
    EXPECT_EQ(list[2].y, 0);
}

TEST(PackRectsTest, AreaIsAnUnsignedThirtyTwoBitProduct) {
    // 65536 x 65536 wraps to area 0, so it sorts after 1 x 1.
    PackRectList list{{65536, 65536, 0, 0}, {1, 1, 0, 0}};
    PackRects(list, 4);
    EXPECT_EQ(list[0].width, 1u);
    ExpectUnplaced(list[1]);
}

TEST(PackRectsTest, SidesAboveTheLargestPositionPackIntoTheLargestSquare) {
    // x and y are signed 32-bit: nothing may reach beyond 2^31 - 1.
    for (const std::uint32_t side : {kLargestSide, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(side);
        // The first is too wide even for the clamped square. The second fills the top row except
        // its last column, where the first 1 x 1 lands; the other 1 x 1 starts the next row.
        PackRectList list{
            {0x80000000u, 1, 0, 0}, {kLargestSide - 1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}};
        PackRects(list, side);
        ExpectUnplaced(list[0]);
        EXPECT_EQ(list[1].x, 0);
        EXPECT_EQ(list[1].y, 0);
        EXPECT_EQ(list[2].x, static_cast<std::int32_t>(kLargestSide - 1));
        EXPECT_EQ(list[2].y, 0);
        EXPECT_EQ(list[3].x, 0);
        EXPECT_EQ(list[3].y, 1);
    }
}

TEST(PackRectsTest, EmptyRectanglesAreUnplaced) {
    PackRectList list{{0, 0, 4, 4}, {0, 3, 4, 4}, {3, 0, 4, 4}, {3, 3, 4, 4}};
    PackRects(list, 3);
    EXPECT_EQ(list[0].width, 3u);
    EXPECT_EQ(list[0].x, 0);
    ExpectUnplaced(list[1]);
    ExpectUnplaced(list[2]);
    ExpectUnplaced(list[3]);
}

}  // namespace
