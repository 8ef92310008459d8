#pragma once

#include <cstddef>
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
// Outlines are the palette's own black, so every picture keeps one table.
inline constexpr std::uint8_t kOutlineIndex = 6;
static_assert(kPalette[kOutlineIndex] == 0x00000000, "outlines are black");

// The colour of palette entry `index`, or of the background at
// kBackgroundIndex, as a COLORREF (0x00BBGGRR).
std::uint32_t RenderColour(std::uint8_t index);

// What one picture shows: a side x side square, only the first `drawn`
// rectangles of the list (all by default), and, drawn after them, a
// 1-pixel black outline along the inside edge of each of `outlines` (the
// free leaves of a packing, say), when given. The default is the window's
// own picture.
struct RenderView {
    std::uint32_t side = kRenderSide;
    std::size_t drawn = SIZE_MAX;
    const std::vector<PackRect>* outlines = nullptr;
};

// The part of `rect` inside the side x side square, right and bottom edges
// excluded as FillRect has them; width and height 0 when nothing is inside.
PackRect ClipToSquare(const PackRect& rect, std::uint32_t side);

// The pixels of `rect`'s 1-pixel outline (its inside edge) that lie in the
// square, as at most four rectangles that do not overlap: the top row, the
// bottom row, then the columns between them on the left and the right.
std::vector<PackRect> OutlineEdges(const PackRect& rect, std::uint32_t side);

// Paints rectangles as the program's window paints a generation: a white
// square, then the first view.drawn rectangles of `rects` in list order,
// each filled with palette entry (colourOffset + position in the list)
// mod 14 and clipped to the square like FillRect. Unplaced rectangles fill
// nothing but still take their colour turn. Then the outlines. Returns
// side x side pixels, row by row from the top, one byte each: the palette
// entry, or kBackgroundIndex where nothing lies. Costs one byte and one
// write per pixel covered; a side too large for memory throws
// std::bad_alloc.
std::vector<std::uint8_t> RenderGenerationIndices(const PackRectList& rects,
                                                  std::uint32_t colourOffset,
                                                  const RenderView& view = {});

// The same picture, 3 bytes per pixel (red, green, blue).
std::vector<std::uint8_t> RenderGeneration(const PackRectList& rects, std::uint32_t colourOffset,
                                           const RenderView& view = {});
