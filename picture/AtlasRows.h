#pragma once

#include <cstdint>

#include "PackRect.h"

namespace morvane {

// The atlas's copy rule, which the tool's atlas files and the page's atlas
// follow alike: each piece's own pixels at its place, turned and extruded
// as asked, any part outside the sheet left out, nothing else touched.

// How a piece's pixels are laid in the sheet.
struct PieceCopy {
    // Turned 90 degrees clockwise: the piece's top row becomes the right
    // column of its frame, which is then height x width.
    bool turned = false;
    // The frame's edge pixels repeated this many times on every side, each
    // corner pixel filling its corner: the piece takes its frame grown by
    // this on every side.
    std::uint32_t extrude = 0;
    // Each colour channel multiplied by alpha / 255, rounded to the nearest
    // (which is never a tie, 255 being odd): (c * a + 127) / 255. Alpha
    // stays; a pixel of alpha 0 becomes 0, 0, 0, 0.
    bool premultiply = false;
};

// The part of the sheet that a piece upright `place.width` x `place.height`
// takes when its frame's top-left corner is at (place.x, place.y): the
// frame, turned as `how` says, grown by the extrusion on every side. Its
// sides end at 2^32 - 1 and its corner at the least 32-bit position.
PackRect PieceArea(const PackRect& place, const PieceCopy& how);

// Copies the pixels of a piece whose frame is placed at `place` (upright:
// place.width x place.height RGBA pixels at `pixels`, rows from the top)
// and laid as `how` says, where they fall in the sheet's rows `top` to
// `top + count`, into `band`: those rows of a `width` x `height` RGBA
// sheet, from row `top`. Costs one copy of the sheet's pixels that the
// piece's area holds in those rows (a row at a time for an upright piece
// without premultiplying, a pixel at a time otherwise).
void CopyPieceRows(const std::uint8_t* pixels, const PackRect& place, const PieceCopy& how,
                   std::uint32_t width, std::uint32_t height, std::uint32_t top,
                   std::uint32_t count, std::uint8_t* band);

}  // namespace morvane
