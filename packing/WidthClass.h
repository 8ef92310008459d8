#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

// The coarse sizes in which the free-leaf index summarises free space, so
// that a summary of every width is a few bytes. Both maps never decrease
// with the size, so a summary may overstate what fits, never understate it.

// Exact for the widths up to 7, then four width classes per power of two
// (2^e, 1.25 * 2^e, 1.5 * 2^e and 1.75 * 2^e up); the last class holds every
// width from 32 up, where the program's rectangles end. Finer classes rule
// out more subtrees, but each class is a byte in every node, and 16 are one
// vector register: a node is mostly what a search and an update touch.
inline constexpr int kClassesPerDoubling = 4;
inline constexpr int kWidthClasses = 16;

// The class of a width of at least 1: 0 to kWidthClasses - 1.
constexpr int WidthClass(std::uint32_t width) {
    if (width < kClassesPerDoubling) {
        return static_cast<int>(width) - 1;
    }
    // The leading bit and the two after it.
    constexpr int kFractionBits = std::countr_zero(unsigned{kClassesPerDoubling});
    const int leading = static_cast<int>(std::bit_width(width)) - 1;
    const auto top = static_cast<int>(width >> (leading - kFractionBits));
    // Widths 1 to 3 take the first classes, 4 to 7 the next four.
    const int widthClass = (leading - kFractionBits) * kClassesPerDoubling + top - 1;
    return std::min(widthClass, kWidthClasses - 1);
}

// Heights kept in a byte, exact below 64 and in quarter steps of a power of
// two above: 0 to 167.
using QuantisedHeight = std::uint8_t;

constexpr QuantisedHeight Quantised(std::uint32_t height) {
    constexpr std::uint32_t kExact = 64;
    if (height < kExact) {
        return static_cast<QuantisedHeight>(height);
    }
    // 64 + 4 * (e - 6) + the two bits after the leading one.
    const int leading = static_cast<int>(std::bit_width(height)) - 1;
    const auto quarter = static_cast<int>((height >> (leading - 2)) & 3);
    return static_cast<QuantisedHeight>(static_cast<int>(kExact) + 4 * (leading - 6) + quarter);
}

// Per width class, a quantised height: how the free-leaf index summarises
// the free space of a subtree.
using ClassSummary = std::array<QuantisedHeight, kWidthClasses>;
