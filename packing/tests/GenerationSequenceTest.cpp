// Its own binary, with the failing operator new and delete (FailingNew), to
// make allocations fail on demand. The web build runs it under Node too, with
// the page's compiler and library.
#include "GenerationSequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "FailingNew.h"
#include "Packing.h"
#include "PackingOracle.h"
#include "RandomSource.h"

using namespace morvane;

namespace {

// What one generation is compared by: the packed rectangles, the draw that follows them, and the
// same rectangles as drawn, before sorting and packing.
struct Generation {
    PackRectList rects;
    std::uint32_t colourOffset;
    PackRectList drawn;
};

// The program's own way there: every generation made and packed in turn.
Generation MadeOneByOne(std::uint32_t wanted, std::uint32_t seed = 0) {
    RandomSource::Seed(seed);
    // Seeding comes first because the source is static and keeps its state between calls, so an
    // earlier test's draws would otherwise shift these.
    Generation made{{}, 0, {}};
    for (std::uint32_t g = 1; g <= wanted; ++g) {
        GenerateRects(made.rects);
        made.colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
    }
    // The last generation's draws again, unpacked; the source ends where
    // the loop left it.
    RandomSource::Seed(seed);
    // Each earlier generation took one set of rectangle draws plus one for the colour offset, so
    // wanted 3 skips two of each. Here wanted must be at least 1: for 0 the unsigned subtraction
    // wraps to 4294967295. The product is widened to 64 bits before it is multiplied.
    RandomSource::Discard(std::uint64_t{wanted - 1} * (kDrawsPerRectSet + 1));
    FillRandomRects(made.drawn);
    RandomSource::Next();
    return made;
}

TEST(GenerationSequenceTest, StartingAtAGenerationSkipsToWhatTheProgramShows) {
    for (const std::uint32_t seed : {0u, 7u}) {
        for (const std::uint32_t wanted : {1u, 2u, 3u, 10u, 57u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", generation " << wanted);
            const Generation expected = MadeOneByOne(wanted, seed);
            GenerationSequence sequence;
            ASSERT_TRUE(sequence.Start(wanted, seed));
            EXPECT_EQ(sequence.Generation(), wanted);
            EXPECT_EQ(sequence.ColourOffset(), expected.colourOffset);
            EXPECT_EQ(sequence.Rects(), expected.rects);
            EXPECT_EQ(sequence.Unpacked(), expected.drawn);
        }
    }
}

TEST(GenerationSequenceTest, FirstGenerationFromSeedZero) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    // The draw right after the first set of rectangles from seed 0; no seed is passed, so this
    // also pins the default.
    EXPECT_EQ(sequence.ColourOffset(), 1202u);
    EXPECT_EQ(sequence.Rects().size(), static_cast<std::size_t>(kRectsPerGeneration));
}

TEST(GenerationSequenceTest, GenerationZeroIsTheFirst) {
    const Generation expected = MadeOneByOne(1);
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(0));
    EXPECT_EQ(sequence.Generation(), 1u);
    EXPECT_EQ(sequence.ColourOffset(), expected.colourOffset);
    EXPECT_EQ(sequence.Rects(), expected.rects);
}

TEST(GenerationSequenceTest, NextFollowsOnAsTheTimerDoes) {
    // Made before the sequence starts, since it reseeds the static source and would disturb draws
    // between Start and Next.
    const Generation expected = MadeOneByOne(4);
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(2));
    ASSERT_TRUE(sequence.Next());
    ASSERT_TRUE(sequence.Next());
    EXPECT_EQ(sequence.Generation(), 4u);
    EXPECT_EQ(sequence.ColourOffset(), expected.colourOffset);
    EXPECT_EQ(sequence.Rects(), expected.rects);
    EXPECT_EQ(sequence.Unpacked(), expected.drawn);
}

TEST(GenerationSequenceTest, RestartingBeginsAgainFromSeedZero) {
    GenerationSequence sequence;
    // Going to 5 first gives the second Start a later state to discard; it must land on 2, not
    // continue to 6 or beyond.
    ASSERT_TRUE(sequence.Start(5));
    const Generation expected = MadeOneByOne(2);
    ASSERT_TRUE(sequence.Start(2));
    EXPECT_EQ(sequence.Generation(), 2u);
    EXPECT_EQ(sequence.Rects(), expected.rects);
}

TEST(GenerationSequenceTest, RunningOutOfMemoryIsAFailureValue) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    // Starts as true so that only the result of Next can turn it false.
    bool made = true;
    {
        // Confined to this block so that the checks below, which may allocate themselves, run
        // after allocation works again.
        const FailingNew failing(0);
        made = sequence.Next();
    }
    EXPECT_FALSE(made);
    // A failed step must not advance the number: it still names the generation made by Start.
    EXPECT_EQ(sequence.Generation(), 1u);
}

}  // namespace
