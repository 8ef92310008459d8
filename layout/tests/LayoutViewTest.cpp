/*
 * Tests what is read off a finished packing: its fill ratio, its misfits, one sheet cut back to a
 * step, and the message of a size search that failed. Lists are parsed from text and packed with
 * MakeListLayout, and the whole packing then serves as the reference for the views that
 * SheetAtStep and ShownSheet take from it. Both count sheets from 1. A sheet's rows are in packing
 * order, and its source indices lead back to the list's own entries.
 */
#include "LayoutView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace morvane;

namespace {

TEST(LayoutViewTest, TheFillRatioIsRoundedHalfUpToAHundredthOfAPercent) {
    constexpr std::uint32_t kLargest = 2147483647;
    // One factor is widened before the multiplication, which would otherwise be done in 32 bits
    // and wrap. The area itself fits 64 bits; ten thousand times it does not.
    constexpr std::uint64_t kLargestArea = std::uint64_t{kLargest} * kLargest;
    // A basis point is a hundredth of a percent: 5 of 9 is 5555.55... and rounds to 5556. One
    // pixel of 20000 is exactly half a point and goes up to 1, while one of 20001 falls just short
    // and gives 0. A sheet with no area gives 0 instead of a division by zero.
    const struct {
        std::uint64_t covered;
        std::uint32_t width, height;
        std::uint64_t basisPoints;
    } cases[] = {
        {5, 3, 3, 5556},  // 55.555...
        {4, 3, 3, 4444},  // 44.444...
        {1, 3, 1, 3333},
        {2, 3, 1, 6667},
        {1, 20000, 1, 1},  // exactly half a hundredth
        {1, 20001, 1, 0},
        {0, 512, 512, 0},
        {9, 3, 3, 10000},
        {0, 0, 5, 0},
        // Past 64 bits times 10000.
        {kLargestArea, kLargest, kLargest, 10000},
        {kLargestArea / 2, kLargest, kLargest, 5000},
        {kLargestArea / 3, kLargest, kLargest, 3333},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.covered) + " of " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        EXPECT_EQ(FillBasisPoints(c.covered, c.width, c.height), c.basisPoints);
    }
}

TEST(LayoutViewTest, MisfitsAreTheLastSheetsUnplacedRowsBeforeItsStep) {
    RectList list;
    RectListProblems problems;
    // Packed by area: in a 50 square the 40x40 leaves room for neither
    // 30x30, and the 60x5 fits no sheet at all.
    ASSERT_TRUE(ParseRectList("30x30 a\n40x40 big\n60x5 wide\n30x30 b\n5x5x2 dot\n", list,
                              problems));
    // The packing order is big, a, b, wide, then the dots. Step 3 stops before the 60x5, which is
    // then untried and no misfit; step 1 has tried only the 40x40, which fits. SIZE_MAX runs to
    // the end of the list.
    const struct {
        std::size_t maxSheets;
        std::size_t step;
        std::vector<std::string> names;
    } cases[] = {
        {1, SIZE_MAX, {"a", "b", "wide"}},
        {1, 3, {"a", "b"}},
        {1, 1, {}},
        {2, SIZE_MAX, {"b", "wide"}},  // the second sheet takes one 30x30
        {0, SIZE_MAX, {"wide"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxSheets) + " sheets, step " + std::to_string(c.step));
        ListJob job;
        job.shape = SheetShape{50, 50, 0};
        job.maxSheets = c.maxSheets;
        job.step = c.step;
        const ListLayout layout = MakeListLayout(list, "list.txt", job);
        std::vector<std::string> names;
        // The indices are rows of the last sheet, not of the list, so a name has to be looked up
        // through source.
        for (const std::size_t i : layout.Misfits()) {
            EXPECT_TRUE(IsUnplaced(layout.sheets.back().rects[i]));
            names.push_back(list.Name(layout.sheets.back().source[i]));
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(names.size(), layout.Figures().unplaced);
    }
}

// Edges that only touch do not overlap: a rectangle at x 0 with width 6 is clear of a leaf at x 6,
// since 6 < 6 is false. The sums are done in 64 bits because a position plus a size can pass the
// 32-bit range.
bool Overlap(const PackRect& a, const PackRect& b) {
    return std::int64_t{a.x} < std::int64_t{b.x} + b.width &&
           std::int64_t{b.x} < std::int64_t{a.x} + a.width &&
           std::int64_t{a.y} < std::int64_t{b.y} + b.height &&
           std::int64_t{b.y} < std::int64_t{a.y} + a.height;
}

// Each sheet of several shown at a step is the first tries of that sheet
// in the whole packing, whatever the shape, and its free leaves lie clear
// of what it placed.
TEST(LayoutViewTest, ASheetShownAtAStepIsTheStartOfItsPackingAmongTheOthers) {
    std::string text;
    // Widths run from 3 to 19 and heights from 2 to 12. As 17 and 11 share no factor, a pair would
    // come back only after 187 lines, so the 120 sizes all differ.
    for (int n = 1; n <= 120; ++n) {
        text += std::to_string(3 + n % 17) + "x" + std::to_string(2 + n % 11) + "\n";
    }
    RectList list;
    RectListProblems problems;
    // The 40x3 fits in no case, turned or not. Even the largest sheet of the sized case is 40
    // wide, and the padding of 1 at both edges makes the need 42. Every sheet thus has an unplaced
    // row.
    ASSERT_TRUE(ParseRectList(text + "40x3 too wide\n", list, problems));
    // After width, height and padding come the edge, the extrusion and whether frames may be
    // turned. An edge of nullopt follows the padding.
    const struct {
        const char* what;
        SheetShape shape;
        bool autoSize;
    } cases[] = {
        {"plain", SheetShape{30, 24, 0}, false},
        {"padding", SheetShape{30, 24, 2}, false},
        {"edge and extrusion", SheetShape{30, 24, 1, 3, 1}, false},
        {"rotated", SheetShape{30, 24, 0, std::nullopt, 0, true}, false},
        {"all of it", SheetShape{30, 24, 1, 0, 2, true}, false},
        {"sized", SheetShape{30, 24, 1, std::nullopt, 0, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListJob job;
        job.shape = c.shape;
        job.autoSize = c.autoSize;
        job.limits = SizeLimits{40, 32, false};
        job.maxSheets = 0;
        const ListLayout layout = MakeListLayout(list, "list.txt", job);
        // At least three sheets are needed for one that is neither first nor last.
        ASSERT_GT(layout.sheets.size(), 2u);
        bool turnedAny = false;
        for (std::size_t k = 1; k <= layout.sheets.size(); ++k) {
            const LayoutView& whole = layout.sheets[k - 1];
            const std::size_t length = whole.rects.size();
            // These are nothing tried, one, half, all, and a step far past the end, which must be
            // cut to the length.
            for (const std::size_t step : {std::size_t{0}, std::size_t{1}, length / 2, length,
                                           std::size_t{SIZE_MAX}}) {
                SCOPED_TRACE("sheet " + std::to_string(k) + ", step " + std::to_string(step));
                const LayoutView shown = SheetAtStep(layout, k, step, true);
                const std::size_t tried = std::min(step, length);
                ASSERT_EQ(shown.rects.size(), length);
                EXPECT_EQ(shown.step, tried);
                EXPECT_EQ(shown.sheet, k);
                EXPECT_EQ(shown.shape.width, whole.shape.width);
                EXPECT_EQ(shown.shape.height, whole.shape.height);
                EXPECT_EQ(shown.source, whole.source);
                EXPECT_EQ(shown.sizes, whole.sizes);
                for (std::size_t i = 0; i < length; ++i) {
                    // Rows before the step are those of the whole packing; later ones are still
                    // the sizes as they went in, not turned and without a place.
                    EXPECT_EQ(shown.rects[i], i < tried ? whole.rects[i] : whole.sizes[i]) << i;
                    EXPECT_EQ(shown.turned[i], i < tried && whole.turned[i]) << i;
                    turnedAny = turnedAny || shown.turned[i];
                }
                ASSERT_TRUE(shown.hasLeaves);
                for (const PackRect& leaf : shown.leaves) {
                    for (std::size_t i = 0; i < tried; ++i) {
                        // Unplaced rows take up no room, so a leaf can't be said to lie over them.
                        EXPECT_FALSE(!IsUnplaced(shown.rects[i]) && Overlap(leaf, shown.rects[i]))
                            << "a leaf over rectangle " << i;
                    }
                }
            }
            // The layout holds a single view but still reports how many sheets were packed. Its
            // counts of rectangles and untried ones are this sheet's alone.
            const ListLayout one = ShownSheet(layout, k, 2, false);
            ASSERT_EQ(one.sheets.size(), 1u);
            EXPECT_EQ(one.sheets.front().sheet, k);
            EXPECT_FALSE(one.sheets.front().hasLeaves);
            EXPECT_EQ(one.SheetCount(), layout.sheets.size());
            EXPECT_EQ(one.Rectangles(), length);
            // The minimum keeps the unsigned subtraction from wrapping on a sheet that was offered
            // fewer than two.
            EXPECT_EQ(one.Untried(), length - std::min<std::size_t>(2, length));
            // In the sized case each sheet can have a size of its own, so the job's shape has to
            // be the one of the sheet shown.
            EXPECT_EQ(one.job.shape.width, whole.shape.width);
            EXPECT_EQ(one.job.shape.height, whole.shape.height);
        }
        // This shows that the turned rows were really put to the test: at least one frame is
        // turned where turning is allowed, and none where it is not.
        EXPECT_EQ(turnedAny, c.shape.rotate);
    }
}

// The limits a failed size search says it looked within are the job's,
// each side its own, and powers of two only when asked.
TEST(LayoutViewTest, ASizeSearchThatFoundNothingSaysWhereItLooked) {
    RectList list;
    RectListProblems problems;
    ASSERT_TRUE(ParseRectList("50x50\n20x20\n", list, problems));
    // The 50x50 decides the failures, since each of those limits has a side below 50. In the last
    // row both fit side by side, 50 + 20 = 70 within 128.
    const struct {
        const char* what;
        SizeLimits limits;
        std::string told;
    } cases[] = {
        {"a square", SizeLimits{40, 40, false}, "no sheet up to 40 x 40 places the whole list"},
        {"too low", SizeLimits{60, 40, false}, "no sheet up to 60 x 40 places the whole list"},
        {"too narrow", SizeLimits{40, 60, false}, "no sheet up to 40 x 60 places the whole list"},
        {"powers of two", SizeLimits{64, 48, true},
         "no sheet up to 64 x 48 in powers of two places the whole list"},
        {"found", SizeLimits{128, 64, true}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListJob job;
        job.autoSize = true;
        job.square = false;
        job.limits = c.limits;
        const ListLayout layout = MakeListLayout(list, "list.txt", job);
        // The search result is there even when nothing was found; the lack of sheets is what marks
        // the failure.
        ASSERT_TRUE(layout.size.has_value());
        EXPECT_EQ(layout.sheets.empty(), !c.told.empty());
        EXPECT_EQ(SearchFailure(layout), c.told);
    }
}

// A layout with no sheets has no last sheet to read, so Misfits must answer before it looks for
// one.
TEST(LayoutViewTest, ASearchThatFoundNoSideHasNoMisfits) {
    ListLayout layout;
    EXPECT_TRUE(layout.Misfits().empty());
}

}  // namespace
