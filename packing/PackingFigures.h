#pragma once

#include <cstddef>
#include <cstdint>

#include "PackRect.h"

namespace morvane {

// What a packing comes to, as every view of it reports it.
struct PackingFigures {
    std::size_t placed = 0;
    std::size_t unplaced = 0;
    // Pixels covered by the placed rectangles, which never overlap.
    std::uint64_t covered = 0;

    PackingFigures& operator+=(const PackingFigures& more) {
        placed += more.placed;
        unplaced += more.unplaced;
        covered += more.covered;
        return *this;
    }
};

// The figures of the first `tried` rectangles of a packed list (all of them
// by default), placed or marked unplaced by PackRects or PackRectsSteps.
PackingFigures FiguresOf(const PackRectList& rects, std::size_t tried = SIZE_MAX);

}  // namespace morvane
