#include "LayoutView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

}  // namespace
