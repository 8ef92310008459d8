/*
 * Checks the sequence that RandomSource yields, its range and its way of skipping ahead. The
 * generator's state is shared by all callers, so every test seeds it before drawing.
 */
#include "RandomSource.h"

#include <gtest/gtest.h>

#include <vector>

using namespace morvane;

namespace {

// Advances the shared generator by count draws; the result depends on the last seeding and on what
// was drawn since.
std::vector<int> Draw(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(RandomSource::Next());
    }
    return values;
}

TEST(RandomSourceTest, SeedZeroGivesTheKnownSequence) {
    RandomSource::Seed(0);
    EXPECT_EQ(Draw(10),
              (std::vector<int>{38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612}));
}

TEST(RandomSourceTest, ReseedingRestartsTheSequence) {
    RandomSource::Seed(12345);
    const std::vector<int> first = Draw(50);
    RandomSource::Seed(12345);
    EXPECT_EQ(Draw(50), first);
}

TEST(RandomSourceTest, ValuesStayWithinFifteenBits) {
    RandomSource::Seed(0xFFFFFFFFu);
    int highest = 0;
    for (int value : Draw(100000)) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandomSource::kMax);
        highest = std::max(highest, value);
    }
    // Reaching the maximum shows that the range is not merely respected but used up to its top.
    EXPECT_EQ(highest, RandomSource::kMax);
}

TEST(RandomSourceTest, DiscardAdvancesAsThatManyDraws) {
    for (const std::uint64_t count :
         {0ull, 1ull, 2ull, 3ull, 3460ull, 3461ull * 57 + 5, 1000003ull}) {
        for (const std::uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << count << " draws");
            RandomSource::Seed(seed);
            for (std::uint64_t i = 0; i < count; ++i) {
                RandomSource::Next();
            }
            // The two ways are compared by the draw that follows, which shows whether both left
            // the generator at the same point.
            const int drawn = RandomSource::Next();
            RandomSource::Seed(seed);
            RandomSource::Discard(count);
            EXPECT_EQ(RandomSource::Next(), drawn);
        }
    }
}

}  // namespace
