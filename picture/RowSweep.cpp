#include "RowSweep.h"

#include <algorithm>
#include <utility>

namespace morvane {

namespace {

std::int64_t Bottom(const PackRect& area) {
    return std::int64_t{area.y} + area.height;
}

}  // namespace

RowSweep::RowSweep(std::vector<PackRect> areas) : areas_(std::move(areas)) {
    for (std::uint32_t i = 0; i < areas_.size(); ++i) {
        if (areas_[i].width != 0 && areas_[i].height != 0) {
            byTop_.push_back(i);
        }
    }
    // Ties by position: no temporary buffer, and the same order everywhere.
    std::sort(byTop_.begin(), byTop_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return areas_[a].y != areas_[b].y ? areas_[a].y < areas_[b].y : a < b;
    });
}

void RowSweep::MoveTo(std::uint32_t top, std::uint32_t bottom) {
    left_.clear();
    std::erase_if(active_, [&](std::uint32_t i) {
        const bool done = Bottom(areas_[i]) <= top;
        if (done) {
            left_.push_back(i);
        }
        return done;
    });
    const std::size_t kept = active_.size();
    while (next_ < byTop_.size() && areas_[byTop_[next_]].y < std::int64_t{bottom}) {
        const std::uint32_t i = byTop_[next_++];
        // An area that ends above the band was passed over by a band that
        // skipped it: it never shows.
        if (Bottom(areas_[i]) > top) {
            active_.push_back(i);
        }
    }
    if (active_.size() != kept) {
        std::sort(active_.begin() + static_cast<std::ptrdiff_t>(kept), active_.end());
        std::inplace_merge(active_.begin(), active_.begin() + static_cast<std::ptrdiff_t>(kept),
                           active_.end());
    }
}

}  // namespace morvane
