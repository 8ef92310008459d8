#include "SheetPacking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "StableSort.h"

namespace morvane {

namespace {

// A rectangle grown by the padding; an empty one stays empty, as it is
// never placed.
PackRect Grown(const PackRect& rect, std::uint32_t padding) {
    if (rect.width == 0 || rect.height == 0) {
        return rect;
    }
    const auto grow = [padding](std::uint32_t side) {
        const std::uint64_t grown = std::uint64_t{side} + padding;
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(grown, std::numeric_limits<std::uint32_t>::max()));
    };
    return PackRect{grow(rect.width), grow(rect.height), rect.x, rect.y};
}

// The part of a side that grown rectangles are packed into; 0 when the
// padding leaves nothing.
std::uint32_t Inner(std::uint32_t side, std::uint32_t padding) {
    side = std::min(side, kLargestSide);
    return side > padding ? side - padding : 0;
}

// The smallest r with r * r >= value.
std::uint64_t CeilSqrt(std::uint64_t value) {
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
    while (root > 0 && root * root >= value && (root - 1) * (root - 1) >= value) {
        --root;
    }
    while (root * root < value) {
        ++root;
    }
    return root;
}

}  // namespace

PackingFigures PackedSheet::Figures() const {
    PackingFigures figures = FiguresOf(rects, step);
    figures.unplaced += passedOn;
    return figures;
}

PackedSheet PackOneSheet(const PackRectList& list, const std::vector<std::uint32_t>& which,
                         const SheetShape& shape, std::size_t step, bool leaves) {
    PackedSheet sheet;
    sheet.shape = shape;
    sheet.hasLeaves = leaves;
    const std::uint32_t padding = shape.padding;
    // The packer's own order: a stable sort is one permutation for given
    // keys, so sorting the indices by the same key tells where each
    // rectangle goes, and the packer's sort then leaves the list as it is.
    sheet.source = which;
    // The packer's own sort, which allocates nothing.
    StableSort(sheet.source.begin(), sheet.source.end(),
               [&list, padding](std::uint32_t a, std::uint32_t b) {
                   return Area(Grown(list[a], padding)) > Area(Grown(list[b], padding));
               });
    sheet.rects.reserve(which.size());
    sheet.sizes.reserve(which.size());
    for (const std::uint32_t index : sheet.source) {
        sheet.rects.push_back(Grown(list[index], padding));
        sheet.sizes.push_back(list[index]);
    }
    sheet.step = std::min(step, sheet.rects.size());
    const std::uint32_t width = Inner(shape.width, padding);
    const std::uint32_t height = Inner(shape.height, padding);
    if (width == 0 || height == 0) {
        std::fill_n(sheet.rects.begin(), sheet.step, kUnplacedRect);
    } else {
        PackRectsSteps(sheet.rects, width, height, sheet.step,
                       leaves ? &sheet.leaves : nullptr);
    }
    if (padding == 0) {
        return sheet;
    }
    const auto shift = static_cast<std::int32_t>(padding);
    for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
        PackRect& rect = sheet.rects[i];
        if (i >= sheet.step) {
            rect = sheet.sizes[i];
        } else if (!IsUnplaced(rect)) {
            rect = PackRect{sheet.sizes[i].width, sheet.sizes[i].height, rect.x + shift,
                            rect.y + shift};
        }
    }
    for (PackRect& leaf : sheet.leaves) {
        leaf.x += shift;
        leaf.y += shift;
    }
    return sheet;
}

namespace {

// The sheet's misfits, in its order, as indices into the list.
std::vector<std::uint32_t> MisfitsOf(const PackedSheet& sheet) {
    std::vector<std::uint32_t> misfits;
    for (std::size_t i = 0; i < sheet.step; ++i) {
        if (IsUnplaced(sheet.rects[i])) {
            misfits.push_back(sheet.source[i]);
        }
    }
    return misfits;
}

// Keeps only the placed rectangles of a sheet whose misfits go on.
void KeepPlaced(PackedSheet& sheet) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
        if (!IsUnplaced(sheet.rects[i])) {
            sheet.rects[kept] = sheet.rects[i];
            sheet.sizes[kept] = sheet.sizes[i];
            sheet.source[kept] = sheet.source[i];
            ++kept;
        }
    }
    sheet.passedOn = sheet.rects.size() - kept;
    sheet.rects.resize(kept);
    sheet.sizes.resize(kept);
    sheet.source.resize(kept);
    sheet.step = kept;
}

}  // namespace

std::vector<PackedSheet> PackSheets(const PackRectList& list, const SheetShape& shape,
                                    std::size_t maxSheets,
                                    const std::function<void(std::size_t)>& onSheet) {
    std::vector<std::uint32_t> remaining(list.size());
    std::iota(remaining.begin(), remaining.end(), 0u);
    std::vector<PackedSheet> sheets;
    while (true) {
        PackedSheet sheet = PackOneSheet(list, remaining, shape);
        const bool placedAny = sheet.Figures().placed != 0;
        if (!placedAny && !sheets.empty()) {
            // Nothing more goes on any sheet: the previous one keeps them.
            break;
        }
        if (!sheets.empty()) {
            KeepPlaced(sheets.back());
        }
        remaining = MisfitsOf(sheet);
        sheets.push_back(std::move(sheet));
        if (onSheet) {
            onSheet(sheets.size());
        }
        if (remaining.empty() || !placedAny || sheets.size() == maxSheets) {
            break;
        }
    }
    return sheets;
}

SideSearch SmallestSide(const PackRectList& list, std::uint32_t padding,
                        const std::function<void(std::uint32_t)>& onSide) {
    SideSearch search;
    PackRectList grown;
    grown.reserve(list.size());
    std::uint64_t longest = 0;
    std::uint64_t area = 0;
    bool empty = false;
    for (const PackRect& rect : list) {
        grown.push_back(Grown(rect, padding));
        const PackRect& big = grown.back();
        empty = empty || big.width == 0 || big.height == 0;
        longest = std::max<std::uint64_t>({longest, big.width, big.height});
        // Below 2^62 a term while both sides fit kLargestSide; the sum
        // stops where no square could hold it anyway.
        if (longest <= kLargestSide) {
            area = std::min<std::uint64_t>(area + std::uint64_t{big.width} * big.height,
                                           std::uint64_t{1} << 63);
        }
    }
    search.lowerBound = std::max<std::uint64_t>(
        {CeilSqrt(area) + padding, longest + padding, std::uint64_t{padding} + 1});
    if (empty) {
        return search;
    }
    // Sorted once; every try's own sort then leaves the order as it is.
    PackRectsSteps(grown, 1, 1, std::size_t{0});
    PackRectList attempt;
    for (std::uint64_t side = search.lowerBound; side <= kLargestSide; ++side) {
        const auto tried = static_cast<std::uint32_t>(side);
        if (onSide) {
            onSide(tried);
        }
        attempt = grown;
        if (PacksWhole(attempt, tried - padding, tried - padding)) {
            search.side = tried;
            return search;
        }
    }
    return search;
}

}  // namespace morvane
