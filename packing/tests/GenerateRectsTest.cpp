#include "Packing.h"
#include "RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

using namespace morvane;

namespace {

struct ScaleCase {
    int random;
    int side;  // clamped at the smallest side, as the generator does
    int position;
};

TEST(ScaleTest, BoundariesFallOnExactQuotients) {
    const ScaleCase cases[] = {
        {0, 4, 0},     {63, 4, 0},       {64, 4, 1},       {4799, 4, 74},
        {4800, 5, 75}, {32639, 33, 509}, {32640, 34, 510}, {32767, 34, 511},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.random);
        EXPECT_EQ(std::max(Scale(c.random, kSizeQuotient), 4), c.side);
        EXPECT_EQ(Scale(c.random, kPositionQuotient), c.position);
    }
}

// The single-precision constant times the random value, exact in double
// precision, truncated toward zero.
int TruncatedProduct(int random, float scale) {
    return static_cast<int>(static_cast<double>(random) * static_cast<double>(scale));
}

TEST(ScaleTest, QuotientsGiveTheTruncatedProductOverTheWholeRange) {
    // Rounding the product to single precision first would differ at the
    // top of the range (32767 would map to position 512).
    struct Constant {
        float scale;
        int quotient;
    };
    for (const Constant c : {Constant{kSizeScale, kSizeQuotient},
                             Constant{kPositionScale, kPositionQuotient}}) {
        SCOPED_TRACE(c.quotient);
        for (int r = 0; r <= RandomSource::kMax; ++r) {
            ASSERT_EQ(Scale(r, c.quotient), TruncatedProduct(r, c.scale)) << r;
        }
    }
    EXPECT_EQ(TruncatedProduct(32767, kPositionScale), 511);
}

TEST(FillRandomRectsTest, FirstRectanglesOfSeedZero) {
    RandomSource::Seed(0);
    PackRectList list{{1, 1, 0, 0}};  // stale contents are replaced
    FillRandomRects(list);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kRectsPerGeneration));
    EXPECT_EQ(list[0].width, 8u);
    EXPECT_EQ(list[0].height, 4u);
    EXPECT_EQ(list[0].x, 331);
    EXPECT_EQ(list[0].y, 38);
    EXPECT_EQ(list[1].width, 12u);
    EXPECT_EQ(list[1].height, 9u);
    EXPECT_EQ(list[1].x, 130);
    EXPECT_EQ(list[1].y, 504);
}

TEST(GenerateRectsTest, FirstGenerationOfSeedZero) {
    RandomSource::Seed(0);
    PackRectList unpacked;
    FillRandomRects(unpacked);
    std::uint64_t totalArea = 0;
    for (const PackRect& rect : unpacked) {
        totalArea += Area(rect);
    }
    EXPECT_EQ(totalArea, 251391u);

    RandomSource::Seed(0);
    PackRectList list;
    GenerateRects(list);
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kRectsPerGeneration));
    EXPECT_EQ(RandomSource::Next(), 1202);
}

// Properties that every generation must have, checked over many of them.
TEST(GenerateRectsTest, EveryGenerationIsASoundPacking) {
    constexpr int kGenerations = 300;
    PackRectList list;
    std::vector<std::uint8_t> covered(kSquareSide * kSquareSide);
    for (int generation = 0; generation < kGenerations; ++generation) {
        SCOPED_TRACE(generation);
        const auto seed = static_cast<std::uint32_t>(generation * 7919);

        // The areas in packing order, and where 3460 draws leave the source.
        RandomSource::Seed(seed);
        FillRandomRects(list);
        std::vector<std::uint32_t> sortedAreas;
        for (const PackRect& rect : list)
            sortedAreas.push_back(Area(rect));
        std::sort(sortedAreas.begin(), sortedAreas.end(), std::greater<>());
        const int nextAfterGeneration = RandomSource::Next();

        RandomSource::Seed(seed);
        GenerateRects(list);
        ASSERT_EQ(RandomSource::Next(), nextAfterGeneration);
        ASSERT_EQ(list.size(), static_cast<std::size_t>(kRectsPerGeneration));

        std::fill(covered.begin(), covered.end(), 0);
        int placed = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const PackRect& rect = list[i];
            if (rect.width == 0 || rect.height == 0) {
                ASSERT_TRUE(IsUnplaced(rect)) << i;
                continue;
            }
            // Placed rectangles stand exactly at their sorted places, so the
            // unplaced ones were left where the sort put them too.
            ASSERT_EQ(Area(rect), sortedAreas[i]) << i;
            ASSERT_GE(rect.x, 0);
            ASSERT_GE(rect.y, 0);
            ASSERT_LE(rect.x + std::int64_t{rect.width}, std::int64_t{kSquareSide});
            ASSERT_LE(rect.y + std::int64_t{rect.height}, std::int64_t{kSquareSide});
            for (std::uint32_t dy = 0; dy < rect.height; ++dy) {
                for (std::uint32_t dx = 0; dx < rect.width; ++dx) {
                    std::uint8_t& pixel = covered[(rect.y + dy) * kSquareSide + rect.x + dx];
                    ASSERT_EQ(pixel, 0) << "overlap at " << rect.x + dx << "," << rect.y + dy;
                    pixel = 1;
                }
            }
            ++placed;
        }
        EXPECT_GT(placed, kRectsPerGeneration / 2);
    }
}

}  // namespace
