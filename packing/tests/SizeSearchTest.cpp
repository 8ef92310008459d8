// The automatic sheet size against trying every size, and the sheets sized
// within limits.
#include "SizeSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

// The shape comes by value, so overwriting its width and height leaves the caller's untouched,
// while padding, edge, extrusion and rotation stay as given. One unplaced rectangle is enough to
// make the answer false.
bool PlacesAll(const PackRectList& list, SheetShape shape, std::uint32_t width,
               std::uint32_t height) {
    shape.width = width;
    shape.height = height;
    return PackOneSheet(list, All(list), shape).Figures().unplaced == 0;
}

// Taking 1 from a power of two clears its only set bit and sets the lower ones, so the two share
// no bit: 8 & 7 is 0, but 6 & 5 is 4. Zero would pass that test too and is ruled out first; 1
// counts as a power of two.
bool IsPowerOfTwo(std::uint32_t side) {
    return side != 0 && (side & (side - 1)) == 0;
}

// The oracle: every width up to `most`, each with every height from 1 up to
// the first that places all (no higher one of that width can be better),
// within the limits. 0 x 0 when none places all.
SizeFound EverySize(const PackRectList& list, const SheetShape& shape, const SizeLimits& limits,
                    std::uint32_t most) {
    // A width of 0 stands for nothing found yet, so the comparisons with the best below are
    // guarded by it.
    SizeFound best;
    for (std::uint32_t width = 1; width <= std::min(most, limits.maxWidth); ++width) {
        if (limits.powersOfTwo && !IsPowerOfTwo(width)) {
            continue;
        }
        // No height of this width or a wider one could be better.
        if (best.width != 0 && !BetterSize(width, 1, best.width, best.height)) {
            // The area grows with the width even at height 1, so the loop can end here rather than
            // skip. With a best of 6 x 6, a sheet of 36 x 1 has the same area but a longer side,
            // and the search stops there.
            break;
        }
        // The rectangles themselves, disjoint inside it, bound it below.
        std::uint64_t area = 0;
        for (const PackRect& rect : list) {
            // One factor is widened before the product, so that large sides do not wrap in 32
            // bits.
            area += std::uint64_t{rect.width} * rect.height;
        }
        // Area over width, rounded up: an area of 50 at width 8 gives (50 + 7) / 8 = 7, as 6 rows
        // hold only 48. Padding, edge and extrusion are left out, which can only make the start
        // too low, never too high. The maximum with 1 keeps an empty list from starting at height
        // 0.
        const auto lowest = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (area + width - 1) / width));
        for (std::uint32_t height = lowest; height <= std::min(most, limits.maxHeight); ++height) {
            if (limits.powersOfTwo && !IsPowerOfTwo(height)) {
                continue;
            }
            // At a fixed width a greater height only adds area, so once one is no better than the
            // best, the rest of this width is not either.
            if (best.width != 0 && !BetterSize(width, height, best.width, best.height)) {
                break;
            }
            // Heights rise, so the first that places all is this width's best. It has already
            // passed the comparison above and may replace the best without another.
            if (PlacesAll(list, shape, width, height)) {
                best.width = width;
                best.height = height;
                break;
            }
        }
    }
    return best;
}

// Equal areas go on to the longer side: 4 x 4 and 8 x 2 both cover 16, and 4 is shorter than 8. In
// the last case 65536 x 65536 is 4,294,967,296, one more than 65535 x 65537. In 32 bits the first
// product would wrap to 0 and win wrongly, so the case needs 64-bit areas.
TEST(SizeSearchTest, BetterIsSmallerAreaThenShorterLongerSideThenNarrower) {
    const struct {
        std::uint32_t width, height, otherWidth, otherHeight;
        bool better;
    } cases[] = {
        {10, 10, 10, 11, true}, {10, 11, 10, 10, false}, {4, 4, 8, 2, true},
        {8, 2, 2, 8, false},    {2, 8, 8, 2, true},      {5, 5, 5, 5, false},
        {1, 100, 11, 10, true}, {65536, 65536, 65535, 65537, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BetterSize(c.width, c.height, c.otherWidth, c.otherHeight), c.better)
            << c.width << "x" << c.height << " against " << c.otherWidth << "x" << c.otherHeight;
    }
}

// Small lists of the shapes that make sizes hard, with every geometry.
struct Trial {
    PackRectList list;
    SheetShape shape;
    SizeLimits limits;
};

// The round number picks the kind of list and the geometry, the generator the amounts. How many
// numbers a call draws depends on the round and the count, so a trial is reproducible only if all
// the earlier rounds were drawn before it.
Trial RandomTrial(std::mt19937& random, int round) {
    Trial trial;
    const std::size_t count = 1 + random() % 9;
    for (std::size_t i = 0; i < count; ++i) {
        // Yields 1 to `most`, so no rectangle is empty; an empty one is never placed and would
        // leave the whole list without a size.
        const auto draw = [&random](std::uint32_t most) {
            return 1 + static_cast<std::uint32_t>(random() % most);
        };
        switch (round % 4) {
            case 0:
                // Values in braces are evaluated left to right, so width is drawn before height
                // with any compiler and the lists stay the same.
                trial.list.push_back({draw(12), draw(12), 0, 0});
                break;
            case 1:
                trial.list.push_back({draw(16), draw(3), 0, 0});
                break;
            case 2:
                // The first rectangle is a thin upright one, 1 to 4 wide and 11 to 20 high, among
                // others of at most 6 x 6. It alone sets a height that the rest need not fill.
                trial.list.push_back(i == 0 ? PackRect{draw(4), 10 + draw(10), 0, 0}
                                            : PackRect{draw(6), draw(6), 0, 0});
                break;
            default:
                trial.list.push_back({draw(8), draw(8), 0, 0});
                break;
        }
    }
    // The conditions use different moduli of the round, so padding, edge, extrusion and rotation
    // meet in varying combinations.
    trial.shape.padding = round % 3 == 0 ? static_cast<std::uint32_t>(random() % 3) : 0;
    // In the other rounds the edge keeps its default, which is not the same as setting it to 0.
    if (round % 5 == 1) {
        trial.shape.edge = static_cast<std::uint32_t>(random() % 3);
    }
    trial.shape.extrude = round % 7 == 2 ? 1 : 0;
    trial.shape.rotate = round % 2 == 1;
    // Limits of 8 to 27 a side can be too small for the list, which gives trials that have no size
    // at all. These rounds are odd multiples of 3, so rotation is on in them.
    if (round % 6 == 3) {
        trial.limits.maxWidth = 8 + static_cast<std::uint32_t>(random() % 20);
        trial.limits.maxHeight = 8 + static_cast<std::uint32_t>(random() % 20);
    }
    return trial;
}

// The most that the search may miss, as a share of the best area: it halves
// a width's heights as if packing were monotonic, and steps over widths.
// What it measured is in bench/README.md.
constexpr double kAreaMargin = 0.05;

// The 3,000 lists from seed 37, in shards that ctest runs side by side: the
// oracle's every size makes one list cost thousands of packings.
constexpr int kTrials = 3000;
constexpr int kTrialShards = 10;
// The parameter is the shard's number, from which the test works out its range of rounds: shard 2
// takes 600 up to but not including 900.
class EverySizeTest : public testing::TestWithParam<int> {};

TEST_P(EverySizeTest, ExactOverPowersOfTwoAndWithinTheMarginOtherwise) {
    std::mt19937 random(37);
    int equal = 0;
    int rounds = 0;
    double worst = 0;
    double total = 0;
    const int begin = GetParam() * kTrials / kTrialShards;
    const int end = (GetParam() + 1) * kTrials / kTrialShards;
    // Starts at 0 and not at the shard's first round, since the earlier trials must be drawn to
    // bring the generator to the right state. Starting at `begin` would give each later shard
    // other lists than a single run has.
    for (int round = 0; round < end; ++round) {
        Trial trial = RandomTrial(random, round);
        if (round < begin) {
            continue;
        }
        // Set before both searches, so that the oracle and the search work under the same limits.
        // It falls on the rounds whose lists hold rectangles of at most 8 x 8.
        trial.limits.powersOfTwo = round % 4 == 3;
        SCOPED_TRACE(std::to_string(round));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> heard;
        const SizeFound found =
            SmallestSheet(trial.list, trial.shape, trial.limits,
                          [&heard](std::uint32_t w, std::uint32_t h) { heard.emplace_back(w, h); });
        // The cap of 160 must be high enough for the lists drawn: if the oracle found nothing
        // below it while the search found a larger sheet, the check for 0 x 0 would fail.
        const SizeFound every = EverySize(trial.list, trial.shape, trial.limits, 160);
        // The callback must run once for each packing tried, no more and no less.
        ASSERT_EQ(heard.size(), found.tries);
        if (every.width == 0) {
            // Where no size within the limits places all, the search has to say so with 0 x 0
            // rather than return a sheet with misfits.
            ASSERT_EQ(found.width, 0u);
            ASSERT_EQ(found.height, 0u);
            continue;
        }
        ASSERT_NE(found.width, 0u);
        ASSERT_TRUE(PlacesAll(trial.list, trial.shape, found.width, found.height))
            << found.width << "x" << found.height;
        ASSERT_LE(found.width, trial.limits.maxWidth);
        ASSERT_LE(found.height, trial.limits.maxHeight);
        // Never better than every size: the oracle is right.
        ASSERT_FALSE(BetterSize(found.width, found.height, every.width, every.height));
        // Over powers of two no margin is granted: both sides must equal the oracle's, and the
        // sizes merely tried must be powers of two as well.
        if (trial.limits.powersOfTwo) {
            ASSERT_TRUE(IsPowerOfTwo(found.width) && IsPowerOfTwo(found.height));
            ASSERT_EQ(found.width, every.width);
            ASSERT_EQ(found.height, every.height);
            for (const auto& [w, h] : heard) {
                ASSERT_TRUE(IsPowerOfTwo(w) && IsPowerOfTwo(h)) << w << "x" << h;
            }
            continue;
        }
        ++rounds;
        // The excess area as a share of the best: 13 x 8 against 10 x 10 is 104 / 100 - 1 = 0.04,
        // within the margin. The products are taken in 64 bits before they become doubles.
        const double over = double(std::uint64_t{found.width} * found.height) /
                                double(std::uint64_t{every.width} * every.height) -
                            1;
        worst = std::max(worst, over);
        total += over;
        // Counts only the same width and height. Another sheet of the same area adds nothing to
        // the total excess, yet is not counted as equal.
        equal += found.width == every.width && found.height == every.height;
        ASSERT_LE(over, kAreaMargin) << found.width << "x" << found.height << " against "
                                     << every.width << "x" << every.height;
    }
    // A shard has 300 rounds, 75 of them over powers of two, so at most 225 are counted here, less
    // those that no size takes. The share demanded below applies to each shard by itself.
    std::printf("not over powers of two: %d of %d equal, %.2f %% over on average, %.2f %% at "
                "worst\n",
                equal, rounds, 100 * total / rounds, 100 * worst);
    // Most of them exact.
    EXPECT_GE(equal, rounds * 9 / 10);
}

// The range leaves out its end, so the shards run from 0 to 9.
INSTANTIATE_TEST_SUITE_P(FromSeed37, EverySizeTest, testing::Range(0, kTrialShards));

TEST(SizeSearchTest, LongerListsWithinTheMarginOfEverySize) {
    std::mt19937 random(41);
    int equal = 0;
    int rounds = 0;
    double worst = 0;
    for (int round = 0; round < 16; ++round) {
        // 15 to 30 rectangles with sides of 1 to 16, where the sharded trials have at most 9.
        PackRectList list(15 + random() % 16);
        for (PackRect& rect : list) {
            rect = {1 + static_cast<std::uint32_t>(random() % 16),
                    1 + static_cast<std::uint32_t>(random() % 16), 0, 0};
        }
        SheetShape shape;
        shape.padding = round % 3 == 0 ? 1 : 0;
        shape.rotate = round % 2 == 1;
        SCOPED_TRACE(std::to_string(round));
        const SizeFound found = SmallestSheet(list, shape, SizeLimits{});
        // Even a single row of 30 rectangles 16 wide with padding 1 between them comes to 480 + 29
        // = 509, so a cap of 700 leaves room, and the oracle must find a size for every list.
        const SizeFound every = EverySize(list, shape, SizeLimits{}, 700);
        ASSERT_NE(every.width, 0u);
        ASSERT_TRUE(PlacesAll(list, shape, found.width, found.height));
        ASSERT_FALSE(BetterSize(found.width, found.height, every.width, every.height));
        ++rounds;
        const double over = double(std::uint64_t{found.width} * found.height) /
                                double(std::uint64_t{every.width} * every.height) -
                            1;
        worst = std::max(worst, over);
        equal += found.width == every.width && found.height == every.height;
        // Does not stop the test as an ASSERT would, so the later rounds still count towards the
        // figures printed at the end.
        EXPECT_LE(over, kAreaMargin) << found.width << "x" << found.height << " against "
                                     << every.width << "x" << every.height;
    }
    std::printf("longer lists: %d of %d equal, %.2f %% over at worst\n", equal, rounds,
                100 * worst);
    EXPECT_GE(equal, rounds * 3 / 4);
}

// The braces fill a shape as width, height, padding, edge, extrusion, rotation, and the limits as
// largest width, largest height, powers of two. With a limit of 7 the largest power of two is 4,
// too small for a side of 5. With 8 x 7, a 5 x 3 rectangle takes 8 x 4.
TEST(SizeSearchTest, ListsThatNoSizeTakesAndTheEmptyList) {
    const struct {
        const char* name;
        PackRectList list;
        SheetShape shape;
        SizeLimits limits;
        std::uint32_t width, height;
    } cases[] = {
        {"nothing takes a 1 x 1 sheet", {}, {}, {}, 1, 1},
        {"an empty rectangle is never placed", {{3, 3, 0, 0}, {0, 2, 0, 0}}, {}, {}, 0, 0},
        {"above the largest width", {{30, 3, 0, 0}}, {}, {20, 100, false}, 0, 0},
        {"fits the largest width turned", {{30, 3, 0, 0}}, {0, 0, 0, 0, 0, true}, {20, 100, false},
         3, 30},
        {"no power of two within the limit", {{5, 5, 0, 0}}, {}, {7, 7, true}, 0, 0},
        {"the power of two within the limit", {{5, 3, 0, 0}}, {}, {8, 7, true}, 8, 4},
        {"edge and extrusion: 2 + 1 + 5 + 1 + 2", {{5, 5, 0, 0}}, {0, 0, 4, 2, 1}, {}, 11, 11},
        {"too large for any sheet", {{kLargestSide, 1, 0, 0}}, {0, 0, 1}, {}, 0, 0},
        {"a limit of 0", {{1, 1, 0, 0}}, {}, {0, 10, false}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SizeFound found = SmallestSheet(c.list, c.shape, c.limits);
        EXPECT_EQ(found.width, c.width);
        EXPECT_EQ(found.height, c.height);
    }
}

TEST(SizeSearchTest, AStripTakesANarrowSheetWhereASquareWouldBeLarge) {
    // One long strip and squares: the square would be the strip's length.
    PackRectList list = {{32, 1024, 0, 0}};
    // 112 squares of 64 cover 458,752 and the strip 32,768. At a height of 1024 the squares stand
    // in 7 columns of 16, and with the strip that makes 7 x 64 + 32 = 480 wide, so 512 x 1024
    // holds all. Half that area, 262,144, would be less than the rectangles themselves.
    const PackRectList squares = Repeated({64, 64, 0, 0}, 112);
    list.insert(list.end(), squares.begin(), squares.end());
    const SizeFound pot = SmallestSheet(list, SheetShape{}, SizeLimits{4096, 4096, true});
    EXPECT_EQ(pot.width, 512u);
    EXPECT_EQ(pot.height, 1024u);
    const SizeFound any = SmallestSheet(list, SheetShape{}, SizeLimits{});
    EXPECT_TRUE(PlacesAll(list, SheetShape{}, any.width, any.height));
    // The area of the strip and the squares, 491,520, is the bound.
    EXPECT_LE(std::uint64_t{any.width} * any.height, 512u * 1024u);
    // A result below this would mean overlapping or missing rectangles. The bound can be met, as
    // 480 x 1024 is exactly 491,520.
    EXPECT_GE(std::uint64_t{any.width} * any.height, 491520u);
}

TEST(SizeSearchTest, SheetsAtTheLargestSizeAndTheLastAtItsOwn) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    PackRectList list = sequence.Unpacked();
    list.resize(300);
    const struct {
        const char* name;
        SheetShape shape;
        SizeLimits limits;
        std::size_t maxSheets;
    } cases[] = {
        {"several sheets", {0, 0, 1}, {150, 100, false}, 0},
        {"powers of two, rotated", {0, 0, 0, 2, 1, true}, {128, 200, true}, 0},
        {"one sheet that holds all", {}, {}, 0},
        {"too few sheets: the last keeps its misfits", {}, {64, 64, false}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PackedSheet> sheets = PackSheetsSized(list, c.shape, c.limits, c.maxSheets);
        ASSERT_FALSE(sheets.empty());
        // Counts how often each rectangle of the list turns up; `source` gives a sheet's
        // rectangles as indices into that list.
        std::vector<int> seen(list.size(), 0);
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            const PackedSheet& sheet = sheets[s];
            for (const std::uint32_t source : sheet.source) {
                ++seen[source];
            }
            // Sheets before the last, and a last one that still has misfits, must keep the largest
            // size. Only a last sheet that places all goes on to the comparison with its own
            // search.
            if (s + 1 < sheets.size() || sheet.Figures().unplaced != 0) {
                EXPECT_EQ(sheet.shape.width, LargestWidth(c.limits)) << s;
                EXPECT_EQ(sheet.shape.height, LargestHeight(c.limits)) << s;
                continue;
            }
            // The last at the size found for its own rectangles, placing
            // them all.
            const SizeFound own = SmallestSheet(sheet.sizes, c.shape, c.limits);
            EXPECT_EQ(sheet.shape.width, own.width);
            EXPECT_EQ(sheet.shape.height, own.height);
            EXPECT_EQ(sheet.Figures().placed, sheet.rects.size());
        }
        // Counting the entries that are exactly 1 catches both a lost rectangle and one put on two
        // sheets. The misfits of the last sheet count too, as they remain in its `source`.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(list.size()));
        // A maximum of 0 sets no limit on the number of sheets, so nothing may be left over.
        if (c.maxSheets == 0) {
            EXPECT_EQ(sheets.back().Figures().unplaced, 0u);
        }
    }
}

// The smallest square of a geometry against trying every side from 1: the
// first side that places all, its bound never above it, and the sides it
// reports all within the search. With rotation some lists take a smaller
// square than upright, which an upright search would miss.
TEST(SizeSearchTest, TheSmallestSquareIsTheFirstSideThatPlacesAllInEveryGeometry) {
    std::mt19937 draw(29);
    const auto side = [&draw] { return static_cast<std::uint32_t>(1 + draw() % 12); };
    const struct {
        const char* name;
        SheetShape shape;
    } shapes[] = {
        {"plain", {}},
        {"padding", {0, 0, 3}},
        {"an edge of 0 with padding", {0, 0, 3, 0}},
        {"an edge above the padding", {0, 0, 1, 4}},
        {"extrusion, edge and padding", {0, 0, 2, 1, 2}},
        {"rotation", {0, 0, 0, std::nullopt, 0, true}},
        {"rotation with padding", {0, 0, 2, std::nullopt, 0, true}},
        {"rotation, extrusion and an edge above the padding", {0, 0, 1, 3, 1, true}},
    };
    int smallerTurned = 0;
    for (int round = 0; round < 30; ++round) {
        PackRectList list(1 + draw() % 9);
        for (PackRect& rect : list) {
            rect = PackRect{side(), side(), 0, 0};
        }
        for (const auto& s : shapes) {
            SCOPED_TRACE(std::string(s.name) + ", round " + std::to_string(round));
            std::vector<std::uint32_t> heard;
            const SideSearch found =
                SmallestSquare(list, s.shape, [&](std::uint32_t side) { heard.push_back(side); });
            // Tries sides upward without assuming that a larger square always holds what a smaller
            // one held. The loop has no upper limit, so it relies on lists that some square can
            // take.
            std::uint32_t first = 1;
            while (!PlacesAll(list, s.shape, first, first)) {
                ++first;
            }
            EXPECT_EQ(found.side, first);
            EXPECT_LE(found.lowerBound, first);
            ASSERT_FALSE(heard.empty());
            // The search must begin at its lower bound and finish on the side it returns, so the
            // order of the reported sides matters here.
            EXPECT_EQ(heard.front(), found.lowerBound);
            EXPECT_EQ(heard.back(), found.side);
            // The same list and geometry without rotation; the comparison adds 1 when turning gave
            // a smaller square.
            if (s.shape.rotate) {
                SheetShape upright = s.shape;
                upright.rotate = false;
                smallerTurned += found.side < SmallestSquare(list, upright).side;
            }
        }
    }
    // Across the 30 rounds and three rotating shapes, at least one square must shrink by turning.
    // Otherwise the cases with rotation would pass even if it were ignored.
    EXPECT_GT(smallerTurned, 0);
    // A rectangle no square takes, and nothing at all.
    EXPECT_EQ(SmallestSquare({{kLargestSide, 1, 0, 0}}, SheetShape{0, 0, 1}).side, 0u);
    // An edge of 3 on both sides takes 6, and one unit inside makes 7, in line with the 1 x 1
    // sheet of an empty list without an edge.
    EXPECT_EQ(SmallestSquare({}, SheetShape{0, 0, 0, 3}).side, 7u);
}

// `largest` is the shorter of the two limits, since a square has to keep within both: 150 x 100
// allows a side of 100, and 128 x 200 one of 128.
TEST(SizeSearchTest, SquaresAtTheLargestSideAndTheLastAtItsOwn) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    PackRectList list = sequence.Unpacked();
    list.resize(300);
    const struct {
        const char* name;
        SheetShape shape;
        SizeLimits limits;
        std::size_t maxSheets;
        std::uint32_t largest;
    } cases[] = {
        {"several squares, the shorter side of the bound", {0, 0, 1}, {150, 100, false}, 0, 100},
        {"an edge and extrusion", {0, 0, 0, 2, 1}, {128, 200, false}, 0, 128},
        {"one square that holds all", {}, {}, 0, kLargestSide},
        {"too few sheets: the last keeps its misfits", {}, {64, 64, false}, 2, 64},
        {"rotation", {0, 0, 1, std::nullopt, 0, true}, {100, 120, false}, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SideSearch last;
        const std::vector<PackedSheet> sheets =
            PackSheetsSquare(list, c.shape, c.limits, c.maxSheets, {}, &last);
        ASSERT_FALSE(sheets.empty());
        std::vector<int> seen(list.size(), 0);
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            const PackedSheet& sheet = sheets[s];
            for (const std::uint32_t source : sheet.source) {
                ++seen[source];
            }
            EXPECT_EQ(sheet.shape.width, sheet.shape.height) << s;
            if (s + 1 < sheets.size() || sheet.Figures().unplaced != 0) {
                EXPECT_EQ(sheet.shape.width, c.largest) << s;
                continue;
            }
            // This search is given no limits, only the last sheet's own rectangles. Both the side
            // and the lower bound handed out through `last` must match it.
            const SideSearch own = SmallestSquare(sheet.sizes, c.shape);
            EXPECT_EQ(sheet.shape.width, own.side);
            EXPECT_EQ(last.side, own.side);
            EXPECT_EQ(last.lowerBound, own.lowerBound);
            EXPECT_EQ(sheet.Figures().placed, sheet.rects.size());
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(list.size()));
        if (c.maxSheets == 0) {
            EXPECT_EQ(sheets.back().Figures().unplaced, 0u);
        } else {
            // With two sheets of 64 the last keeps misfits at the largest side, so no search sized
            // it and the side told is 0.
            EXPECT_EQ(last.side, 0u);
        }
    }
}

// The last sheet's size is told where a search gave it, and only there.
TEST(SizeSearchTest, TheLastSheetsSearchIsToldWhereItSizedTheSheet) {
    const PackRectList list = {{40, 40, 0, 0}, {40, 40, 0, 0}, {30, 10, 0, 0}, {200, 1, 0, 0}};
    SizeFound found;
    std::vector<PackedSheet> sheets =
        PackSheetsSized(list, SheetShape{}, SizeLimits{50, 50, false}, 0, {}, &found);
    // 200 wide fits no sheet: the last keeps it, at the largest size.
    EXPECT_EQ(found.width, 0u);
    // The size told is 0 although the sheet itself is 50 wide, so a caller can tell a size that
    // was searched for from the largest one used for misfits.
    EXPECT_EQ(sheets.back().shape.width, 50u);
    // The same list without the 200 wide strip. `found` is still 0 from the call before, so a
    // width other than 0 afterwards must come from this one.
    sheets = PackSheetsSized({list.begin(), list.end() - 1}, SheetShape{},
                             SizeLimits{50, 50, false}, 0, {}, &found);
    // Two squares of 40 need 80 in one direction and cannot share a 50 x 50 sheet, while the 30 x
    // 10 fits the strip of 10 left beside one of them.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets.back().shape.width, found.width);
    EXPECT_EQ(sheets.back().shape.height, found.height);
    EXPECT_NE(found.width, 0u);
}

}  // namespace
