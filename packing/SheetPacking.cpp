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

// Sorts indices into `list` in the packer's order of their grown sizes,
// with the packer's own sort, which allocates nothing.
void SortAsPacked(const PackRectList& list, std::uint32_t padding,
                  std::vector<std::uint32_t>& indices) {
    StableSort(indices.begin(), indices.end(), [&list, padding](std::uint32_t a, std::uint32_t b) {
        return Area(Grown(list[a], padding)) > Area(Grown(list[b], padding));
    });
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
    SortAsPacked(list, padding, sheet.source);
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

// Copies of one size that stand together in the packer's order, from
// `begin` to `end` there. On a sheet they are tried one after the other,
// and once one finds no place none of the others can (free space only
// shrinks), so the ones a sheet places are always the first.
struct SizeRun {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::vector<SizeRun> RunsOf(const PackRectList& list, const std::vector<std::uint32_t>& order) {
    std::vector<SizeRun> runs;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const PackRect& rect = list[order[i]];
        if (runs.empty() || rect.width != list[order[i - 1]].width ||
            rect.height != list[order[i - 1]].height) {
            runs.push_back(SizeRun{i, i});
        }
        runs.back().end = i + 1;
    }
    return runs;
}

// The rectangles of `runs`, in order, each run cut to `most(run)` copies.
template <class Most>
std::vector<std::uint32_t> Listed(const std::vector<SizeRun>& runs,
                                  const std::vector<std::uint32_t>& order, Most most) {
    std::vector<std::uint32_t> listed;
    for (const SizeRun& run : runs) {
        const std::size_t count = std::min(run.end - run.begin, most(run));
        listed.insert(listed.end(), order.begin() + static_cast<std::ptrdiff_t>(run.begin),
                      order.begin() + static_cast<std::ptrdiff_t>(run.begin + count));
    }
    return listed;
}

// Keeps only the placed rectangles of a sheet whose `tried` rectangles
// (those of `rects` and as many more misfits) are not the last.
void KeepPlaced(PackedSheet& sheet, std::size_t tried) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
        if (!IsUnplaced(sheet.rects[i])) {
            sheet.rects[kept] = sheet.rects[i];
            sheet.sizes[kept] = sheet.sizes[i];
            sheet.source[kept] = sheet.source[i];
            ++kept;
        }
    }
    sheet.passedOn = tried - kept;
    // Given back, so that the sheets together hold the list once.
    sheet.rects.resize(kept);
    sheet.rects.shrink_to_fit();
    sheet.sizes.resize(kept);
    sheet.sizes.shrink_to_fit();
    sheet.source.resize(kept);
    sheet.source.shrink_to_fit();
    sheet.step = kept;
}

}  // namespace

std::vector<PackedSheet> PackSheets(const PackRectList& list, const SheetShape& shape,
                                    std::size_t maxSheets,
                                    const std::function<void(std::size_t)>& onSheet) {
    // Every sheet takes its misfits in the order of the one before, which
    // is the packer's order of the whole list: sorted once.
    std::vector<std::uint32_t> order(list.size());
    std::iota(order.begin(), order.end(), 0u);
    SortAsPacked(list, shape.padding, order);
    // A sheet of area A places at most A / a copies of area a, and none of
    // area 0: the others are tried only to fail, so a sheet is packed
    // without them, and they are known to be its misfits. A sheet's work is
    // then bound by the sizes still to place, not by the rectangles.
    const std::uint64_t sheetArea = std::uint64_t{Inner(shape.width, shape.padding)} *
                                    Inner(shape.height, shape.padding);
    const auto most = [&list, &order, &shape, sheetArea](const SizeRun& run) {
        const PackRect grown = Grown(list[order[run.begin]], shape.padding);
        const std::uint64_t area = std::uint64_t{grown.width} * grown.height;
        return static_cast<std::size_t>(
            area == 0 ? 0 : std::min<std::uint64_t>(sheetArea / area, SIZE_MAX));
    };
    const auto all = [](const SizeRun&) { return SIZE_MAX; };
    std::vector<SizeRun> runs = RunsOf(list, order);
    // What was still to place when the last sheet was begun.
    std::vector<SizeRun> before;
    std::size_t remaining = list.size();
    std::size_t remainingBefore = 0;
    // The last sheet was packed with every rectangle still to place.
    bool lastWhole = false;
    std::vector<PackedSheet> sheets;
    // The last sheet keeps its misfits: packed again with every one of them
    // where some were left out.
    const auto finish = [&] {
        if (!lastWhole) {
            sheets.back() = PackOneSheet(list, Listed(before, order, all), shape);
        }
    };
    while (true) {
        const std::vector<std::uint32_t> listed = Listed(runs, order, most);
        PackedSheet sheet = PackOneSheet(list, listed, shape);
        const std::size_t placed = sheet.Figures().placed;
        if (placed == 0 && !sheets.empty()) {
            // Nothing more goes on any sheet: the previous one keeps them.
            finish();
            break;
        }
        if (!sheets.empty()) {
            KeepPlaced(sheets.back(), remainingBefore);
        }
        // The placed copies of each run are its first.
        std::size_t next = 0;
        std::vector<SizeRun> left;
        for (const SizeRun& run : runs) {
            std::size_t count = std::min(run.end - run.begin, most(run));
            std::size_t first = run.begin;
            for (; count > 0 && !IsUnplaced(sheet.rects[next]); --count, ++next) {
                ++first;
            }
            next += count;
            if (first < run.end) {
                left.push_back(SizeRun{first, run.end});
            }
        }
        lastWhole = listed.size() == remaining;
        before = std::move(runs);
        runs = std::move(left);
        remainingBefore = remaining;
        remaining -= placed;
        sheets.push_back(std::move(sheet));
        if (onSheet) {
            onSheet(sheets.size());
        }
        if (remaining == 0 || placed == 0 || sheets.size() == maxSheets) {
            finish();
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
