// The fast tree against the plain depth-first walk: every list must come out
// the same, position for position.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "PackNode.h"
#include "Packing.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

// The largest 32-bit side, well above what a signed position can reach, so the clamping of the
// square is tested too.
constexpr std::uint32_t kMaxSide = 0xFFFFFFFF;

// PackRects against the plain walk, and, unless told otherwise, its steps
// with the free-leaf index checked after every insert.
void ExpectSameAsReference(const PackRectList& unpacked, std::uint32_t side,
                           bool checkIndex = true) {
    // Each packer sorts and places within the list it gets, so each run needs a fresh copy of the
    // unpacked one.
    PackRectList fast = unpacked;
    PackRects(fast, side);
    PackRectList reference = unpacked;
    ReferencePackRects(reference, side);
    // The functions return what is wrong as text, so comparing with an empty string prints the
    // reason when the test fails.
    EXPECT_EQ(FindDifference(fast, reference), "");
    // Judges the result by the rules of a packing alone, which would also catch a mistake that
    // both packers share.
    EXPECT_EQ(FindPackingFault(unpacked, fast, side), "");
    if (!checkIndex) {
        return;
    }
    PackRectList checked = unpacked;
    const std::string indexFault = PackCheckingIndex(checked, side);
    EXPECT_EQ(indexFault, "");
    // After a fault the checked list is left part-way, and comparing it would only add a
    // misleading second failure.
    if (indexFault.empty()) {
        EXPECT_EQ(FindDifference(checked, fast), "");
    }
}

// The generations as the program makes them from seed 0, in shards that
// ctest runs side by side. The index is checked in every eighth generation
// only: each check walks the whole tree, which under the sanitizers would
// make a shard take minutes.
constexpr std::uint32_t kGenerationsPerShard = 125;
// Compared with a remainder of 1, so generations 1, 9, 17 and so on are checked, whichever shard
// they fall in.
constexpr std::uint32_t kIndexCheckedEvery = 8;
// The parameter is the number of the shard, from 0.
class GenerationTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(GenerationTest, SameAsReference) {
    GenerationSequence sequence;
    // Generations count from 1: shard 0 covers 1 to 125, shard 1 starts at 126, and shard 15
    // covers 1876 to 2000.
    const std::uint32_t begin = 1 + GetParam() * kGenerationsPerShard;
    // Each shard starts at its own first generation and does not depend on another shard having
    // run.
    ASSERT_TRUE(sequence.Start(begin));
    for (std::uint32_t generation = begin; generation < begin + kGenerationsPerShard;
         ++generation) {
        SCOPED_TRACE(generation);
        // Guards the comparison itself: if the sequence were out of step, the traces would name
        // the wrong generation.
        ASSERT_EQ(sequence.Generation(), generation);
        ExpectSameAsReference(sequence.Unpacked(), kSquareSide,
                              generation % kIndexCheckedEvery == 1);
        // The helper reports with EXPECT, which does not end this loop, so the test stops here
        // after the first generation that differs.
        if (HasFailure()) {
            return;
        }
        // Also called after the shard's last generation, so the sequence must be able to move on
        // from 2000 as well.
        ASSERT_TRUE(sequence.Next());
    }
}

// The end of the range is excluded, which gives shards 0 to 15.
INSTANTIATE_TEST_SUITE_P(FromSeedZero, GenerationTest, testing::Range(0u, 16u));

TEST(HostileListTest, SameAsReference) {
    // Areas are 32-bit products, so in the wrapping case 65536 x 65536 counts as 0, 65537 x 65537
    // as 131073 and 3 x 0x55555556 as 2. The last ties with 2 x 1, so their input order decides.
    // In the overfull case 1024 of the 3000 unit squares fit a side of 32; of the strips, five fit
    // in each column of 40, so 200 are placed.
    const PackCase cases[] = {
        {"nothing into nothing", {}, 0},
        {"side 0", {{1, 1, 5, 5}, {0, 0, 5, 5}, {0, 3, 5, 5}}, 0},
        {"side 1", {{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 0}}, 1},
        {"empty ones between", {{0, 9, 0, 0}, {3, 3, 0, 0}, {9, 0, 0, 0}, {2, 2, 0, 0}}, 4},
        {"largest sizes",
         {{kMaxSide, 1, 0, 0}, {1, kMaxSide, 0, 0}, {0x7FFFFFFF, 1, 0, 0}, {0x80000000, 1, 0, 0}},
         kMaxSide},
        {"sides just below and above 2^31",
         {{0x7FFFFFFF, 0x7FFFFFFF, 0, 0}, {0x7FFFFFFE, 1, 0, 0}, {1, 1, 0, 0}},
         0x80000000},
        {"wrapping areas",
         {{65536, 65536, 0, 0},
          {65537, 65537, 0, 0},
          {3, 0x55555556, 0, 0},
          {2, 1, 0, 0},
          {1, 1, 0, 0}},
         kMaxSide},
        {"wrapping areas, small square",
         {{65536, 65536, 0, 0}, {3, 0x55555556, 0, 0}, {1, 1, 0, 0}},
         8},
        {"chain", Repeated({1, 1, 0, 0}, 2000), 0x7FFFFFFF},
        {"overfull", Repeated({1, 1, 0, 0}, 3000), 32},
        {"strips", Repeated({1, 7, 0, 0}, 500), 40},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsReference(c.list, c.side);
    }
}

TEST(HostileListTest, RandomMixturesSameAsReference) {
    // Sizes and sides drawn from the awkward values and small ones, so that
    // lists both fit and overflow.
    const std::uint32_t sizes[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000, kMaxSide, 65536};
    const std::uint32_t sides[] = {0, 1, 2, 7, 64, kSquareSide, 0x7FFFFFFF, 0x80000000, kMaxSide};
    // A fixed seed, and an engine whose output the standard defines, so a failing round can be run
    // again with the same lists.
    std::mt19937 random(7);
    const auto size = [&]() -> std::uint32_t {
        // One draw in four takes an awkward value, one in four any 32-bit number, and the other
        // two a size from 1 to 40.
        switch (random() % 4) {
            case 0:
                return sizes[random() % std::size(sizes)];
            case 1:
                return static_cast<std::uint32_t>(random());
            default:
                return 1 + random() % 40;
        }
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // From 0 to 199 entries, so an empty list can occur.
        PackRectList list(random() % 200);
        for (PackRect& rect : list) {
            // The positions are junk on purpose and must not affect the result. Braces evaluate
            // from left to right, so the order of the four draws is fixed.
            rect = {size(), size(), static_cast<std::int32_t>(random()),
                    static_cast<std::int32_t>(random())};
        }
        ExpectSameAsReference(list, sides[random() % std::size(sides)]);
        if (HasFailure()) {
            return;
        }
    }
}

// Lists of many shapes, each summarised its own way (by the side of fewer
// sizes, exactly or not, by table or by search), against the plain walk.
struct ShapeCase {
    const char* name;
    // Draws a width and a height.
    std::uint32_t (*width)(std::mt19937&);
    std::uint32_t (*height)(std::mt19937&);
    std::uint32_t side;
    bool exact;
    // Made as long as a long list by rectangles too large for the square,
    // which find no place and cost the checks nothing, or by empty ones,
    // which add no size and no area either.
    enum Padding { kUnpadded, kTooLarge, kEmpty } padded = kUnpadded;
};

// Lists of `length` rectangles of each case against the plain walk.
template <std::size_t kCases>
void ExpectEveryShapeSameAsReference(const ShapeCase (&cases)[kCases], std::size_t length) {
    std::mt19937 random(11);
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PackRectList list(length);
        for (PackRect& rect : list) {
            const std::uint32_t width = c.width(random);
            rect = {width, c.height(random), 0, 0};
        }
        if (c.padded != ShapeCase::kUnpadded) {
            const std::uint32_t padding = c.padded == ShapeCase::kTooLarge ? c.side + 1 : 0;
            list.resize(FreeLeafIndex::kLongList, PackRect{padding, padding, 0, 0});
        }
        PackNode root;
        root.width = c.side;
        root.height = c.side;
        FreeLeafIndex index(root);
        index.SetSmallestInsert(list);
        EXPECT_EQ(index.SummariesExact(), c.exact);
        ExpectSameAsReference(list, c.side);
    }
}

TEST(HostileListTest, EveryWayOfSummarisingSameAsReference) {
    const auto pick = [](std::mt19937& random, std::initializer_list<std::uint32_t> sizes) {
        return sizes.begin()[random() % sizes.size()];
    };
    static const auto kPick = pick;
    const ShapeCase cases[] = {
        {"four widths, heights of any size",
         [](std::mt19937& r) { return kPick(r, {5, 9, 300, 70000}); },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 1000000); }, 2000000,
         true},
        {"wide and thin: three heights",
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 0x7FFFFFFF); },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 3); }, 0x7FFFFFFF,
         true},
        {"sixteen widths, 255 heights",
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 16) * 5; },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 255); }, 3000, true},
        {"seventeen widths and heights",
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 17) * 5; },
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 17) * 5; }, 2000,
         false},
        {"seventeen widths and heights, a long list",
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 17) * 5; },
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 17) * 5; }, 2000,
         true, ShapeCase::kTooLarge},
        {"today's sizes, 4 to 34, a long list",
         [](std::mt19937& r) { return 4 + static_cast<std::uint32_t>(r() % 31); },
         [](std::mt19937& r) { return 4 + static_cast<std::uint32_t>(r() % 31); }, 700, true,
         ShapeCase::kTooLarge},
        {"thirty-one widths, 254 heights, a long list",
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 31) * 3; },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 254); }, 3000, true,
         ShapeCase::kTooLarge},
        {"thirty-three widths and heights",
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 33) * 5; },
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 33) * 5; }, 2500,
         false},
        {"thirty-two widths, 300 heights",
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 32) * 3; },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 300); }, 3000,
         false},
        {"sides 1 to 2000",
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 2000); },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 2000); }, 60000,
         false},
        {"sizes about 4096, tabled and searched",
         [](std::mt19937& r) { return 4000 + static_cast<std::uint32_t>(r() % 200); },
         [](std::mt19937& r) { return 4090 + static_cast<std::uint32_t>(r() % 12); }, 200000,
         true},
        {"too many large sizes to keep",
         [](std::mt19937& r) { return 4096 + static_cast<std::uint32_t>(r() % 100000000); },
         [](std::mt19937& r) { return 4096 + static_cast<std::uint32_t>(r() % 100000000); },
         0x7FFFFFFF, false},
    };
    ExpectEveryShapeSameAsReference(cases, 1500);
}

// The summaries beside the nodes: exact, in a square that the list fills to
// about 0.8 (half their classes), and in one that it overfills (all).
TEST(HostileListTest, SummariesBesideTheNodesSameAsReference) {
    const ShapeCase cases[] = {
        {"136 widths and heights",
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 136) * 5; },
         [](std::mt19937& r) { return 3 + static_cast<std::uint32_t>(r() % 136) * 5; }, 8400,
         true, ShapeCase::kTooLarge},
        {"sides 1 to 2000 filling the square",
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 2000); },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 2000); }, 27400,
         false, ShapeCase::kEmpty},
        {"sides 1 to 2000 overfilling the square",
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 2000); },
         [](std::mt19937& r) { return 1 + static_cast<std::uint32_t>(r() % 2000); }, 19000,
         false, ShapeCase::kEmpty},
    };
    ExpectEveryShapeSameAsReference(cases, 600);
}

}  // namespace
