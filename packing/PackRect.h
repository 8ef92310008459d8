#pragma once

#include <cstdint>
#include <vector>

namespace morvane {

// One rectangle as generated, packed and painted. It covers the pixels from
// x to x + width - 1 and from y to y + height - 1.
struct PackRect {
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t x;
    std::int32_t y;

    friend constexpr bool operator==(const PackRect&, const PackRect&) = default;
};

// The rectangle list: contiguous, and its order matters because colours are
// handed out in list order.
using PackRectList = std::vector<PackRect>;

// The mark of a rectangle that found no place: empty, so painting it fills
// nothing, yet it keeps its place in the list.
inline constexpr PackRect kUnplacedRect{0, 0, -1, -1};

constexpr bool IsUnplaced(const PackRect& rect) {
    return rect == kUnplacedRect;
}

// The packing order's key. Taken modulo 2^32 on purpose, so the ordering is
// the same on every platform whatever the sizes.
constexpr std::uint32_t Area(const PackRect& rect) {
    return rect.width * rect.height;
}

}  // namespace morvane
