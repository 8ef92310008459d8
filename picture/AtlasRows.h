#pragma once

#include <cstdint>

#include "PackRect.h"

namespace morvane {

// The atlas's copy rule, which the tool's atlas files and the page's atlas
// follow alike: each piece's own pixels at its place, any part outside the
// sheet left out, nothing else touched.

// Copies the pixels of a piece placed at `place` (place.width x
// place.height RGBA pixels at `pixels`, rows from the top) that fall in the
// sheet's rows `top` to `top + count` into `band`: those rows of a `width`
// x `height` RGBA sheet, from row `top`. Costs one copy of the rows that
// fall in.
void CopyPieceRows(const std::uint8_t* pixels, const PackRect& place, std::uint32_t width,
                   std::uint32_t height, std::uint32_t top, std::uint32_t count,
                   std::uint8_t* band);

}  // namespace morvane
