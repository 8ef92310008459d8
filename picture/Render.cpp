#include "Render.h"

#include <algorithm>

namespace {

// The pixels of `rect` inside the square, as half-open bounds: right and
// bottom edges excluded, as FillRect has them.
struct Clip {
    std::int64_t left, top, right, bottom;
};

Clip ClipToSquare(const PackRect& rect, std::int64_t side) {
    return {std::max<std::int64_t>(rect.x, 0), std::max<std::int64_t>(rect.y, 0),
            std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, side),
            std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, side)};
}

void Fill(std::vector<std::uint8_t>& indices, std::int64_t side, std::int64_t left,
          std::int64_t top, std::int64_t right, std::int64_t bottom, std::uint8_t index) {
    for (std::int64_t y = top; y < bottom; ++y) {
        for (std::int64_t x = left; x < right; ++x) {
            indices[static_cast<std::size_t>(y * side + x)] = index;
        }
    }
}

// Its four edges, each where it lies inside the square.
void Outline(std::vector<std::uint8_t>& indices, std::int64_t side, const PackRect& rect) {
    if (rect.width == 0 || rect.height == 0) {
        return;
    }
    const std::int64_t left = rect.x;
    const std::int64_t top = rect.y;
    const std::int64_t right = left + rect.width;  // one past the last column
    const std::int64_t bottom = top + rect.height;
    const Clip inside = ClipToSquare(rect, side);
    if (top >= 0 && top < side) {
        Fill(indices, side, inside.left, top, inside.right, top + 1, kOutlineIndex);
    }
    if (bottom - 1 >= 0 && bottom - 1 < side) {
        Fill(indices, side, inside.left, bottom - 1, inside.right, bottom, kOutlineIndex);
    }
    if (left >= 0 && left < side) {
        Fill(indices, side, left, inside.top, left + 1, inside.bottom, kOutlineIndex);
    }
    if (right - 1 >= 0 && right - 1 < side) {
        Fill(indices, side, right - 1, inside.top, right, inside.bottom, kOutlineIndex);
    }
}

std::uint32_t ColourOf(std::uint8_t index) {
    return index == kBackgroundIndex ? kBackgroundColour : kPalette[index];
}

}  // namespace

std::vector<std::uint8_t> RenderGenerationIndices(const PackRectList& rects,
                                                  std::uint32_t colourOffset,
                                                  const RenderView& view) {
    const std::int64_t side = view.side;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(side * side), kBackgroundIndex);
    const std::size_t drawn = std::min(view.drawn, rects.size());
    for (std::size_t i = 0; i < drawn; ++i) {
        const auto index = static_cast<std::uint8_t>(
            PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)));
        const Clip clip = ClipToSquare(rects[i], side);
        Fill(indices, side, clip.left, clip.top, clip.right, clip.bottom, index);
    }
    if (view.outlines != nullptr) {
        for (const PackRect& outline : *view.outlines) {
            Outline(indices, side, outline);
        }
    }
    return indices;
}

std::vector<std::uint8_t> RenderGeneration(const PackRectList& rects, std::uint32_t colourOffset,
                                           const RenderView& view) {
    const std::vector<std::uint8_t> indices = RenderGenerationIndices(rects, colourOffset, view);
    std::vector<std::uint8_t> rgb(indices.size() * 3);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint32_t colour = ColourOf(indices[i]);
        rgb[i * 3] = static_cast<std::uint8_t>(colour & 0xFF);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    }
    return rgb;
}

std::vector<std::uint8_t> RenderGenerationRgba(const PackRectList& rects,
                                               std::uint32_t colourOffset,
                                               const RenderView& view) {
    const std::vector<std::uint8_t> indices = RenderGenerationIndices(rects, colourOffset, view);
    std::vector<std::uint8_t> rgba(indices.size() * 4);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint32_t colour = ColourOf(indices[i]);
        rgba[i * 4] = static_cast<std::uint8_t>(colour & 0xFF);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
        rgba[i * 4 + 3] = 0xFF;
    }
    return rgba;
}
