#pragma once

#include <windows.h>

#include <cstdint>

#include "PackRect.h"

namespace morvane {

// Fills every rectangle of `rects` on `dc`, in list order, each with a brush
// of its own of palette entry (colourOffset + position in the list) mod 14,
// created and deleted around its FillRect. Unplaced rectangles fill nothing
// but take their colour turn. No result is tested: a brush that cannot be
// made only leaves its rectangle unfilled.
void PaintRects(HDC dc, const PackRectList& rects, std::uint32_t colourOffset);

}  // namespace morvane
