#pragma once

#include <cstdint>
#include <memory>

#include "PackRect.h"

// One region of the packing square. A leaf is free space unless `used`; an
// inner node is tiled by its two children, so the free leaves stay a set of
// disjoint rectangles.
class PackNode {
public:
    PackNode() = default;
    PackNode(const PackNode&) = delete;
    PackNode& operator=(const PackNode&) = delete;
    // Frees the first child's subtree before the second's.
    ~PackNode();

    // Places `rect` in the first free leaf, depth first, that can hold it,
    // writing rect.x and rect.y and returning true; returns false and leaves
    // `rect` untouched when none can. A leaf is split only once the rectangle
    // is known to fit, adding 2 or 4 nodes. Node allocation may throw
    // std::bad_alloc.
    bool Insert(PackRect& rect);

    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool used = false;
    // The part at the region's top-left corner, and the rest of the region,
    // to its right or below it.
    std::unique_ptr<PackNode> first;
    std::unique_ptr<PackNode> second;
};
