#include "Render.h"

#include <algorithm>
#include <cstring>

namespace {

// Positions are signed 32-bit: no square reaches further.
constexpr std::int64_t kFurthest = 0x7FFFFFFF;

// Each row of a run of `width` equal bytes (at least kStore) as stores of
// kStore bytes, the last one overlapping the one before it where the width
// is no multiple of it.
template <std::size_t kStore>
void FillRows(std::uint8_t* row, std::size_t stride, std::size_t width, std::uint32_t height,
              const std::uint8_t (&pattern)[16]) {
    for (std::uint32_t y = 0; y < height; ++y, row += stride) {
        for (std::size_t at = 0; at + kStore < width; at += kStore) {
            std::memcpy(row + at, pattern, kStore);
        }
        std::memcpy(row + width - kStore, pattern, kStore);
    }
}

// A generation's rectangles are some 11,000 rows of 4 to 34 pixels, where a
// memset call per row costs more than its stores: the widest store that
// fits instead, chosen once per rectangle.
void Fill(std::vector<std::uint8_t>& indices, std::int64_t side, const PackRect& area,
          std::uint8_t index) {
    if (area.width == 0) {
        return;
    }
    std::uint8_t* row = indices.data() + static_cast<std::size_t>(area.y * side + area.x);
    const auto stride = static_cast<std::size_t>(side);
    std::uint8_t pattern[16];
    std::memset(pattern, index, sizeof pattern);
    if (area.width >= 16) {
        FillRows<16>(row, stride, area.width, area.height, pattern);
    } else if (area.width >= 8) {
        FillRows<8>(row, stride, area.width, area.height, pattern);
    } else if (area.width >= 4) {
        FillRows<4>(row, stride, area.width, area.height, pattern);
    } else {
        FillRows<1>(row, stride, area.width, area.height, pattern);
    }
}

PackRect Clip(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
              std::int64_t side) {
    const std::int64_t square = std::min(side, kFurthest);
    const std::int64_t clippedLeft = std::max<std::int64_t>(left, 0);
    const std::int64_t clippedTop = std::max<std::int64_t>(top, 0);
    const std::int64_t right = std::min(left + width, square);
    const std::int64_t bottom = std::min(top + height, square);
    if (right <= clippedLeft || bottom <= clippedTop) {
        return {0, 0, 0, 0};
    }
    return {static_cast<std::uint32_t>(right - clippedLeft),
            static_cast<std::uint32_t>(bottom - clippedTop),
            static_cast<std::int32_t>(clippedLeft), static_cast<std::int32_t>(clippedTop)};
}

}  // namespace

std::uint32_t RenderColour(std::uint8_t index) {
    return index == kBackgroundIndex ? kBackgroundColour : kPalette[index];
}

PackRect ClipToSquare(const PackRect& rect, std::uint32_t side) {
    return Clip(rect.x, rect.y, rect.width, rect.height, side);
}

std::vector<PackRect> OutlineEdges(const PackRect& rect, std::uint32_t side) {
    const std::int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    std::vector<PackRect> edges;
    if (w == 0 || h == 0) {
        return edges;
    }
    const PackRect candidates[] = {
        Clip(x, y, w, 1, side),
        h > 1 ? Clip(x, y + h - 1, w, 1, side) : PackRect{},
        h > 2 ? Clip(x, y + 1, 1, h - 2, side) : PackRect{},
        h > 2 && w > 1 ? Clip(x + w - 1, y + 1, 1, h - 2, side) : PackRect{},
    };
    for (const PackRect& edge : candidates) {
        if (edge.width > 0) {
            edges.push_back(edge);
        }
    }
    return edges;
}

std::vector<std::uint8_t> RenderGenerationIndices(const PackRectList& rects,
                                                  std::uint32_t colourOffset,
                                                  const RenderView& view) {
    const std::int64_t side = view.side;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(side * side), kBackgroundIndex);
    const std::size_t drawn = std::min(view.drawn, rects.size());
    for (std::size_t i = 0; i < drawn; ++i) {
        const auto index = static_cast<std::uint8_t>(
            PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)));
        Fill(indices, side, ClipToSquare(rects[i], view.side), index);
    }
    if (view.outlines != nullptr) {
        for (const PackRect& outline : *view.outlines) {
            for (const PackRect& edge : OutlineEdges(outline, view.side)) {
                Fill(indices, side, edge, kOutlineIndex);
            }
        }
    }
    return indices;
}

std::vector<std::uint8_t> RenderGeneration(const PackRectList& rects, std::uint32_t colourOffset,
                                           const RenderView& view) {
    const std::vector<std::uint8_t> indices = RenderGenerationIndices(rects, colourOffset, view);
    std::vector<std::uint8_t> rgb(indices.size() * 3);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint32_t colour = RenderColour(indices[i]);
        rgb[i * 3] = static_cast<std::uint8_t>(colour & 0xFF);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    }
    return rgb;
}
