/*
 * Paints rectangle lists into pictures of one-byte colour indices, either whole or, through
 * RenderRows, band by band. Both ways share PaintRect and PaintOutline: PictureMap clips a
 * rectangle to the sheet and scales it to picture pixels, then Fill writes the rows of it that lie
 * in the band. A whole picture is simply one band that starts at row 0. Later fills overwrite
 * earlier ones, so the order decides what shows: rectangles in list order, each followed by its
 * border, then the outlines.
 */
#include "Render.h"

#include <algorithm>
#include <cstring>

namespace morvane {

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
        // With kStore 16 and a width of 21 the loop stores bytes 0 to 15 and the last store covers
        // 5 to 20. The comparison is strict so that a width of exactly 16 takes the last store
        // alone.
        for (std::size_t at = 0; at + kStore < width; at += kStore) {
            std::memcpy(row + at, pattern, kStore);
        }
        std::memcpy(row + width - kStore, pattern, kStore);
    }
}

// A generation's rectangles are some 11,000 rows of 4 to 34 pixels, where a
// memset call per row costs more than its stores: the widest store that
// fits instead, chosen once per rectangle. Paints the part of `area` in the
// band of `rows` rows from `top` of a picture `stride` pixels wide.
void Fill(std::uint8_t* band, std::size_t stride, std::int64_t top, std::int64_t rows,
          const PackRect& area, std::uint8_t index) {
    // Only rows are cut to the band here; columns must already lie within the stride, as
    // PictureMap::Area leaves them. The sums are 64-bit because y + height can pass the 32-bit
    // range.
    const std::int64_t first = std::max<std::int64_t>(area.y, top);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{area.y} + area.height, top + rows);
    if (area.width == 0 || first >= last) {
        return;
    }
    std::uint8_t* row = band + static_cast<std::size_t>(first - top) * stride +
                        static_cast<std::size_t>(area.x);
    const auto height = static_cast<std::uint32_t>(last - first);
    std::uint8_t pattern[16];
    std::memset(pattern, index, sizeof pattern);
    // Each test ensures that the width is at least the store size, without which width - kStore in
    // FillRows would wrap and write outside the row.
    if (area.width >= 16) {
        FillRows<16>(row, stride, area.width, height, pattern);
    } else if (area.width >= 8) {
        FillRows<8>(row, stride, area.width, height, pattern);
    } else if (area.width >= 4) {
        FillRows<4>(row, stride, area.width, height, pattern);
    } else {
        FillRows<1>(row, stride, area.width, height, pattern);
    }
}

PackRect Clip(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
              std::int64_t sheetWidth, std::int64_t sheetHeight) {
    // Left and top may be negative: left -3 and width 10 on a sheet 100 wide give right 7 and
    // clipped left 0, so a width of 7. The cap at kFurthest lets the results fit the signed 32-bit
    // positions.
    const std::int64_t right = std::min({left + width, sheetWidth, kFurthest});
    const std::int64_t bottom = std::min({top + height, sheetHeight, kFurthest});
    const std::int64_t clippedLeft = std::max<std::int64_t>(left, 0);
    const std::int64_t clippedTop = std::max<std::int64_t>(top, 0);
    if (right <= clippedLeft || bottom <= clippedTop) {
        return {0, 0, 0, 0};
    }
    return {static_cast<std::uint32_t>(right - clippedLeft),
            static_cast<std::uint32_t>(bottom - clippedTop),
            static_cast<std::int32_t>(clippedLeft), static_cast<std::int32_t>(clippedTop)};
}

// The first picture pixel whose sheet pixel (rounded down) is at `at` or
// beyond: ceil(at * picture / sheet).
std::int64_t ScaledEdge(std::int64_t at, std::int64_t picture, std::int64_t sheet) {
    // On a sheet 10 wide shown in 4 pixels, the picture shows sheet columns 0, 2, 5 and 7. For at
    // = 3 this gives (12 + 9) / 10 = 2, the pixel that shows column 5. The rounding up holds for
    // `at` of 0 or more, which clipping provides.
    return (at * picture + sheet - 1) / sheet;
}

// How a view maps a part of its sheet, already clipped, onto its picture.
class PictureMap {
public:
    explicit PictureMap(const RenderView& view)
        : sheetWidth_(view.SheetWidth()),
          sheetHeight_(view.SheetHeight()),
          width_(view.PictureWidth()),
          height_(view.PictureHeight()),
          scaled_(width_ != sheetWidth_ || height_ != sheetHeight_) {}

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

    // The picture pixels whose sheet pixels `rect` covers.
    PackRect Area(const PackRect& rect) const {
        const PackRect clipped = Clip(rect.x, rect.y, rect.width, rect.height, sheetWidth_,
                                      sheetHeight_);
        // An empty result must leave here: a sheet side of 0 clips everything away, and scaling
        // would divide by it.
        if (!scaled_ || clipped.width == 0) {
            return clipped;
        }
        // Both ends go through the same rounding, so rectangles that touch on the sheet neither
        // overlap nor leave a gap in the picture.
        const std::int64_t left = ScaledEdge(clipped.x, width_, sheetWidth_);
        const std::int64_t right = ScaledEdge(std::int64_t{clipped.x} + clipped.width, width_,
                                              sheetWidth_);
        const std::int64_t top = ScaledEdge(clipped.y, height_, sheetHeight_);
        const std::int64_t bottom = ScaledEdge(std::int64_t{clipped.y} + clipped.height,
                                               height_, sheetHeight_);
        // A rectangle can fall between the sheet pixels shown: with 10 columns in 4 pixels,
        // columns 3 and 4 give left 2 and right 2, so nothing is painted.
        if (right <= left || bottom <= top) {
            return {0, 0, 0, 0};
        }
        return {static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top),
                static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)};
    }

    // These are still in sheet pixels; the caller passes each through Area before filling it.
    std::vector<PackRect> Edges(const PackRect& rect) const {
        return OutlineEdges(rect, sheetWidth_, sheetHeight_);
    }

private:
    std::uint32_t sheetWidth_;
    std::uint32_t sheetHeight_;
    std::uint32_t width_;
    std::uint32_t height_;
    // Declared last because its initialiser reads the four sizes, and members are initialised in
    // the order of declaration.
    bool scaled_;
};

// Rectangle `i` of the list and, with borders, its outline, as far as they
// reach into the band.
void PaintRect(std::uint8_t* band, const PictureMap& map, std::int64_t top, std::int64_t rows,
               const PackRect& rect, std::uint32_t colourOffset, std::size_t i, bool borders) {
    const auto index =
        static_cast<std::uint8_t>(PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)));
    const PackRect area = map.Area(rect);
    // The border can be skipped along with the fill: its edges lie inside the rectangle, so they
    // cover no picture pixel either.
    if (area.width == 0) {
        return;
    }
    Fill(band, map.Width(), top, rows, area, index);
    if (borders) {
        // Painted after the fill, which would otherwise cover it. In a smaller picture an edge
        // that lies between the sheet pixels shown disappears.
        for (const PackRect& edge : map.Edges(rect)) {
            Fill(band, map.Width(), top, rows, map.Area(edge),
                 static_cast<std::uint8_t>(kBorderIndex + index));
        }
    }
}

void PaintOutline(std::uint8_t* band, const PictureMap& map, std::int64_t top, std::int64_t rows,
                  const PackRect& outline) {
    for (const PackRect& edge : map.Edges(outline)) {
        Fill(band, map.Width(), top, rows, map.Area(edge), kOutlineIndex);
    }
}

std::vector<PackRect> AreasOf(const PackRectList& rects, std::size_t count,
                              const PictureMap& map) {
    std::vector<PackRect> areas;
    // Empty areas keep their place, so that a position in this list is also the position in
    // `rects`, from which RenderRows takes the rectangle and its colour turn.
    areas.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        areas.push_back(map.Area(rects[i]));
    }
    return areas;
}

}  // namespace

std::uint32_t RenderColour(std::uint8_t index) {
    if (index < kBackgroundIndex) {
        return kPalette[index];
    }
    // With 14 palette entries, index 17 is 2 past kBorderIndex (15) and gives the shade of entry
    // 2. The remainder keeps indices past the last shade inside the palette.
    return index == kBackgroundIndex ? kBackgroundColour
                                     : BorderColour(kPalette[(index - kBorderIndex) % kPalette.size()]);
}

RenderView FitPicture(RenderView view, std::uint32_t longest) {
    const std::uint64_t width = view.SheetWidth(), height = view.SheetHeight();
    const std::uint64_t larger = std::max(width, height);
    // Zeros make the view use the sheet's own size. A sheet with both sides 0 also leaves here,
    // before the divisions by `larger`.
    if (larger <= longest) {
        view.pictureWidth = 0;
        view.pictureHeight = 0;
        return view;
    }
    // A 4000 x 1000 sheet with `longest` 1000 becomes 1000 x 250. A side that rounds down to 0 is
    // raised to 1, since RenderView would read 0 as the sheet's own size.
    view.pictureWidth = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, width * longest / larger));
    view.pictureHeight =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, height * longest / larger));
    return view;
}

PackRect ClipToSquare(const PackRect& rect, std::uint32_t side) {
    return Clip(rect.x, rect.y, rect.width, rect.height, side, side);
}

PackRect ClipToSheet(const PackRect& rect, std::uint32_t width, std::uint32_t height) {
    return Clip(rect.x, rect.y, rect.width, rect.height, width, height);
}

std::vector<PackRect> OutlineEdges(const PackRect& rect, std::uint32_t side) {
    return OutlineEdges(rect, side, side);
}

std::vector<PackRect> OutlineEdges(const PackRect& rect, std::uint32_t width,
                                   std::uint32_t height) {
    const std::int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    std::vector<PackRect> edges;
    if (w == 0 || h == 0) {
        return edges;
    }
    // The height and width tests keep pixels from being listed twice: one row has no separate
    // bottom, two rows have no columns between them, and one column has no separate right side. A
    // 5 x 4 rectangle gives 5 + 5 + 2 + 2 = 14 pixels. Each edge is clipped by itself, so a side
    // beyond the sheet is dropped rather than moved to the sheet's edge.
    const PackRect candidates[] = {
        Clip(x, y, w, 1, width, height),
        h > 1 ? Clip(x, y + h - 1, w, 1, width, height) : PackRect{},
        h > 2 ? Clip(x, y + 1, 1, h - 2, width, height) : PackRect{},
        h > 2 && w > 1 ? Clip(x + w - 1, y + 1, 1, h - 2, width, height) : PackRect{},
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
    const PictureMap map(view);
    const std::int64_t rows = map.Height();
    // Widened before multiplying, since the product of two 32-bit sides may not fit in 32 bits.
    std::vector<std::uint8_t> indices(std::size_t{map.Width()} * map.Height(), kBackgroundIndex);
    const std::size_t drawn = std::min(view.drawn, rects.size());
    for (std::size_t i = 0; i < drawn; ++i) {
        PaintRect(indices.data(), map, 0, rows, rects[i], colourOffset, i, view.borders);
    }
    if (view.outlines != nullptr) {
        for (const PackRect& outline : *view.outlines) {
            PaintOutline(indices.data(), map, 0, rows, outline);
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
        // A COLORREF holds red in its lowest byte, so 0x00112233 is stored as 33, 22, 11 in
        // hexadecimal.
        rgb[i * 3] = static_cast<std::uint8_t>(colour & 0xFF);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    }
    return rgb;
}

RenderRows::RenderRows(const PackRectList& rects, std::uint32_t colourOffset,
                       const RenderView& view)
    : rects_(rects),
      colourOffset_(colourOffset),
      view_(view),
      width_(view.PictureWidth()),
      height_(view.PictureHeight()),
      filled_(AreasOf(rects, std::min(view.drawn, rects.size()), PictureMap(view))),
      outlined_(view.outlines != nullptr
                    ? AreasOf(*view.outlines, view.outlines->size(), PictureMap(view))
                    : std::vector<PackRect>{}) {}

std::uint32_t RenderRows::Next(std::vector<std::uint8_t>& band, std::uint32_t rows) {
    // top_ does not pass height_, so the difference cannot wrap. A picture 1,000 rows high asked
    // for 262 at a time gives 262 three times, then 214, then 0.
    const std::uint32_t count = std::min(rows, height_ - top_);
    band.assign(std::size_t{width_} * count, kBackgroundIndex);
    if (count == 0) {
        return 0;
    }
    const PictureMap map(view_);
    // The sweep has to move before Active is read. Its areas are in picture pixels, like top_, and
    // their list order makes overlaps come out as in the whole picture.
    filled_.MoveTo(top_, top_ + count);
    for (const std::uint32_t i : filled_.Active()) {
        PaintRect(band.data(), map, top_, count, rects_[i], colourOffset_, i, view_.borders);
    }
    // Outlines have a sweep of their own, painted second so that they lie over the rectangles in
    // each band.
    outlined_.MoveTo(top_, top_ + count);
    for (const std::uint32_t i : outlined_.Active()) {
        PaintOutline(band.data(), map, top_, count, (*view_.outlines)[i]);
    }
    top_ += count;
    return count;
}

}  // namespace morvane
