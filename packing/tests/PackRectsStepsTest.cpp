// A packing stopped after K rectangles, and the free leaves then, against the
// plain walk stopped at the same point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "GenerationSequence.h"
#include "Packing.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

PackRectList FirstGeneration() {
    GenerationSequence sequence;
    EXPECT_TRUE(sequence.Start(1));
    return sequence.Unpacked();
}

// Equal areas (12) in an order that a sort by any other key would change,
// and positions (-7) that mark what was not yet written.
const PackRectList kEqualAreas{{3, 4, -7, -7}, {2, 6, -7, -7}, {4, 3, -7, -7}, {12, 1, -7, -7},
                               {6, 2, -7, -7}, {1, 12, -7, -7}};

TEST(PackRectsStepsTest, EveryStepSameAsTheReferenceWalk) {
    const PackCase cases[] = {
        {"empty", {}, 10},
        {"one exact fit", {{10, 10, 0, 0}, {1, 1, 0, 0}}, 10},
        {"too large", {{11, 1, 0, 0}, {1, 11, 0, 0}, {3, 3, 0, 0}}, 10},
        {"equal areas in input order", kEqualAreas, 12},
        {"copies", Repeated({3, 2, 0, 0}, 20), 10},
        {"empty ones between", {{0, 9, 0, 0}, {3, 3, 0, 0}, {9, 0, 0, 0}, {2, 2, 0, 0}}, 4},
        {"side 0", {{1, 1, 0, 0}}, 0},
        {"overfull strips", Repeated({1, 7, 0, 0}, 60), 20},
        {"generation 1", FirstGeneration(), kSquareSide},
    };
    for (const PackCase& c : cases) {
        const auto check = [&c](std::size_t steps, const PackRectList& reference,
                                const std::vector<PackRect>& referenceLeaves) {
            if (::testing::Test::HasFatalFailure()) {
                return;  // one failed step is enough to tell
            }
            SCOPED_TRACE(testing::Message() << c.name << ", " << steps << " steps");
            PackRectList fast = c.list;
            std::vector<PackRect> fastLeaves{{9, 9, 9, 9}};  // replaced, not appended to
            PackRectsSteps(fast, c.side, steps, &fastLeaves);
            ASSERT_EQ(fast, reference);
            ASSERT_EQ(fastLeaves, referenceLeaves);

            // Free leaves and placed rectangles tile the square.
            const std::uint64_t fitting = std::min(c.side, kLargestSide);
            std::uint64_t area = 0;
            for (const PackRect& leaf : fastLeaves) {
                area += std::uint64_t{leaf.width} * leaf.height;
            }
            for (std::size_t i = 0; i < std::min(steps, fast.size()); ++i) {
                area += std::uint64_t{fast[i].width} * fast[i].height;
            }
            ASSERT_EQ(area, fitting * fitting);
        };
        // Every step from one reference packing, then steps beyond the list,
        // which try it all.
        PackRectList whole;
        std::vector<PackRect> wholeLeaves;
        ForEachReferenceStep(c.list, c.side,
                             [&](std::size_t steps, const PackRectList& reference,
                                 const std::vector<PackRect>& referenceLeaves) {
                                 check(steps, reference, referenceLeaves);
                                 whole = reference;
                                 wholeLeaves = referenceLeaves;
                             });
        check(c.list.size() + 1, whole, wholeLeaves);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(PackRectsStepsTest, TriesOnlyThePrefixAndLeavesTheRestAsSorted) {
    PackRectList list = kEqualAreas;
    list.insert(list.begin() + 2, PackRect{5, 5, -7, -7});
    PackRectList full = list;
    PackRects(full, 12);
    PackRectList stepped = list;
    PackRectsSteps(stepped, 12, 3);
    ASSERT_EQ(stepped.size(), full.size());
    // Sorted, the 5 x 5 comes first and the equal areas follow in the order
    // written: 5 x 5, 3 x 4 and 2 x 6 are tried, and the rest stand as they
    // came in.
    const PackRectList untried{{4, 3, -7, -7}, {12, 1, -7, -7}, {6, 2, -7, -7}, {1, 12, -7, -7}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stepped[i], full[i]) << i;
    }
    for (std::size_t i = 3; i < stepped.size(); ++i) {
        EXPECT_EQ(stepped[i], untried[i - 3]) << i;
    }
}

TEST(PackRectsStepsTest, LeavesOfTheSplitsInWalkOrder) {
    // 4 x 4 into 10 x 10: a tie cuts across (10 x 4 over 10 x 6), then the
    // top strip is cut down (4 x 4 taken, 6 x 4 free).
    PackRectList list{{4, 4, 0, 0}};
    std::vector<PackRect> leaves;
    PackRectsSteps(list, 10, 1, &leaves);
    EXPECT_EQ(leaves, (std::vector<PackRect>{{6, 4, 4, 0}, {10, 6, 0, 4}}));
    // 3 x 6 cuts down first: 3 x 10 beside 7 x 10, then 3 x 6 over 3 x 4.
    list = {{3, 6, 0, 0}};
    PackRectsSteps(list, 10, 1, &leaves);
    EXPECT_EQ(leaves, (std::vector<PackRect>{{3, 4, 0, 6}, {7, 10, 3, 0}}));
    // Before any step the square is one free leaf.
    PackRectsSteps(list, 10, 0, &leaves);
    EXPECT_EQ(leaves, (std::vector<PackRect>{{10, 10, 0, 0}}));
    // An exact fit leaves nothing free.
    list = {{10, 10, 0, 0}};
    PackRectsSteps(list, 10, 1, &leaves);
    EXPECT_TRUE(leaves.empty());
}

TEST(PackRectsStepsTest, LeavesOfAChainTensOfThousandsDeep) {
    // Unit squares along the top edge of the widest square: the walk for
    // the leaves must not recurse.
    constexpr int kCount = 30000;
    PackRectList list(kCount, PackRect{1, 1, 0, 0});
    std::vector<PackRect> leaves;
    PackRectsSteps(list, kLargestSide, kCount, &leaves);
    // The strip right of the last square, at the chain's far end, then the
    // full-width band below the first square.
    EXPECT_EQ(leaves, (std::vector<PackRect>{{kLargestSide - kCount, 1, kCount, 0},
                                             {kLargestSide, kLargestSide - 1, 0, 1}}));
}

}  // namespace
