#include "Packing.h"
#include "RandomSource.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
