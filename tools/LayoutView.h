#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PackRect.h"

// One packing as the layout tool shows it, in any of its outputs: a
// generation or a list of one's own, packed up to some step.
struct LayoutView {
    // A generation's number and seed, or generation 0 and the name of the
    // file that a list of one's own came from.
    std::uint32_t generation = 0;
    std::uint32_t seed = 0;
    std::string listName;
    std::uint32_t side = 0;
    std::uint32_t colourOffset = 0;
    // How many rectangles of the packed order were tried: the list's length
    // for the whole packing.
    std::size_t step = 0;
    // The rectangles in packed order as PackRectsSteps leaves them; the
    // ones from `step` on are untried.
    PackRectList rects;
    // Their sizes as given, in the same order, for what the packer marks
    // unplaced; empty when the view was made without them.
    PackRectList sizes;
    // The free leaves of the tree after `step` tries, when asked for.
    bool hasLeaves = false;
    std::vector<PackRect> leaves;

    std::size_t Placed() const;
    std::size_t Unplaced() const { return step - Placed(); }
    std::size_t Untried() const { return rects.size() - step; }
    // Pixels covered by placed rectangles: they never overlap.
    std::uint64_t Covered() const;
};

// `unpacked` packed into a side x side square up to `step` (capped at the
// list's length), with the sizes kept and, if `leaves`, the free leaves.
// One stable sort more than PackRectsSteps. May throw std::bad_alloc.
LayoutView MakeLayoutView(const PackRectList& unpacked, std::uint32_t side, std::size_t step,
                          bool leaves);

// The fill ratio of `covered` pixels of a side x side square in hundredths
// of a percent, rounded half up, in integers alone so that every platform
// prints the same.
std::uint64_t FillBasisPoints(std::uint64_t covered, std::uint32_t side);
