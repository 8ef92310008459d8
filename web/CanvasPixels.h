#pragma once

#include <cstdint>
#include <vector>

namespace morvane {

// The renderer's palette indices (`indices`, width x height from the top,
// with the border shades' when `borders`) as canvas pixels in `pixels`:
// RGBA words, each square pixel as `scale` x `scale` of them, so that edges
// stay sharp on a screen with `scale` device pixels per CSS pixel. At scale
// 1, 16 pixels a step with WebAssembly's SIMD. May throw std::bad_alloc.
void ExpandToCanvas(const std::vector<std::uint8_t>& indices, std::uint32_t width,
                    std::uint32_t height, std::uint32_t scale, bool borders,
                    std::vector<std::uint32_t>& pixels);

}  // namespace morvane
