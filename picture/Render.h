#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PackRect.h"
#include "Packing.h"
#include "Palette.h"
#include "RowSweep.h"

namespace morvane {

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
// Borders (RenderView::borders) come after the background: entry
// kBorderIndex + i is the darker shade of palette entry i. A picture
// without borders uses only the first kBorderIndex entries.
inline constexpr std::uint8_t kBorderIndex = kBackgroundIndex + 1;
inline constexpr std::size_t kRenderColourCount = kBorderIndex + kPalette.size();

// The shade a border of `colour` (COLORREF) is drawn in: every channel
// halved, so that it is darker than its fill whatever the colour; black,
// which has no darker shade, gets a dark grey instead.
constexpr std::uint32_t BorderColour(std::uint32_t colour) {
    return colour == 0 ? 0x00404040 : (colour >> 1) & 0x007F7F7F;
}

// The colour of palette entry `index`, of the background at
// kBackgroundIndex, or of a border shade from kBorderIndex on, as a
// COLORREF (0x00BBGGRR).
std::uint32_t RenderColour(std::uint8_t index);

// What one picture shows: a side x side square (or, with `height`, a
// side x height sheet), only the first `drawn` rectangles of the list (all
// by default), each outlined in its border shade when `borders` is set,
// and, drawn after them, a 1-pixel black outline along the inside edge of
// each of `outlines` (the free leaves of a packing, say), when given. The
// default is the window's own picture.
struct RenderView {
    std::uint32_t side = kRenderSide;
    std::size_t drawn = SIZE_MAX;
    const std::vector<PackRect>* outlines = nullptr;
    // A 1-pixel outline along each rectangle's inside edge in the darker
    // shade of its colour, so that neighbours of one colour stay apart. Off
    // by default, so that the program's pictures stay exact.
    bool borders = false;
    // The sheet's height; 0 for a square of `side`.
    std::uint32_t height = 0;
    // A picture smaller than the sheet, when both are given (0: the sheet's
    // own size): picture pixel (X, Y) shows sheet pixel
    // (X * width / pictureWidth, Y * height / pictureHeight), rounded down
    // (the nearest pixel of the sheet at the picture pixel's top-left
    // corner). A rectangle may then cover no pixel at all.
    std::uint32_t pictureWidth = 0;
    std::uint32_t pictureHeight = 0;

    std::uint32_t SheetWidth() const { return side; }
    std::uint32_t SheetHeight() const { return height != 0 ? height : side; }
    std::uint32_t PictureWidth() const { return pictureWidth != 0 ? pictureWidth : side; }
    std::uint32_t PictureHeight() const {
        return pictureHeight != 0 ? pictureHeight : SheetHeight();
    }
};

// `view` shown at most `longest` pixels a side: its picture size scaled
// down, keeping the sheet's proportions (each side at least 1), or left at
// the sheet's size when that fits.
RenderView FitPicture(RenderView view, std::uint32_t longest);

// The part of `rect` inside the side x side square, right and bottom edges
// excluded as FillRect has them; width and height 0 when nothing is inside.
PackRect ClipToSquare(const PackRect& rect, std::uint32_t side);
// The same for a width x height sheet.
PackRect ClipToSheet(const PackRect& rect, std::uint32_t width, std::uint32_t height);

// The pixels of `rect`'s 1-pixel outline (its inside edge) that lie in the
// square, as at most four rectangles that do not overlap: the top row, the
// bottom row, then the columns between them on the left and the right.
std::vector<PackRect> OutlineEdges(const PackRect& rect, std::uint32_t side);
// The same in a width x height sheet.
std::vector<PackRect> OutlineEdges(const PackRect& rect, std::uint32_t width,
                                   std::uint32_t height);

// Paints rectangles as the program's window paints a generation: a white
// square, then the first view.drawn rectangles of `rects` in list order,
// each filled with palette entry (colourOffset + position in the list)
// mod 14 and clipped to the square like FillRect, and, with view.borders,
// outlined in that entry's border shade. Unplaced rectangles fill nothing
// but still take their colour turn. Then the outlines. Returns
// PictureWidth() x PictureHeight() pixels, row by row from the top, one
// byte each: the palette entry, kBackgroundIndex where nothing lies, or a
// border shade. Costs one byte and one write per pixel covered; a side too
// large for memory throws std::bad_alloc.
std::vector<std::uint8_t> RenderGenerationIndices(const PackRectList& rects,
                                                  std::uint32_t colourOffset,
                                                  const RenderView& view = {});

// The same picture, 3 bytes per pixel (red, green, blue).
std::vector<std::uint8_t> RenderGeneration(const PackRectList& rects, std::uint32_t colourOffset,
                                           const RenderView& view = {});

// The picture of RenderGenerationIndices a band of rows at a time, for
// pictures too large to hold: memory is a few words per rectangle and
// outline, whatever the picture's size. `rects` and the outlines must
// outlive it and stay as they are.
class RenderRows {
public:
    RenderRows(const PackRectList& rects, std::uint32_t colourOffset, const RenderView& view);

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    // Paints the next `rows` rows (fewer at the bottom) into `band`, resized
    // to what they take, and returns how many; 0 once every row is done.
    std::uint32_t Next(std::vector<std::uint8_t>& band, std::uint32_t rows);

private:
    const PackRectList& rects_;
    std::uint32_t colourOffset_;
    RenderView view_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::uint32_t top_ = 0;
    RowSweep filled_;
    RowSweep outlined_;
};

}  // namespace morvane
