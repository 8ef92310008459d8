#include "LayoutView.h"

#include <algorithm>

#include "Packing.h"

std::size_t LayoutView::Placed() const {
    std::size_t placed = 0;
    for (std::size_t i = 0; i < step; ++i) {
        placed += !IsUnplaced(rects[i]);
    }
    return placed;
}

std::uint64_t LayoutView::Covered() const {
    std::uint64_t covered = 0;
    for (std::size_t i = 0; i < step; ++i) {
        // Not Area(): that is taken modulo 2^32 for the packing order.
        covered += std::uint64_t{rects[i].width} * rects[i].height;
    }
    return covered;
}

LayoutView MakeLayoutView(const PackRectList& unpacked, std::uint32_t side, std::size_t step,
                          bool leaves) {
    LayoutView view;
    view.side = side;
    view.step = std::min(step, unpacked.size());
    view.sizes = unpacked;
    // No step tried: only the packing order.
    PackRectsSteps(view.sizes, side, 0);
    view.rects = view.sizes;
    view.hasLeaves = leaves;
    PackRectsSteps(view.rects, side, view.step, leaves ? &view.leaves : nullptr);
    return view;
}

std::uint64_t FillBasisPoints(std::uint64_t covered, std::uint32_t side) {
    std::uint64_t square = std::uint64_t{side} * side;
    if (square == 0) {
        return 0;
    }
    // covered x 10000 must fit 64 bits; beyond that both lose their lowest
    // bits alike, which moves the ratio by far less than its last digit.
    while (covered > (UINT64_MAX - square / 2) / 10000) {
        covered >>= 1;
        square >>= 1;
    }
    return (covered * 10000 + square / 2) / square;
}
