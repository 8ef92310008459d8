#pragma once

#include <cstdint>

#include "PackRect.h"

namespace morvane {

// The generations the program shows, one after another from a seed (the
// program's is 0): the packed rectangle list of the current one and the
// colour offset painting starts from. Uses the process-wide RandomSource, so
// only one sequence is live at a time.
class GenerationSequence {
public:
    // Seeds the random source with `seed` and makes generation `generation`
    // (1 is the first picture; 0 is taken as 1). The generations before it
    // are skipped by their draws alone, at once, without packing them.
    // Returns false when memory runs out, as Next does.
    bool Start(std::uint32_t generation, std::uint32_t seed = 0);
    // Makes the next generation, as the program's timer does. Returns false
    // when memory runs out; the packing tree has then been freed, and the
    // list holds what was made or placed before the failure. The random
    // source is then part-way through a generation: Start again.
    bool Next();

    std::uint32_t Generation() const { return generation; }
    std::uint32_t ColourOffset() const { return colourOffset; }
    const PackRectList& Rects() const { return rects; }
    // The same generation's rectangles as they were drawn, before packing:
    // what PackRectsSteps takes to show the packing part-way.
    const PackRectList& Unpacked() const { return unpacked; }

private:
    PackRectList rects;
    PackRectList unpacked;
    std::uint32_t colourOffset = 0;
    std::uint32_t generation = 0;
};

}  // namespace morvane
