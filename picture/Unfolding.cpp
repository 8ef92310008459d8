#include "Unfolding.h"

#include "Packing.h"

namespace morvane {

std::vector<std::size_t> UnfoldSteps(const PackRectList& packed, std::size_t step) {
    step = std::min(step, packed.size());
    std::vector<std::size_t> placements;
    for (std::size_t i = 0; i < step; ++i) {
        if (!IsUnplaced(packed[i])) {
            placements.push_back(i + 1);
        }
    }
    const std::size_t each = (placements.size() + kMaxUnfoldFrames - 1) / kMaxUnfoldFrames;
    std::vector<std::size_t> steps;
    for (std::size_t n = each; n < placements.size(); n += each) {
        steps.push_back(placements[n - 1]);
    }
    steps.push_back(step);
    return steps;
}

}  // namespace morvane
