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
        // Exact up to 7 in width (classes 1, 2, 3 and 5 stay empty), and
        // below 64 in height.
        {1, 0, 1},
        {2, 4, 2},
        {3, 6, 3},
        {4, 8, 4},
        {5, 9, 5},
        {7, 11, 7},
        // Four classes per doubling from 8 on: 8-9, 10-11, 12-13, 14-15.
        {8, 12, 8},
        {9, 12, 9},
        {10, 13, 10},
        {12, 14, 12},
        {15, 15, 15},
        {16, 16, 16},
        {63, 23, 63},
        // Heights in quarter steps from 64 on.
        {64, 24, 64},
        {79, 24, 64},
        {80, 25, 65},
        {127, 27, 67},
        {128, 28, 68},
        // The last width class takes every width from 224 up.
        {223, 30, 70},
        {224, 31, 71},
        {0x7FFFFFFF, 31, 163},
        {0x80000000, 31, 164},
        {0xFFFFFFFF, 31, 167},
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
