#include "AtlasRows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Render.h"

namespace morvane {

void CopyPieceRows(const std::uint8_t* pixels, const PackRect& place, std::uint32_t width,
                   std::uint32_t height, std::uint32_t top, std::uint32_t count,
                   std::uint8_t* band) {
    const PackRect area = ClipToSheet(place, width, height);
    if (area.width == 0 || area.height == 0) {
        return;
    }
    const std::size_t stride = std::size_t{width} * 4;
    const std::uint32_t first = std::max<std::uint32_t>(static_cast<std::uint32_t>(area.y), top);
    const std::uint32_t last =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(area.y) + area.height, top + count);
    const std::size_t left = static_cast<std::size_t>(area.x - place.x);
    for (std::uint32_t y = first; y < last; ++y) {
        const std::size_t sourceRow = static_cast<std::size_t>(std::int64_t{y} - place.y);
        std::memcpy(band + (y - top) * stride + std::size_t(area.x) * 4,
                    pixels + (sourceRow * place.width + left) * 4, std::size_t{area.width} * 4);
    }
}

}  // namespace morvane
