#include "PackingFigures.h"

#include <algorithm>

namespace morvane {

PackingFigures FiguresOf(const PackRectList& rects, std::size_t tried) {
    PackingFigures figures;
    const std::size_t end = std::min(tried, rects.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (IsUnplaced(rects[i])) {
            ++figures.unplaced;
        } else {
            ++figures.placed;
            // Not Area(): that is taken modulo 2^32 for the packing order.
            figures.covered += std::uint64_t{rects[i].width} * rects[i].height;
        }
    }
    return figures;
}

}  // namespace morvane
