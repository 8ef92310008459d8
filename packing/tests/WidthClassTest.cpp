#include "WidthClass.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct SizeCase {
    std::uint32_t size;
    int widthClass;
    int quantised;
};

TEST(WidthClassTest, ClassesAndQuantisedHeights) {
    const SizeCase cases[] = {
        // Exact up to 7 in width, and below 64 in height.
        {1, 0, 1},
        {2, 1, 2},
        {3, 2, 3},
        {4, 3, 4},
        {5, 4, 5},
        {7, 6, 7},
        // Four classes per doubling from 8 on: 8-9, 10-11, 12-13, 14-15.
        {8, 7, 8},
        {9, 7, 9},
        {10, 8, 10},
        {12, 9, 12},
        {15, 10, 15},
        {16, 11, 16},
        {24, 13, 24},
        {31, 14, 31},
        // The last width class takes every width from 32 up.
        {32, 15, 32},
        {63, 15, 63},
        // Heights in quarter steps from 64 on.
        {64, 15, 64},
        {79, 15, 64},
        {80, 15, 65},
        {127, 15, 67},
        {128, 15, 68},
        {223, 15, 70},
        {224, 15, 71},
        {0x7FFFFFFF, 15, 163},
        {0x80000000, 15, 164},
        {0xFFFFFFFF, 15, 167},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(WidthClass(c.size), c.widthClass);
        EXPECT_EQ(Quantised(c.size), c.quantised);
    }
    EXPECT_EQ(Quantised(0), 0);
}

// A summary may overstate what fits, never understate it, only because
// neither map ever decreases as the size grows.
TEST(WidthClassTest, NeitherMapDecreases) {
    std::uint32_t previous = 1;
    const auto expectNotBelow = [&previous](std::uint32_t size) {
        ASSERT_GE(WidthClass(size), WidthClass(previous)) << size;
        ASSERT_GE(Quantised(size), Quantised(previous)) << size;
        ASSERT_LT(WidthClass(size), kWidthClasses) << size;
        previous = size;
    };
    for (std::uint32_t size = 1; size <= 70000; ++size) {
        expectNotBelow(size);
    }
    for (int bit = 17; bit < 32; ++bit) {
        const std::uint32_t power = std::uint32_t{1} << bit;
        for (const std::uint32_t size : {power - 1, power, power + 1, power + power / 4}) {
            expectNotBelow(size);
        }
    }
    expectNotBelow(0xFFFFFFFF);
}

}  // namespace
