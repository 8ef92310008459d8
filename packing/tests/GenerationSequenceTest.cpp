// Its own binary: it replaces the global operator new and delete to make
// allocations fail on demand. The web build runs it under Node too, with
// the page's compiler and library.
#include "GenerationSequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "Packing.h"
#include "PackingOracle.h"
#include "RandomSource.h"

namespace {

bool failAllocations = false;

}  // namespace

void* operator new(std::size_t size) {
    void* memory = failAllocations ? nullptr : std::malloc(size ? size : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

struct Generation {
    PackRectList rects;
    std::uint32_t colourOffset;
};

// The program's own way there: every generation made and packed in turn.
Generation MadeOneByOne(std::uint32_t wanted, std::uint32_t seed = 0) {
    RandomSource::Seed(seed);
    Generation made{{}, 0};
    for (std::uint32_t g = 1; g <= wanted; ++g) {
        GenerateRects(made.rects);
        made.colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
    }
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
        }
    }
}

TEST(GenerationSequenceTest, FirstGenerationFromSeedZero) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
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

TEST(GenerationSequenceTest, UnpackedGivesTheRectanglesAsDrawn) {
    GenerationSequence sequence(GenerationSequence::Layout::Unpacked);
    ASSERT_TRUE(sequence.Start(1));
    // Seed 0's first rectangle as drawn, not as placed.
    EXPECT_EQ(sequence.Rects().front(), (PackRect{8, 4, 331, 38}));
    ASSERT_TRUE(sequence.Next());
    const Generation expected = MadeOneByOne(2);
    EXPECT_EQ(sequence.Generation(), 2u);
    EXPECT_EQ(sequence.ColourOffset(), expected.colourOffset);
    PackRectList packed = sequence.Rects();
    PackRects(packed, kSquareSide);
    EXPECT_EQ(packed, expected.rects);
}

TEST(GenerationSequenceTest, NextFollowsOnAsTheTimerDoes) {
    const Generation expected = MadeOneByOne(4);
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(2));
    ASSERT_TRUE(sequence.Next());
    ASSERT_TRUE(sequence.Next());
    EXPECT_EQ(sequence.Generation(), 4u);
    EXPECT_EQ(sequence.ColourOffset(), expected.colourOffset);
    EXPECT_EQ(sequence.Rects(), expected.rects);
}

TEST(GenerationSequenceTest, RestartingBeginsAgainFromSeedZero) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(5));
    const Generation expected = MadeOneByOne(2);
    ASSERT_TRUE(sequence.Start(2));
    EXPECT_EQ(sequence.Generation(), 2u);
    EXPECT_EQ(sequence.Rects(), expected.rects);
}

TEST(GenerationSequenceTest, RunningOutOfMemoryIsAFailureValue) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    failAllocations = true;
    const bool made = sequence.Next();
    failAllocations = false;
    EXPECT_FALSE(made);
    EXPECT_EQ(sequence.Generation(), 1u);
}

}  // namespace
