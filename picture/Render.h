#pragma once

#include <cstdint>
#include <vector>

#include "PackRect.h"
#include "Packing.h"
#include "Palette.h"

// The picture is the packing square, pixel for pixel.
inline constexpr int kRenderSide = static_cast<int>(kSquareSide);

// The window class's background, COLOR_WINDOW, white as the default scheme
// shows it (COLORREF), and its place after the palette's 14 entries in the
// table of every colour a picture holds.
inline constexpr std::uint32_t kBackgroundColour = 0x00FFFFFF;
inline constexpr std::uint8_t kBackgroundIndex = static_cast<std::uint8_t>(kPalette.size());

// Paints one generation as the program's window shows it: a white 512 x 512
// square, then every rectangle of `rects` in list order, filled with palette
// entry (colourOffset + position in the list) mod 14. Unplaced rectangles
// fill nothing but still take their colour turn. Returns 512 x 512 pixels,
// row by row from the top, 3 bytes each (red, green, blue).
std::vector<std::uint8_t> RenderGeneration(const PackRectList& rects, std::uint32_t colourOffset);

// The same picture, one byte per pixel: the palette entry, or
// kBackgroundIndex where no rectangle lies.
std::vector<std::uint8_t> RenderGenerationIndices(const PackRectList& rects,
                                                  std::uint32_t colourOffset);
