// The halving arithmetic of CenterOnScreen as a table. No platform header:
// it runs natively as well as under Wine.

#include "CenteredOrigin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

using namespace vellix;

namespace {

struct CentringCase {
    std::int32_t areaWidth, areaHeight, windowWidth, windowHeight;
    std::int32_t x, y;
};

// How ctest and gtest name a row.
void PrintTo(const CentringCase& c, std::ostream* out) {
    *out << "window " << c.windowWidth << "x" << c.windowHeight << " on " << c.areaWidth << "x"
         << c.areaHeight;
}

class CenteredOriginTable : public ::testing::TestWithParam<CentringCase> {};

TEST_P(CenteredOriginTable, HalvesEachValueBeforeSubtracting) {
    const CentringCase& c = GetParam();
    const WindowOrigin origin =
        CenteredOrigin(c.areaWidth, c.areaHeight, c.windowWidth, c.windowHeight);
    EXPECT_EQ(origin.x, c.x);
    EXPECT_EQ(origin.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    FullScreenArea, CenteredOriginTable,
    ::testing::Values(CentringCase{1024, 738, 518, 570, 253, 84},
                      // 512 - 259 and 369 - 285: the halves round down on their own.
                      CentringCase{1024, 738, 519, 571, 253, 84},
                      // Larger than the area: negative positions.
                      CentringCase{1024, 738, 1200, 900, -88, -81},
                      CentringCase{1024, 738, 1024, 738, 0, 0},
                      CentringCase{1025, 739, 0, 0, 512, 369},
                      CentringCase{1024, 779, 301, 201, 362, 289}),
    [](const ::testing::TestParamInfo<CentringCase>& info) {
        const CentringCase& c = info.param;
        return "Window" + std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight) +
               "OnArea" + std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight);
    });

static_assert(CenteredOrigin(1024, 738, 519, 571).x == 253);
static_assert(CenteredOrigin(1024, 738, 1200, 900).y == -81);

}  // namespace
