#include "SizeScale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

using namespace morvane;

namespace {

DistinctSizes Sizes(std::initializer_list<std::uint32_t> sizes) {
    DistinctSizes distinct;
    for (const std::uint32_t size : sizes) {
        distinct.Add(size);
    }
    return distinct;
}

// A summary may overstate what fits, never understate it, only because the
// map never decreases as the size grows; it is exact where a size of the
// list reaches a bound that no smaller size reaches.
template <int kBounds>
void ExpectNeverDecreases(const SizeScale<kBounds>& scale) {
    int previous = scale.Reached(0);
    for (const std::uint32_t size :
         {1u, 2u, 3u, 31u, 32u, 33u, 4095u, 4096u, 4097u, 70000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        ASSERT_GE(scale.Reached(size), previous) << size;
        ASSERT_LE(scale.Reached(size), scale.Count()) << size;
        previous = scale.Reached(size);
    }
    for (std::uint32_t size = 1; size <= 9000; ++size) {
        ASSERT_GE(scale.Reached(size), scale.Reached(size - 1)) << size;
    }
}

TEST(SizeScaleTest, FewSizesAreEachABound) {
    // Sizes on both sides of the table's end, one twice, in no order.
    const DistinctSizes sizes = Sizes({70000, 4, 4095, 9, 4096, 9, 5000});
    ASSERT_TRUE(sizes.Complete());
    ASSERT_EQ(sizes.Count(), 6);
    SizeScale<16> searched;
    searched.Set(sizes);
    EXPECT_TRUE(searched.Exact());
    EXPECT_EQ(searched.Count(), 6);
    // The same by table, as far as it goes.
    SizeScale<16> tabled = searched;
    tabled.Tabulate(100000);
    struct Reach {
        std::uint32_t size;
        int reached;
    };
    for (const SizeScale<16>* scale : {&searched, &tabled}) {
        for (const Reach r : {Reach{0, 0}, {3, 0}, {4, 1}, {8, 1}, {9, 2}, {4094, 2}, {4095, 3},
                              {4096, 4}, {4999, 4}, {5000, 5}, {69999, 5}, {70000, 6},
                              {0xFFFFFFFF, 6}}) {
            EXPECT_EQ(scale->Reached(r.size), r.reached) << r.size;
        }
        ExpectNeverDecreases(*scale);
    }
}

TEST(SizeScaleTest, MoreSizesThanBoundsAreDenserAmongTheSmall) {
    DistinctSizes sizes;
    for (std::uint32_t size = 10; size < 42; ++size) {
        sizes.Add(size);
    }
    SizeScale<16> scale;
    scale.Set(sizes);
    scale.Tabulate(30);
    EXPECT_FALSE(scale.Exact());
    EXPECT_EQ(scale.Count(), 16);
    // From the smallest, one bound a size at first, then farther apart.
    EXPECT_EQ(scale.Reached(9), 0);
    for (std::uint32_t size = 10; size <= 21; ++size) {
        EXPECT_EQ(scale.Reached(size), static_cast<int>(size) - 9) << size;
    }
    // Bounds 23, 27, 31 and 36 above.
    EXPECT_EQ(scale.Reached(22), 12);
    EXPECT_EQ(scale.Reached(23), 13);
    EXPECT_EQ(scale.Reached(30), 14);
    EXPECT_EQ(scale.Reached(35), 15);
    EXPECT_EQ(scale.Reached(36), 16);
    EXPECT_EQ(scale.Reached(1000), 16);
    ExpectNeverDecreases(scale);
}

TEST(SizeScaleTest, LargeSizesBeyondWhatIsKeptAreCounted) {
    DistinctSizes sizes;
    for (std::uint32_t i = 0; i < DistinctSizes::kKept; ++i) {
        sizes.Add(5000 + 7 * i);
    }
    EXPECT_TRUE(sizes.Complete());
    sizes.Add(5000);
    EXPECT_TRUE(sizes.Complete());
    sizes.Add(4);
    EXPECT_TRUE(sizes.Complete());
    sizes.Add(3);
    EXPECT_EQ(sizes.Count(), DistinctSizes::kKept + 2);
    // Small sizes never fill it; one more large one does.
    sizes.Add(6);
    EXPECT_TRUE(sizes.Complete());
    sizes.Add(5001);
    EXPECT_FALSE(sizes.Complete());
}

TEST(SizeScaleTest, FixedScalesNeverDecrease) {
    SizeScale<16> classes;
    classes.SetLogarithmic();
    classes.Tabulate(4096);
    EXPECT_FALSE(classes.Exact());
    ExpectNeverDecreases(classes);
    SizeScale<255> ranks;
    ranks.SetLogarithmic();
    ranks.Tabulate(34);
    // Exact below 32, then eight to a doubling.
    EXPECT_EQ(ranks.Reached(31), 31);
    EXPECT_EQ(ranks.Reached(32), 32);
    EXPECT_EQ(ranks.Reached(35), 32);
    EXPECT_EQ(ranks.Reached(36), 33);
    ExpectNeverDecreases(ranks);
    SizeScale<255> spread;
    spread.SetGeometric(4096, 1000000000);
    EXPECT_EQ(spread.Reached(4095), 0);
    EXPECT_EQ(spread.Reached(4096), 1);
    EXPECT_GT(spread.Count(), 200);
    ExpectNeverDecreases(spread);
}

}  // namespace
