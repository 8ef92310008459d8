#pragma once

#include <array>
#include <cstdint>

namespace morvane {

// The 14 fill colours, as COLORREF values (0x00BBGGRR). Kept free of
// platform headers so that the native renderer paints with the same table.
inline constexpr std::array<std::uint32_t, 14> kPalette{
    0x00FF0000,  // blue
    0x0000FF00,  // green
    0x000000FF,  // red
    0x00FF00FF,  // magenta
    0x00FFFF00,  // cyan
    0x0000FFFF,  // yellow
    0x00000000,  // black
    0x007F0000,  // dark blue
    0x00007F00,  // dark green
    0x0000007F,  // dark red
    0x007F007F,  // purple
    0x007F7F00,  // teal
    0x00007F7F,  // olive
    0x007F7F7F,  // grey
};

// The palette entry of the rectangle at `index` in the list when counting
// starts at `colourOffset`. Unsigned, so the count wraps as painting's does.
constexpr std::uint32_t PaletteIndex(std::uint32_t colourOffset, std::uint32_t index) {
    return (colourOffset + index) % kPalette.size();
}

}  // namespace morvane
