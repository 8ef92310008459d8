#include "LayoutView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace morvane;

namespace {

TEST(LayoutViewTest, TheFillRatioIsRoundedHalfUpToAHundredthOfAPercent) {
    constexpr std::uint32_t kLargest = 2147483647;
    constexpr std::uint64_t kLargestArea = std::uint64_t{kLargest} * kLargest;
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
        for (const std::size_t i : layout.Misfits()) {
            EXPECT_TRUE(IsUnplaced(layout.sheets.back().rects[i]));
            names.push_back(list.Name(layout.sheets.back().source[i]));
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(names.size(), layout.Figures().unplaced);
    }
}

TEST(LayoutViewTest, ASearchThatFoundNoSideHasNoMisfits) {
    ListLayout layout;
    EXPECT_TRUE(layout.Misfits().empty());
}

}  // namespace
