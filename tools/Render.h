#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackRect.h"

inline constexpr int kRenderSide = 512;

// Paints one generation as the program's window shows it: a white 512 x 512
// square, then every rectangle of `rects` in list order, filled with palette
// entry (colourOffset + position in the list) mod 14. Unplaced rectangles
// fill nothing but still take their colour turn. Returns 512 x 512 pixels,
// row by row from the top, 3 bytes each (red, green, blue).
std::vector<std::uint8_t> RenderGeneration(const PackRectList& rects, std::uint32_t colourOffset);

// Writes `rgb` (width x height pixels, 3 bytes each, rows from the top) as a
// PNG file. Returns false when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height);
