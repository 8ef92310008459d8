#include "GenerationSequence.h"

#include <new>

#include "Packing.h"
#include "RandomSource.h"

namespace morvane {

namespace {

// A generation draws its rectangles and then its colour offset.
constexpr int kDrawsPerGeneration = kDrawsPerRectSet + 1;

}  // namespace

bool GenerationSequence::Start(std::uint32_t wanted, std::uint32_t seed) {
    RandomSource::Seed(seed);
    rects.clear();
    unpacked.clear();
    colourOffset = 0;
    generation = wanted == 0 ? 0 : wanted - 1;
    RandomSource::Discard(std::uint64_t{generation} * kDrawsPerGeneration);
    return Next();
}

bool GenerationSequence::Next() {
    try {
        // GenerateRects, with the rectangles kept as drawn on the way.
        FillRandomRects(rects);
        unpacked = rects;
        PackRects(rects, kSquareSide);
    } catch (const std::bad_alloc&) {
        return false;
    }
    colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
    ++generation;
    return true;
}

}  // namespace morvane
