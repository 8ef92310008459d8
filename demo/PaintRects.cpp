/*
 * Draws a generation by turning each rectangle's position and size into the edges of a Win32 RECT.
 */
#include "PaintRects.h"

#include "Palette.h"

namespace morvane {

void PaintRects(HDC dc, const PackRectList& rects, std::uint32_t colourOffset) {
    std::uint32_t listIndex = 0;
    for (const PackRect& rect : rects) {
        // FillRect leaves out the right and bottom edges, so x + width needs no -1: x 10 and width
        // 10 fill columns 10 to 19.
        const RECT fill{rect.x, rect.y,
                        static_cast<LONG>(rect.x + static_cast<std::int32_t>(rect.width)),
                        static_cast<LONG>(rect.y + static_cast<std::int32_t>(rect.height))};
        HBRUSH brush = CreateSolidBrush(kPalette[PaletteIndex(colourOffset, listIndex++)]);
        FillRect(dc, &fill, brush);
        DeleteObject(brush);
    }
}

}  // namespace morvane
