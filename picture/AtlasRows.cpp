/*
 * Works out the part of the sheet a piece covers and copies the piece's pixels into one band of
 * the sheet's rows. The copy clips the grown frame to the band and the sheet, then finds for each
 * remaining sheet pixel the piece pixel that belongs there, so extrusion and turning are index
 * arithmetic. Nothing is kept between calls: a piece that crosses several bands takes a call for
 * each.
 */
#include "AtlasRows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace morvane {

namespace {

// Adding 127 before dividing rounds to the nearest: 200 at alpha 128 gives 25600 + 127 = 25727,
// and 25727 / 255 is 100.
std::uint8_t Premultiplied(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((unsigned{channel} * alpha + 127) / 255);
}

void Put(const std::uint8_t* from, bool premultiply, std::uint8_t* to) {
    if (premultiply) {
        to[0] = Premultiplied(from[0], from[3]);
        to[1] = Premultiplied(from[1], from[3]);
        to[2] = Premultiplied(from[2], from[3]);
        to[3] = from[3];
    } else {
        std::memcpy(to, from, 4);
    }
}

}  // namespace

PackRect PieceArea(const PackRect& place, const PieceCopy& how) {
    const std::int64_t grow = 2 * std::int64_t{how.extrude};
    const auto side = [grow](std::uint32_t length) {
        return static_cast<std::uint32_t>(std::min<std::int64_t>(
            length + grow, std::numeric_limits<std::uint32_t>::max()));
    };
    const auto corner = [&how](std::int32_t at) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(
            std::int64_t{at} - how.extrude, std::numeric_limits<std::int32_t>::min()));
    };
    // Turning swaps the sides but leaves the corner's shift alone: a 3x4 piece turned at (10, 10)
    // with an extrusion of 2 takes 8x7 at (8, 8).
    const std::uint32_t width = how.turned ? place.height : place.width;
    const std::uint32_t height = how.turned ? place.width : place.height;
    return PackRect{side(width), side(height), corner(place.x), corner(place.y)};
}

void CopyPieceRows(const std::uint8_t* pixels, const PackRect& place, const PieceCopy& how,
                   std::uint32_t width, std::uint32_t height, std::uint32_t top,
                   std::uint32_t count, std::uint8_t* band) {
    // An empty piece has no nearest pixel to repeat, and the clamp to length - 1 below needs a
    // length of at least 1.
    if (place.width == 0 || place.height == 0) {
        return;
    }
    // The frame in the sheet, and the area the extrusion grows it to, in
    // 64 bits so that no sum wraps.
    const std::int64_t frameWidth = how.turned ? place.height : place.width;
    const std::int64_t frameHeight = how.turned ? place.width : place.height;
    const std::int64_t x = place.x, y = place.y, grow = how.extrude;
    const std::int64_t left = std::max<std::int64_t>(x - grow, 0);
    const std::int64_t right = std::min<std::int64_t>(x + frameWidth + grow, width);
    const std::int64_t first = std::max<std::int64_t>(y - grow, top);
    const std::int64_t last =
        std::min<std::int64_t>({y + frameHeight + grow, std::int64_t{top} + count, height});
    if (left >= right) {
        return;
    }
    const std::size_t stride = std::size_t{width} * 4;
    const std::size_t sourceStride = std::size_t{place.width} * 4;
    // Beyond the frame, a pixel repeats the frame's nearest one.
    const auto inFrame = [](std::int64_t at, std::int64_t length) {
        return static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, length - 1));
    };
    const bool rows = !how.turned && !how.premultiply;
    for (std::int64_t sheetY = first; sheetY < last; ++sheetY) {
        std::uint8_t* to = band + static_cast<std::size_t>(sheetY - top) * stride;
        const std::size_t v = inFrame(sheetY - y, frameHeight);
        std::int64_t sheetX = left;
        if (rows) {
            // The row's part inside the frame is one copy.
            const std::int64_t begin = std::max(left, x);
            const std::int64_t end = std::min(right, x + frameWidth);
            const std::uint8_t* row = pixels + v * sourceStride;
            // A span that lies wholly in the extrusion has no block to copy; the pixel loop below
            // then lays all of it.
            if (begin < end) {
                for (; sheetX < begin; ++sheetX) {
                    std::memcpy(to + sheetX * 4, row, 4);
                }
                std::memcpy(to + begin * 4, row + (begin - x) * 4,
                            static_cast<std::size_t>(end - begin) * 4);
                sheetX = end;
            }
        }
        // After a block copy only the right extrusion is left for this loop; otherwise it starts
        // from `left`.
        for (; sheetX < right; ++sheetX) {
            const std::size_t u = inFrame(sheetX - x, frameWidth);
            // Turned clockwise, the frame's column u is the piece's row
            // height - 1 - u, and its row v the piece's column v.
            const std::size_t column = how.turned ? v : u;
            // In a turned 3x2 piece, u = 1 and v = 0 read row 2 - 1 - 1 = 0, column 0: the
            // top-left pixel lands at the top right.
            const std::size_t row = how.turned ? place.height - 1 - u : v;
            Put(pixels + row * sourceStride + column * 4, how.premultiply,
                to + static_cast<std::size_t>(sheetX) * 4);
        }
    }
}

}  // namespace morvane
