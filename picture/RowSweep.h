#pragma once

#include <cstdint>
#include <vector>

#include "PackRect.h"

namespace morvane {

// The areas of a picture that reach into each band of rows, band after band
// from the top, in the order of the list: what a picture written a few rows
// at a time paints into each band, with memory a few words per area.
class RowSweep {
public:
    // Areas of width or height 0 never come up.
    explicit RowSweep(std::vector<PackRect> areas);

    // Moves on to rows [top, bottom), which must not start above the last
    // band's top. Costs a sort of the areas that come in.
    void MoveTo(std::uint32_t top, std::uint32_t bottom);
    // The positions in the list of the areas that reach into the band, in
    // list order.
    const std::vector<std::uint32_t>& Active() const { return active_; }
    // Those that were active before the last MoveTo and are not any more.
    const std::vector<std::uint32_t>& Left() const { return left_; }
    const PackRect& Area(std::uint32_t position) const { return areas_[position]; }

private:
    std::vector<PackRect> areas_;
    std::vector<std::uint32_t> byTop_;  // the areas that are not empty, by top row
    std::size_t next_ = 0;              // the first of byTop_ not yet active
    std::vector<std::uint32_t> active_;
    std::vector<std::uint32_t> left_;
};

}  // namespace morvane
