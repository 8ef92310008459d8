// Packing with rotation against the plain walk that tries each rectangle
// upright and then turned, and what rotation must never do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "Packing.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

struct SheetCase {
    const char* name;
    PackRectList list;
    std::uint32_t width;
    std::uint32_t height;
};

PackRectList FirstGeneration() {
    GenerationSequence sequence;
    EXPECT_TRUE(sequence.Start(1));
    return sequence.Unpacked();
}

std::string FlagDifference(const TurnedFlags& actual, const TurnedFlags& expected) {
    if (actual.size() != expected.size()) {
        return "flags " + std::to_string(actual.size()) + " instead of " +
               std::to_string(expected.size());
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return "flag " + std::to_string(i) + " differs";
        }
    }
    return {};
}

// Every step of the packing, its flags and free leaves, against the walk;
// every turned rectangle is no square and stands turned; the layout is
// sound in the sheet. Counts the turned ones into `turnedCount`.
void ExpectSameAsReference(const SheetCase& c, bool everyStep, std::size_t& turnedCount) {
    PackRectList fast = c.list;
    TurnedFlags turned;
    PackRectsRotating(fast, c.width, c.height, turned);
    PackRectList reference = c.list;
    TurnedFlags referenceTurned;
    ReferencePackRectsRotating(reference, c.width, c.height, referenceTurned);
    ASSERT_EQ(FindDifference(fast, reference), "");
    ASSERT_EQ(FlagDifference(turned, referenceTurned), "");
    // The free-leaf index sound after every try, upright and turned.
    PackRectList checked = c.list;
    TurnedFlags checkedTurned;
    ASSERT_EQ(PackCheckingIndex(checked, c.width, c.height, &checkedTurned), "");
    ASSERT_EQ(FindDifference(checked, fast), "");
    ASSERT_EQ(FlagDifference(checkedTurned, turned), "");
    turnedCount += static_cast<std::size_t>(std::count(turned.begin(), turned.end(), true));

    PackRectList sorted = c.list;
    PackRectsSteps(sorted, 1, std::size_t{0});
    for (std::size_t i = 0; i < fast.size(); ++i) {
        if (turned[i]) {
            ASSERT_NE(sorted[i].width, sorted[i].height) << i << ": a square turned";
            ASSERT_EQ(fast[i].width, sorted[i].height) << i;
            ASSERT_EQ(fast[i].height, sorted[i].width) << i;
        }
    }
    // The sizes as placed, upright or turned, sound in a square as large as
    // the longer side, each inside the sheet.
    PackRectList asPlaced = sorted;
    for (std::size_t i = 0; i < fast.size(); ++i) {
        if (turned[i]) {
            std::swap(asPlaced[i].width, asPlaced[i].height);
        }
        if (!IsUnplaced(fast[i])) {
            ASSERT_LE(std::int64_t{fast[i].x} + fast[i].width, std::min(c.width, kLargestSide));
            ASSERT_LE(std::int64_t{fast[i].y} + fast[i].height, std::min(c.height, kLargestSide));
        }
    }
    ASSERT_EQ(FindPackingFault(asPlaced, fast, std::max(c.width, c.height)), "");

    // A packing that places all says so; one that does not stops at its
    // first misfit with the packing's own prefix.
    PackRectList whole = c.list;
    TurnedFlags wholeTurned;
    const bool placedAll = PacksWholeRotating(whole, c.width, c.height, wholeTurned);
    std::size_t firstMisfit = fast.size();
    for (std::size_t i = 0; i < fast.size() && firstMisfit == fast.size(); ++i) {
        firstMisfit = IsUnplaced(fast[i]) ? i : firstMisfit;
    }
    ASSERT_EQ(placedAll, firstMisfit == fast.size());
    for (std::size_t i = 0; i <= firstMisfit && i < fast.size(); ++i) {
        ASSERT_EQ(whole[i], fast[i]) << i;
        ASSERT_EQ(wholeTurned[i], turned[i]) << i;
    }

    if (!everyStep) {
        return;
    }
    for (std::size_t steps = 0; steps <= c.list.size(); ++steps) {
        SCOPED_TRACE(steps);
        PackRectList stepped = c.list;
        TurnedFlags steppedTurned;
        std::vector<PackRect> leaves;
        PackRectsStepsRotating(stepped, c.width, c.height, steps, steppedTurned, &leaves);
        PackRectList walked = c.list;
        TurnedFlags walkedTurned;
        std::vector<PackRect> walkedLeaves;
        ReferencePackRectsRotating(walked, c.width, c.height, walkedTurned, steps,
                                   &walkedLeaves);
        ASSERT_EQ(FindDifference(stepped, walked), "");
        ASSERT_EQ(FlagDifference(steppedTurned, walkedTurned), "");
        ASSERT_EQ(FindDifference(leaves, walkedLeaves), "");
    }
}

TEST(RotationTest, SameAsTheWalkThatTriesUprightFirst) {
    const SheetCase cases[] = {
        {"empty", {}, 10, 10},
        {"fits only turned", {{10, 3, 0, 0}}, 3, 10},
        {"fits upright, so stays upright", {{3, 10, 0, 0}, {10, 3, 0, 0}}, 13, 10},
        {"a square that fits neither way", {{5, 5, 0, 0}, {4, 6, 0, 0}}, 4, 6},
        {"turned into the space a wide one left", {{8, 2, 0, 0}, {8, 2, 0, 0}, {2, 6, 0, 0}},
         8, 6},
        {"empty ones never placed", {{0, 9, 0, 0}, {9, 0, 0, 0}, {1, 1, 0, 0}}, 9, 9},
        {"too long either way", {{11, 1, 0, 0}, {1, 11, 0, 0}}, 10, 10},
        {"strips across a tall sheet", Repeated({7, 1, 0, 0}, 60), 4, 200},
        {"largest sides", {{0x7FFFFFFF, 1, 0, 0}, {1, 0xFFFFFFFF, 0, 0}}, 1, 0xFFFFFFFF},
    };
    std::size_t turned = 0;
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsReference(c, true, turned);
    }
    EXPECT_GE(turned, 5u);
}

TEST(RotationTest, RandomListsAndGenerationsSameAsTheWalk) {
    std::mt19937 random(23);
    std::vector<SheetCase> cases;
    for (int round = 0; round < 200; ++round) {
        const std::uint32_t wide = 1 + random() % 40;
        const std::uint32_t high = 1 + random() % 40;
        cases.push_back({"random", RandomList(random, random() % 60, wide, high),
                         1 + static_cast<std::uint32_t>(random() % 80),
                         1 + static_cast<std::uint32_t>(random() % 80)});
    }
    cases.push_back({"generation 1, wide and low", FirstGeneration(), 900, 300});
    cases.push_back({"generation 1, narrow and high", FirstGeneration(), 200, 1500});
    cases.push_back({"thin ones into a tall sheet", RandomList(random, 3000, 300, 3), 40, 20000});
    std::size_t turned = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + cases[i].name);
        ExpectSameAsReference(cases[i], cases[i].list.size() <= 60, turned);
        if (HasFailure()) {
            return;
        }
    }
    // Enough of them to tell a turn tried too early or too late.
    EXPECT_GE(turned, 500u);
}

TEST(RotationTest, AListThatFitsUprightPacksAsWithoutRotation) {
    // Every rectangle finds a leaf upright, so none is turned and the layout
    // is PackRects' own, position for position.
    const PackRectList list = FirstGeneration();
    PackRectList plain = list;
    PackRects(plain, kSquareSide, 1000);
    ASSERT_TRUE(std::none_of(plain.begin(), plain.end(), IsUnplaced));
    PackRectList rotating = list;
    TurnedFlags turned;
    PackRectsRotating(rotating, kSquareSide, 1000, turned);
    ASSERT_EQ(FindDifference(rotating, plain), "");
    EXPECT_EQ(FlagDifference(turned, TurnedFlags(list.size(), false)), "");
}

}  // namespace
