// The expected pictures are the program's: the same draws in the same order
// as its timer makes them, and found only where they are.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ExpectedPictures.h"
#include "Packing.h"
#include "RandomSource.h"
#include "Render.h"

using namespace morvane;

namespace {

// The program's own loop: seed 0, then rectangles and a colour draw per tick.
std::vector<std::vector<std::uint8_t>> AsTheProgramMakesThem(int count) {
    std::vector<std::vector<std::uint8_t>> pictures;
    PackRectList rects;
    RandomSource::Seed(0);
    for (int i = 0; i < count; ++i) {
        GenerateRects(rects);
        const auto colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
        pictures.push_back(RenderGeneration(rects, colourOffset));
    }
    return pictures;
}

TEST(ExpectedPictures, AreThePicturesOfTheProgramsOwnLoop) {
    const auto program = AsTheProgramMakesThem(4);
    ExpectedPictures expected;
    // Out of order, so that none is made from the one before.
    for (const std::uint32_t g : {3u, 1u, 4u, 2u}) {
        EXPECT_TRUE(expected.Picture(g) == program[g - 1]) << "generation " << g;
        EXPECT_TRUE(ExpectedPicture(g) == program[g - 1]) << "generation " << g;
    }
    EXPECT_TRUE(expected.Picture(0) == program[0]);
}

TEST(ExpectedPictures, FindsAPictureOnlyWithinTheRangeAsked) {
    const auto program = AsTheProgramMakesThem(9);
    ExpectedPictures expected;
    struct Case {
        std::uint32_t generation, first, last, found;
    };
    // The first lookups are short, so that later ones extend what is known.
    for (const Case& c : {Case{3, 1, 3, 3}, Case{3, 1, 2, 0}, Case{3, 4, 9, 0}, Case{8, 1, 9, 8},
                          Case{9, 9, 9, 9}, Case{1, 0, 1, 1}, Case{5, 6, 4, 0}}) {
        EXPECT_EQ(expected.Find(program[c.generation - 1], c.first, c.last), c.found)
            << "generation " << c.generation << " looked for in " << c.first << " to " << c.last;
    }
    // One pixel off is no generation.
    std::vector<std::uint8_t> touched = program[4];
    touched[touched.size() / 2] ^= 1;
    EXPECT_EQ(expected.Find(touched, 1, 9), 0u);
    EXPECT_EQ(expected.Find({}, 1, 9), 0u);
}

}  // namespace
