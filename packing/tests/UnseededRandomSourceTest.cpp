// Its own binary: the state before any seeding is only observable in a
// process in which nothing has drawn yet.
#include "RandomSource.h"

#include <gtest/gtest.h>

using namespace morvane;

TEST(UnseededRandomSourceTest, StartsFromStateOne) {
    EXPECT_EQ(RandomSource::Next(), 41);
    EXPECT_EQ(RandomSource::Next(), 18467);
    EXPECT_EQ(RandomSource::Next(), 6334);
    EXPECT_EQ(RandomSource::Next(), 26500);
}
