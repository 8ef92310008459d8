#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

// The coarse sizes in which the free-leaf index summarises free space, so
// that a summary of every width is a few bytes. Both maps never decrease
// with the size, so a summary may overstate what fits, never understate it.

// Four width classes per power of two (2^e, 1.25 * 2^e, 1.5 * 2^e and
// 1.75 * 2^e up), exact for the widths up to 7; the last class holds every
// width from 224 up. Finer classes rule out more subtrees; more classes cost
// memory and time per summary (32 bytes are two vector registers).
inline constexpr int kClassesPerDoubling = 4;
inline constexpr int kWidthClasses = 32;

// The class of a width of at least 1: 0 to kWidthClasses - 1.
constexpr int WidthClass(std::uint32_t width) {
    // The leading bit and the two after it; a width of 1 to 3 has fewer, so
    // its class is its own (shifted up) value.
    constexpr int kFractionBits = std::countr_zero(unsigned{kClassesPerDoubling});
    const int leading = static_cast<int>(std::bit_width(width)) - 1;
    const int shift = leading - kFractionBits;
    const std::uint32_t top = shift >= 0 ? width >> shift : width << -shift;
    const int widthClass =
        leading * kClassesPerDoubling + static_cast<int>(top) - kClassesPerDoubling;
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
