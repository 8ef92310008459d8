#include "SheetPacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

// Sides alike bounded across and along.
PackRectList RandomList(std::mt19937& random, std::size_t count, std::uint32_t most) {
    return morvane::RandomList(random, count, most, most);
}

bool PlacesAll(PackRectList list, std::uint32_t side) {
    PackRects(list, side);
    return std::none_of(list.begin(), list.end(), IsUnplaced);
}

TEST(SheetPackingTest, ASquareSheetIsPackRectsLayoutForLayout) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1, 0));
    std::mt19937 random(3);
    const PackRectList lists[] = {sequence.Unpacked(), RandomList(random, 2000, 60)};
    for (const PackRectList& list : lists) {
        for (const std::uint32_t side : {1u, 100u, 512u, 3000u}) {
            SCOPED_TRACE(side);
            PackRectList square = list, sheet = list;
            PackRects(square, side);
            PackRects(sheet, side, side);
            EXPECT_EQ(FindDifference(sheet, square), "");
            const PackedSheet packed = PackOneSheet(list, All(list), SheetShape{side, side, 0});
            EXPECT_EQ(FindDifference(packed.rects, square), "");
            for (std::size_t i = 0; i < list.size(); ++i) {
                ASSERT_EQ(packed.sizes[i], list[packed.source[i]]) << i;
            }
            // The figures are those of the packing.
            const PackingFigures figures = packed.Figures();
            EXPECT_EQ(figures.placed + figures.unplaced, list.size());
            EXPECT_EQ(figures.placed, static_cast<std::size_t>(std::count_if(
                                          square.begin(), square.end(),
                                          [](const PackRect& r) { return !IsUnplaced(r); })));
        }
    }
    // Part-way, with the leaves, as PackRectsSteps.
    const PackRectList list = sequence.Unpacked();
    PackRectList steps = list;
    std::vector<PackRect> leaves;
    PackRectsSteps(steps, 512, 300, &leaves);
    const PackedSheet packed = PackOneSheet(list, All(list), SheetShape{}, 300, true);
    EXPECT_EQ(FindDifference(packed.rects, steps), "");
    EXPECT_EQ(packed.leaves, leaves);
    EXPECT_EQ(packed.step, 300u);
}

TEST(SheetPackingTest, AWideSheetHoldsItsRectanglesWithinItsShape) {
    std::mt19937 random(5);
    const PackRectList list = RandomList(random, 500, 40);
    const struct {
        std::uint32_t width, height;
    } shapes[] = {{1000, 100}, {100, 1000}, {37, 2000}, {1, 1}, {2147483647, 3}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        PackRectList packed = list;
        PackRects(packed, shape.width, shape.height);
        std::size_t placed = 0;
        for (std::size_t i = 0; i < packed.size(); ++i) {
            const PackRect& a = packed[i];
            if (IsUnplaced(a)) {
                continue;
            }
            ++placed;
            ASSERT_GE(a.x, 0);
            ASSERT_GE(a.y, 0);
            ASSERT_LE(std::uint64_t(a.x) + a.width, shape.width);
            ASSERT_LE(std::uint64_t(a.y) + a.height, shape.height);
            for (std::size_t j = i + 1; j < packed.size(); ++j) {
                const PackRect& b = packed[j];
                if (!IsUnplaced(b)) {
                    ASSERT_TRUE(std::int64_t(a.x) + a.width <= b.x ||
                                std::int64_t(b.x) + b.width <= a.x ||
                                std::int64_t(a.y) + a.height <= b.y ||
                                std::int64_t(b.y) + b.height <= a.y)
                        << i << " and " << j;
                }
            }
        }
        if (shape.width > 1) {
            EXPECT_GT(placed, 1u);
        }
    }
}

// Two placed rectangles at least `padding` apart across or down, and each at
// least `padding` from every edge of the sheet.
void ExpectPadded(const PackedSheet& sheet, std::uint32_t padding) {
    const std::int64_t p = padding;
    for (std::size_t i = 0; i < sheet.step; ++i) {
        const PackRect& a = sheet.rects[i];
        if (IsUnplaced(a)) {
            continue;
        }
        ASSERT_EQ(a.width, sheet.sizes[i].width);
        ASSERT_EQ(a.height, sheet.sizes[i].height);
        ASSERT_GE(a.x, p) << i;
        ASSERT_GE(a.y, p) << i;
        ASSERT_LE(a.x + std::int64_t{a.width} + p, std::int64_t{sheet.shape.width}) << i;
        ASSERT_LE(a.y + std::int64_t{a.height} + p, std::int64_t{sheet.shape.height}) << i;
        for (std::size_t j = i + 1; j < sheet.step; ++j) {
            const PackRect& b = sheet.rects[j];
            if (IsUnplaced(b)) {
                continue;
            }
            const std::int64_t across = std::max(b.x - (a.x + std::int64_t{a.width}),
                                                 a.x - (b.x + std::int64_t{b.width}));
            const std::int64_t down = std::max(b.y - (a.y + std::int64_t{a.height}),
                                               a.y - (b.y + std::int64_t{b.height}));
            ASSERT_GE(std::max(across, down), p) << i << " and " << j;
        }
    }
}

TEST(SheetPackingTest, PaddingKeepsItsDistanceFromNeighboursAndEdges) {
    std::mt19937 random(11);
    const PackRectList list = RandomList(random, 1500, 30);
    for (const std::uint32_t padding : {1u, 2u, 7u}) {
        for (const SheetShape shape : {SheetShape{512, 512, padding}, SheetShape{700, 200, padding}}) {
            SCOPED_TRACE(padding);
            const PackedSheet sheet = PackOneSheet(list, All(list), shape);
            const PackingFigures figures = sheet.Figures();
            EXPECT_GT(figures.placed, 20u);
            EXPECT_GT(figures.unplaced, 0u);
            ExpectPadded(sheet, padding);
            // The padded packing is the plain one of the grown sizes.
            PackRectList grown = list;
            for (PackRect& rect : grown) {
                rect.width += padding;
                rect.height += padding;
            }
            PackRects(grown, shape.width - padding, shape.height - padding);
            for (std::size_t i = 0; i < grown.size(); ++i) {
                ASSERT_EQ(IsUnplaced(grown[i]), IsUnplaced(sheet.rects[i])) << i;
                if (!IsUnplaced(grown[i])) {
                    ASSERT_EQ(sheet.rects[i].x, grown[i].x + std::int32_t(padding)) << i;
                    ASSERT_EQ(sheet.rects[i].y, grown[i].y + std::int32_t(padding)) << i;
                }
            }
        }
    }
    // Exactly room for one with its padding all round, and none without.
    const PackRectList one = {{10, 10, 0, 0}};
    EXPECT_EQ(PackOneSheet(one, All(one), SheetShape{14, 14, 2}).Figures().placed, 1u);
    EXPECT_EQ(PackOneSheet(one, All(one), SheetShape{13, 14, 2}).Figures().placed, 0u);
    EXPECT_EQ(PackOneSheet(one, All(one), SheetShape{3, 3, 5}).Figures().unplaced, 1u);
    const PackedSheet alone = PackOneSheet(one, All(one), SheetShape{14, 14, 2});
    EXPECT_EQ(alone.rects[0], (PackRect{10, 10, 2, 2}));
}

TEST(SheetPackingTest, EveryRectangleStandsOnExactlyOneSheet) {
    std::mt19937 random(13);
    PackRectList list = RandomList(random, 600, 50);
    // Two that no sheet can take.
    list.push_back({300, 10, 0, 0});
    list.push_back({10, 201, 0, 0});
    const struct {
        SheetShape shape;
        std::size_t maxSheets;
    } cases[] = {{{256, 200, 0}, 0}, {{256, 200, 3}, 0}, {{256, 200, 0}, 2}, {{128, 128, 1}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape.padding) + " " + std::to_string(c.maxSheets));
        std::size_t heard = 0;
        const std::vector<PackedSheet> sheets =
            PackSheets(list, c.shape, c.maxSheets, [&heard](std::size_t sheet) {
                EXPECT_EQ(sheet, heard + 1);
                heard = sheet;
            });
        ASSERT_FALSE(sheets.empty());
        EXPECT_EQ(heard, sheets.size());
        if (c.maxSheets != 0) {
            EXPECT_EQ(sheets.size(), c.maxSheets);
        }
        std::vector<int> seen(list.size(), 0);
        std::size_t unplaced = 0;
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            const PackedSheet& sheet = sheets[s];
            ExpectPadded(sheet, c.shape.padding);
            for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
                ++seen[sheet.source[i]];
                ASSERT_EQ(sheet.sizes[i], list[sheet.source[i]]);
                if (IsUnplaced(sheet.rects[i])) {
                    // Only the last sheet keeps its misfits.
                    ASSERT_EQ(s + 1, sheets.size());
                    ++unplaced;
                }
            }
            if (s + 1 < sheets.size()) {
                EXPECT_EQ(sheet.passedOn, FiguresOf(sheets[s + 1].rects).placed +
                                              FiguresOf(sheets[s + 1].rects).unplaced +
                                              sheets[s + 1].passedOn);
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(list.size()));
        if (c.maxSheets == 0) {
            // As many sheets as place anything: only the two too large stay.
            EXPECT_EQ(unplaced, 2u);
        } else {
            EXPECT_GT(unplaced, 2u);
        }
    }
}

// The sheets as the plain way makes them, the oracle: each sheet packs
// every rectangle still to place, and passes its misfits on whole.
std::vector<PackedSheet> SheetsOneByOne(const PackRectList& list, const SheetShape& shape,
                                        std::size_t maxSheets) {
    std::vector<std::uint32_t> remaining = All(list);
    std::vector<PackedSheet> sheets;
    while (true) {
        PackedSheet sheet = PackOneSheet(list, remaining, shape);
        const bool placedAny = sheet.Figures().placed != 0;
        if (!placedAny && !sheets.empty()) {
            break;
        }
        if (!sheets.empty()) {
            PackedSheet& last = sheets.back();
            PackedSheet kept;
            kept.shape = last.shape;
            for (std::size_t i = 0; i < last.rects.size(); ++i) {
                if (!IsUnplaced(last.rects[i])) {
                    kept.rects.push_back(last.rects[i]);
                    kept.sizes.push_back(last.sizes[i]);
                    kept.source.push_back(last.source[i]);
                    kept.turned.push_back(last.turned[i]);
                }
            }
            kept.step = kept.rects.size();
            kept.passedOn = last.rects.size() - kept.rects.size();
            last = kept;
        }
        remaining.clear();
        for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
            if (IsUnplaced(sheet.rects[i])) {
                remaining.push_back(sheet.source[i]);
            }
        }
        sheets.push_back(std::move(sheet));
        if (remaining.empty() || !placedAny || sheets.size() == maxSheets) {
            return sheets;
        }
    }
    return sheets;
}

TEST(SheetPackingTest, SheetsAreThoseOfPackingEachWithEveryRectangleLeft) {
    std::mt19937 random(23);
    for (int trial = 0; trial < 120; ++trial) {
        // Few sizes, many copies of each, and some that no sheet takes.
        PackRectList list;
        const int sizes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < sizes; ++i) {
            const PackRectList copies =
                Repeated(RandomList(random, 1, 1 + random() % 40).front(),
                         1 + static_cast<int>(random() % 60));
            list.insert(list.end(), copies.begin(), copies.end());
        }
        const PackRectList others = RandomList(random, random() % 20, 45);
        list.insert(list.end(), others.begin(), others.end());
        std::shuffle(list.begin(), list.end(), random);
        SheetShape shape{1 + static_cast<std::uint32_t>(random() % 60),
                         1 + static_cast<std::uint32_t>(random() % 60),
                         trial % 4 == 0 ? static_cast<std::uint32_t>(random() % 3) : 0};
        // The other geometry in some: an edge, extrusion, rotation.
        if (trial % 5 == 1) {
            shape.edge = static_cast<std::uint32_t>(random() % 3);
            shape.extrude = static_cast<std::uint32_t>(random() % 2);
        }
        shape.rotate = trial % 3 == 1;
        const std::size_t maxSheets = trial % 3 == 0 ? 1 + random() % 4 : 0;
        SCOPED_TRACE(std::to_string(trial));
        const std::vector<PackedSheet> sheets = PackSheets(list, shape, maxSheets);
        const std::vector<PackedSheet> expected = SheetsOneByOne(list, shape, maxSheets);
        ASSERT_EQ(sheets.size(), expected.size());
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(FindDifference(sheets[s].rects, expected[s].rects), "");
            EXPECT_EQ(sheets[s].sizes, expected[s].sizes);
            EXPECT_EQ(sheets[s].source, expected[s].source);
            EXPECT_EQ(sheets[s].turned, expected[s].turned);
            EXPECT_EQ(sheets[s].step, expected[s].step);
            EXPECT_EQ(sheets[s].passedOn, expected[s].passedOn);
        }
    }
}

TEST(SheetPackingTest, ManySheetsHoldTheListOnce) {
    // A sheet each: sheets that kept room for every rectangle still to
    // place held the list's square.
    const struct {
        PackRect rect;
        int count;
        SheetShape shape;
    } cases[] = {{{1, 1, 0, 0}, 5000, {1, 1, 0}},
                 {{32, 32, 0, 0}, 4000, {64, 64, 0}},
                 {{3, 3, 0, 0}, 3000, {5, 5, 1}}};
    for (const auto& c : cases) {
        const PackRectList list = Repeated(c.rect, c.count);
        const std::vector<PackedSheet> sheets = PackSheets(list, c.shape, 0);
        std::size_t held = 0;
        std::size_t placed = 0;
        for (const PackedSheet& sheet : sheets) {
            held += sheet.rects.capacity() + sheet.sizes.capacity() + sheet.source.capacity();
            placed += sheet.Figures().placed;
        }
        EXPECT_EQ(placed, list.size());
        EXPECT_LE(held, 3 * list.size());
    }
}

TEST(SheetPackingTest, PacksWholeStopsAtTheFirstMisfitOfPackRects) {
    std::mt19937 random(19);
    for (int trial = 0; trial < 200; ++trial) {
        const PackRectList list = RandomList(random, 1 + random() % 30, 20);
        const std::uint32_t width = 10 + random() % 60, height = 10 + random() % 60;
        PackRectList whole = list, early = list;
        PackRects(whole, width, height);
        const auto misfit = std::find_if(whole.begin(), whole.end(), IsUnplaced);
        ASSERT_EQ(PacksWhole(early, width, height), misfit == whole.end());
        // Up to and with the first misfit as PackRects has them; the rest
        // untried, in sorted order, as they came in.
        const auto tried = static_cast<std::size_t>(misfit - whole.begin()) +
                           (misfit == whole.end() ? 0 : 1);
        PackRectList sorted = list;
        PackRectsSteps(sorted, width, height, std::size_t{0});
        for (std::size_t i = 0; i < list.size(); ++i) {
            ASSERT_EQ(early[i], i < tried ? whole[i] : sorted[i]) << trial << " " << i;
        }
    }
}

// The smallest side by trying every side from 1: the oracle.
std::uint32_t SmallestByEverySide(const PackRectList& list, std::uint32_t padding,
                                  std::uint32_t most) {
    for (std::uint32_t side = 1; side <= most; ++side) {
        if (side > padding &&
            PackOneSheet(list, All(list), SheetShape{side, side, padding}).Figures().unplaced ==
                0) {
            return side;
        }
    }
    return 0;
}

// Lists of up to `most` rectangles of the shapes that make the side search
// hard.
PackRectList ShapedList(std::mt19937& random, int kind, std::uint32_t most = 20) {
    const std::size_t count = 1 + random() % most;
    PackRectList list;
    for (std::size_t i = 0; i < count; ++i) {
        const auto draw = [&random](std::uint32_t most) {
            return 1 + static_cast<std::uint32_t>(random() % most);
        };
        switch (kind) {
            case 0:  // small sides
                list.push_back({draw(12), draw(12), 0, 0});
                break;
            case 1: {  // one area, of many shapes
                static const std::uint32_t kWidths[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 15, 18};
                const std::uint32_t width = kWidths[random() % std::size(kWidths)];
                list.push_back({width, 360 / width, 0, 0});
                break;
            }
            case 2:  // half tiny, half large
                list.push_back(i % 2 == 0 ? PackRect{draw(3), draw(3), 0, 0}
                                          : PackRect{20 + draw(30), 20 + draw(30), 0, 0});
                break;
            case 3:  // wide and thin
                list.push_back({draw(60), draw(3), 0, 0});
                break;
            case 4:  // tall and narrow
                list.push_back({draw(3), draw(60), 0, 0});
                break;
            case 5:  // a few, of any shape
                if (i < 3) {
                    list.push_back({draw(40), draw(40), 0, 0});
                }
                break;
            case 6:  // log-uniform
                list.push_back({1u << (random() % 7), 1u << (random() % 7), 0, 0});
                break;
            default: {
                // One area, no side below 8: a rest that an equal fit
                // leaves on a growing edge takes nothing for several sides.
                static const std::uint32_t kWidths[] = {8, 9, 10, 12, 15, 18, 20, 24, 30, 36, 40, 45};
                const std::uint32_t width = kWidths[random() % std::size(kWidths)];
                list.push_back({width, 360 / width, 0, 0});
                break;
            }
        }
    }
    return list;
}

// The random lists the side search is checked on; each trial draws from a
// source of its own, so that the shards below take them apart. The last
// ones are long enough for a replay to give up before its end.
constexpr int kSearchTrials = 4600;
constexpr int kLongSearchTrials = 16;
constexpr int kSearchShards = 8;

struct SearchTrial {
    int kind = 0;
    PackRectList list;
    std::uint32_t padding = 0;
};

SearchTrial SearchTrialOf(int trial) {
    std::mt19937 random(17 + static_cast<std::uint32_t>(trial));
    SearchTrial made;
    made.kind = trial % 8;
    made.list = ShapedList(random, made.kind, trial < kSearchTrials ? 20 : 400);
    made.padding = trial % 3 == 0 ? random() % 4 : 0;
    return made;
}

TEST(SheetPackingTest, TheSmallestSideIsTheFirstOfEverySideThatPlacesAll) {
    // Placing all at 15 but not at 16: a search that halves would miss 15.
    const PackRectList notMonotonic = {{8, 1, 0, 0}, {7, 5, 0, 0}, {5, 7, 0, 0}, {4, 4, 0, 0},
                                       {7, 6, 0, 0}};
    ASSERT_FALSE(PlacesAll(notMonotonic, 14));
    ASSERT_TRUE(PlacesAll(notMonotonic, 15));
    ASSERT_FALSE(PlacesAll(notMonotonic, 16));
    const SideSearch found = SmallestSide(notMonotonic, 0);
    EXPECT_EQ(found.side, 15u);
    // 136 pixels in all, 8 the longest side.
    EXPECT_EQ(found.lowerBound, 12u);

    int notMonotonicLists = 0;
    std::size_t tries = 0;
    std::size_t everySide = 0;
    for (int trial = 0; trial < kSearchTrials; ++trial) {
        const SearchTrial t = SearchTrialOf(trial);
        SCOPED_TRACE(trial);
        std::size_t tried = 0;
        const SideSearch search = SmallestSide(t.list, t.padding, [&tried](std::uint32_t) { ++tried; });
        ASSERT_NE(search.side, 0u);
        tries += tried;
        everySide += search.side - search.lowerBound + 1;
        for (std::uint32_t larger = search.side + 1; larger <= search.side + 40; ++larger) {
            if (PackOneSheet(t.list, All(t.list), SheetShape{larger, larger, t.padding})
                    .Figures()
                    .unplaced != 0) {
                ++notMonotonicLists;
                break;
            }
        }
    }
    // Enough lists where a larger side fails again, and sides skipped.
    EXPECT_GE(notMonotonicLists, 10);
    EXPECT_LT(tries, everySide);
}

// Each list's side against trying every side, in shards that ctest runs
// side by side: checking every skipped side is slow under the sanitizers.
class SideSearchShard : public testing::TestWithParam<int> {};

TEST_P(SideSearchShard, EveryListsSideIsTheFirstOfEverySideAndSkipsOnlyWhatPacksTheSame) {
    for (int trial = GetParam(); trial < kSearchTrials + kLongSearchTrials;
         trial += kSearchShards) {
        const SearchTrial t = SearchTrialOf(trial);
        const std::uint32_t padding = t.padding;
        SCOPED_TRACE(std::to_string(trial) + " kind " + std::to_string(t.kind) + " padding " +
                     std::to_string(padding));
        std::vector<std::uint32_t> tried;
        const SideSearch search =
            SmallestSide(t.list, padding, [&tried](std::uint32_t side) { tried.push_back(side); });
        const std::uint32_t side = SmallestByEverySide(t.list, padding, 4000);
        ASSERT_NE(side, 0u);
        ASSERT_EQ(search.side, side);
        ASSERT_LE(search.lowerBound, search.side);
        // From the bound up, in order, the last the side found: a side that
        // is skipped fails as the one tried before it.
        ASSERT_EQ(tried.front(), search.lowerBound);
        ASSERT_EQ(tried.back(), search.side);
        ASSERT_TRUE(std::is_sorted(tried.begin(), tried.end()));
        ASSERT_EQ(std::adjacent_find(tried.begin(), tried.end()), tried.end());
        // Every side skipped packs as the one tried before it, up to its
        // misfit: the rectangles grown by the padding into the side less it.
        PackRectList grown = t.list;
        for (PackRect& rect : grown) {
            rect = PackRect{rect.width + padding, rect.height + padding, 0, 0};
        }
        for (std::size_t i = 0; i + 1 < tried.size(); ++i) {
            const auto packed = [&grown, padding](std::uint32_t at) {
                PackRectList attempt = grown;
                PacksWhole(attempt, at - padding, at - padding);
                return attempt;
            };
            const PackRectList before = packed(tried[i]);
            for (std::uint32_t skipped = tried[i] + 1; skipped < tried[i + 1]; ++skipped) {
                ASSERT_EQ(FindDifference(packed(skipped), before), "") << skipped;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RandomLists, SideSearchShard, testing::Range(0, kSearchShards));

TEST(SheetPackingTest, AnEqualFitOnAGrowingEdgeSkipsTheSidesItsRestTakesNothingAt) {
    // At 14 the 7 x 4 fills the 4 high leaf below the 10 x 10 to the bottom
    // edge, and at 17 the 7 wide leaf beside it to the right edge. One side
    // on, each leaves a rest on that edge, too low for the 1 x 12 for
    // several sides: 15 and 16 pack as 14 (the leaf beside is 7 wide at
    // 17), 18 to 21 as 17 (the 1 x 12 fits below at 22).
    const PackRectList list = {{10, 10, 0, 0}, {1, 12, 0, 0}, {7, 4, 0, 0}};
    std::vector<std::uint32_t> tried;
    const SideSearch search =
        SmallestSide(list, 0, [&tried](std::uint32_t side) { tried.push_back(side); });
    EXPECT_EQ(search.side, SmallestByEverySide(list, 0, 40));
    EXPECT_EQ(tried, (std::vector<std::uint32_t>{12, 14, 17, 22}));
}

TEST(SheetPackingTest, TwoRectanglesOfAnySizeTakeATryOrTwo) {
    const struct {
        PackRect rect;
        std::uint32_t side;
    } cases[] = {{{1000, 1000, 0, 0}, 2000},
                 {{100000000, 100000000, 0, 0}, 200000000},
                 {{1073741823, 1073741823, 0, 0}, 2147483646},
                 {{1073741823, 3, 0, 0}, 1073741823}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        std::size_t tried = 0;
        const SideSearch search =
            SmallestSide(Repeated(c.rect, 2), 0, [&tried](std::uint32_t) { ++tried; });
        EXPECT_EQ(search.side, c.side);
        EXPECT_LE(tried, 2u);
    }
}

TEST(SheetPackingTest, TheLowerBoundAndTheListsNoSideTakes) {
    const struct {
        const char* name;
        PackRectList list;
        std::uint32_t padding;
        std::uint64_t lowerBound;
        std::uint32_t side;
    } cases[] = {
        {"empty", {}, 0, 1, 1},
        {"empty padded", {}, 3, 4, 4},
        {"one", {{5, 9, 0, 0}}, 0, 9, 9},
        {"one padded", {{5, 9, 0, 0}}, 2, 13, 13},
        // Area: 4 x 25 = 100, so at least 10 a side; 2 x 2 of 5 fit in 10.
        {"four squares", Repeated({5, 5, 0, 0}, 4), 0, 10, 10},
        {"longest side", {{1, 40, 0, 0}, {1, 1, 0, 0}}, 0, 40, 40},
        {"widest stacked", {{kLargestSide, 2, 0, 0}, {kLargestSide, 2, 0, 0}}, 0, kLargestSide,
         kLargestSide},
        {"too large for any", Repeated({kLargestSide, kLargestSide, 0, 0}, 2), 0, 3037000499u, 0},
        // Side by side they need twice their side, one more than the largest.
        {"two too wide", Repeated({1073741824, 1073741824, 0, 0}, 2), 0, 1518500250u, 0},
        {"too long once padded", {{kLargestSide, 1, 0, 0}}, 1, std::uint64_t{kLargestSide} + 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SideSearch search = SmallestSide(c.list, c.padding);
        EXPECT_EQ(search.lowerBound, c.lowerBound);
        EXPECT_EQ(search.side, c.side);
    }
}

}  // namespace
