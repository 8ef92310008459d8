// The clock rule at its edges: a picture may lag, never lead by more than
// half a second; a long run may lag by 2 s plus 1 % of its time.

#include <gtest/gtest.h>

#include <cstdint>

#include "Timing.h"

using namespace morvane;

namespace {

TEST(ClockRule, AllowsWhatTheTimerCanShowAndNoMore) {
    struct Case {
        std::uint64_t elapsedMs;
        std::uint32_t earliest, latest;
    };
    for (const Case& c : {
             Case{0, 1, 1}, Case{499, 1, 1},
             Case{500, 1, 2},  // the window found half a second late
             Case{1499, 1, 2}, Case{1500, 1, 3}, Case{3029, 1, 4},  // lag allowed: 2030 ms
             Case{3030, 2, 4}, Case{60500, 58, 62},
             Case{3600500, 3563, 3602},  // an hour: 38 s of lag allowed
         }) {
        EXPECT_EQ(EarliestGeneration(c.elapsedMs), c.earliest) << c.elapsedMs << " ms";
        EXPECT_EQ(LatestGeneration(c.elapsedMs), c.latest) << c.elapsedMs << " ms";
    }
}

}  // namespace
