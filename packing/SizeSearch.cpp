#include "SizeSearch.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace morvane {

bool BetterSize(std::uint32_t width, std::uint32_t height, std::uint32_t otherWidth,
                std::uint32_t otherHeight) {
    const std::uint64_t area = std::uint64_t{width} * height;
    const std::uint64_t otherArea = std::uint64_t{otherWidth} * otherHeight;
    if (area != otherArea) {
        return area < otherArea;
    }
    const std::uint32_t longer = std::max(width, height);
    const std::uint32_t otherLonger = std::max(otherWidth, otherHeight);
    if (longer != otherLonger) {
        return longer < otherLonger;
    }
    return width < otherWidth;
}

namespace {

// The largest power of two not above `most`, or 0.
std::uint32_t PowerOfTwoBelow(std::uint32_t most) {
    std::uint32_t power = 1;
    if (most == 0) {
        return 0;
    }
    while (power <= most / 2) {
        power *= 2;
    }
    return power;
}

// The smallest power of two not below `least`; above kLargestSide when
// there is none within it.
std::uint64_t PowerOfTwoAbove(std::uint64_t least) {
    std::uint64_t power = 1;
    while (power < least) {
        power *= 2;
    }
    return power;
}

// The list as every try packs it, grown and sorted once, and what bounds
// the sizes that can hold it.
class SheetTrials {
public:
    SheetTrials(const PackRectList& list, const SheetShape& shape,
                const std::function<void(std::uint32_t, std::uint32_t)>& onTry)
        : shape_(shape), onTry_(onTry) {
        const std::uint32_t growth = SheetGrowth(shape);
        grown_.reserve(list.size());
        for (const PackRect& rect : list) {
            grown_.push_back(Grown(rect, growth));
            const PackRect& big = grown_.back();
            empty_ = empty_ || big.width == 0 || big.height == 0;
            // Below 2^62 a term while both sides fit kLargestSide; beyond,
            // the list fits no sheet anyway.
            if (big.width <= kLargestSide && big.height <= kLargestSide) {
                area_ = std::min<std::uint64_t>(area_ + std::uint64_t{big.width} * big.height,
                                                std::uint64_t{1} << 63);
            }
            narrowest_ = std::max(narrowest_, shape.rotate ? std::min(big.width, big.height)
                                                           : big.width);
        }
        PackRectsSteps(grown_, 1, 1, std::size_t{0});
    }

    // A rectangle that no sheet places.
    bool HasEmpty() const { return empty_; }
    bool Nothing() const { return grown_.empty(); }

    // The narrowest sheet that every rectangle fits across, or 0.
    std::uint32_t NarrowestWidth() const { return SideFor(narrowest_); }

    // The lowest sheet of `width` that every rectangle fits and whose area
    // holds theirs, or 0 when there is none.
    std::uint32_t LowestHeight(std::uint32_t width) const {
        const std::uint64_t across = PackedPart(width, shape_);
        if (across == 0) {
            return 0;
        }
        std::uint64_t need = (area_ + across - 1) / across;
        for (const PackRect& rect : grown_) {
            std::uint64_t down = std::numeric_limits<std::uint64_t>::max();
            if (rect.width <= across) {
                down = rect.height;
            }
            if (shape_.rotate && rect.height <= across) {
                down = std::min<std::uint64_t>(down, rect.width);
            }
            need = std::max(need, down);
        }
        return SideFor(need);
    }

    // Whether a width x height sheet places every rectangle.
    bool Packs(std::uint32_t width, std::uint32_t height) {
        ++tries_;
        if (onTry_) {
            onTry_(width, height);
        }
        const std::uint32_t across = PackedPart(width, shape_);
        const std::uint32_t down = PackedPart(height, shape_);
        if (across == 0 || down == 0) {
            return false;
        }
        attempt_ = grown_;
        return shape_.rotate ? PacksWholeRotating(attempt_, across, down, turned_)
                             : PacksWhole(attempt_, across, down);
    }

    std::uint64_t& Tries() { return tries_; }

private:
    // The smallest side whose packed part is at least `part`, or 0 when
    // none is within kLargestSide.
    std::uint32_t SideFor(std::uint64_t part) const {
        if (part > kLargestSide) {
            return 0;
        }
        const std::int64_t side = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(part) + 2 * std::int64_t{shape_.Edge()} - shape_.padding);
        if (side > kLargestSide ||
            PackedPart(static_cast<std::uint32_t>(side), shape_) < part) {
            return 0;
        }
        return static_cast<std::uint32_t>(side);
    }

    const SheetShape& shape_;
    const std::function<void(std::uint32_t, std::uint32_t)>& onTry_;
    PackRectList grown_;
    PackRectList attempt_;
    TurnedFlags turned_;
    std::uint64_t area_ = 0;
    std::uint32_t narrowest_ = 1;
    bool empty_ = false;
    std::uint64_t tries_ = 0;
};

// The best size so far, and the highest sheet of a width that could beat it.
class Best {
public:
    explicit Best(std::uint32_t maxHeight) : maxHeight_(maxHeight) {}

    void Offer(std::uint32_t width, std::uint32_t height) {
        if (!found_ || BetterSize(width, height, width_, height_)) {
            found_ = true;
            width_ = width;
            height_ = height;
        }
    }
    bool Found() const { return found_; }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

    // Whether some sheet of `width` at least `height` high could beat it.
    bool CanBeat(std::uint32_t width, std::uint32_t height) const {
        return height <= HighestToBeat(width);
    }
    std::uint32_t HighestToBeat(std::uint32_t width) const {
        if (!found_) {
            return maxHeight_;
        }
        const std::uint64_t area = std::uint64_t{width_} * height_;
        std::uint64_t highest = (area - 1) / width;
        if (area % width == 0 && area / width <= maxHeight_ &&
            BetterSize(width, static_cast<std::uint32_t>(area / width), width_, height_)) {
            highest = area / width;
        }
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(highest, maxHeight_));
    }

private:
    std::uint32_t maxHeight_;
    bool found_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

std::uint64_t NextWidth(std::uint64_t width) {
    return width + std::max<std::uint64_t>(1, width / kWidthSteps);
}

// One width of the search that is not over powers of two: its lowest
// height if that packs; otherwise, where few heights could beat the best,
// the first of them that packs; otherwise the height found by halving up to
// the highest that could beat it, if that packs.
void TryWidth(SheetTrials& trials, Best& best, std::uint32_t width) {
    const std::uint32_t lowest = trials.LowestHeight(width);
    if (lowest == 0 || !best.CanBeat(width, lowest)) {
        return;
    }
    if (trials.Packs(width, lowest)) {
        best.Offer(width, lowest);
        return;
    }
    std::uint32_t failed = lowest;
    std::uint32_t packs = best.HighestToBeat(width);
    if (packs - lowest <= kEveryHeight) {
        for (std::uint32_t height = lowest + 1; height <= packs; ++height) {
            if (trials.Packs(width, height)) {
                best.Offer(width, height);
                return;
            }
        }
        return;
    }
    if (!trials.Packs(width, packs)) {
        return;
    }
    while (packs - failed > 1) {
        const std::uint32_t middle = failed + (packs - failed) / 2;
        (trials.Packs(width, middle) ? packs : failed) = middle;
    }
    best.Offer(width, packs);
}

}  // namespace

std::uint32_t LargestWidth(const SizeLimits& limits) {
    const std::uint32_t most = std::min(limits.maxWidth, kLargestSide);
    return limits.powersOfTwo ? PowerOfTwoBelow(most) : most;
}

std::uint32_t LargestHeight(const SizeLimits& limits) {
    const std::uint32_t most = std::min(limits.maxHeight, kLargestSide);
    return limits.powersOfTwo ? PowerOfTwoBelow(most) : most;
}

SizeFound SmallestSheet(const PackRectList& list, const SheetShape& shape,
                        const SizeLimits& limits,
                        const std::function<void(std::uint32_t, std::uint32_t)>& onTry) {
    SizeFound found;
    const std::uint32_t maxWidth = LargestWidth(limits);
    const std::uint32_t maxHeight = LargestHeight(limits);
    if (maxWidth == 0 || maxHeight == 0) {
        return found;
    }
    SheetTrials trials(list, shape, onTry);
    if (trials.HasEmpty()) {
        return found;
    }
    if (trials.Nothing()) {
        found.width = 1;
        found.height = 1;
        return found;
    }
    Best best(maxHeight);
    const std::uint32_t narrowest = trials.NarrowestWidth();
    // The lowest that any width allows: every width beyond the one whose
    // sheet that high could not beat the best is not tried.
    const std::uint32_t lowestOfAll = trials.LowestHeight(maxWidth);
    const auto worthTrying = [&](std::uint64_t width) {
        return width <= maxWidth && (!best.Found() || best.CanBeat(static_cast<std::uint32_t>(width),
                                                                   lowestOfAll));
    };
    if (narrowest == 0 || lowestOfAll == 0) {
        found.tries = trials.Tries();
        return found;
    }
    if (limits.powersOfTwo) {
        for (std::uint64_t width = PowerOfTwoAbove(narrowest); worthTrying(width); width *= 2) {
            const auto across = static_cast<std::uint32_t>(width);
            const std::uint32_t lowest = trials.LowestHeight(across);
            if (lowest == 0) {
                continue;
            }
            const std::uint32_t highest = best.HighestToBeat(across);
            for (std::uint64_t height = PowerOfTwoAbove(lowest); height <= highest; height *= 2) {
                if (trials.Packs(across, static_cast<std::uint32_t>(height))) {
                    best.Offer(across, static_cast<std::uint32_t>(height));
                    break;
                }
            }
        }
    } else {
        if (!shape.rotate && shape.Edge() == shape.padding) {
            const SideSearch square = SmallestSquare(list, shape, [&](std::uint32_t side) {
                ++trials.Tries();
                if (onTry) {
                    onTry(side, side);
                }
            });
            if (square.side != 0 && square.side <= maxWidth && square.side <= maxHeight) {
                best.Offer(square.side, square.side);
            }
        }
        std::vector<std::uint32_t> widths;
        for (std::uint64_t width = narrowest; worthTrying(width); width = NextWidth(width)) {
            widths.push_back(static_cast<std::uint32_t>(width));
            TryWidth(trials, best, widths.back());
        }
        // Again with the best found, whose bound leaves fewer heights to
        // halve, often few enough to try each.
        for (const std::uint32_t width : widths) {
            if (worthTrying(width)) {
                TryWidth(trials, best, width);
            }
        }
        if (best.Found() && !widths.empty()) {
            // Every width between the neighbours of the best one in the set.
            const auto after = std::upper_bound(widths.begin(), widths.end(), best.Width());
            const std::size_t at = static_cast<std::size_t>(after - widths.begin());
            const std::uint64_t from = at >= 2 ? widths[at - 2] : narrowest;
            const std::uint64_t to = at < widths.size() ? widths[at] : NextWidth(widths.back());
            for (std::uint64_t width = from + 1; width < to && worthTrying(width); ++width) {
                if (!std::binary_search(widths.begin(), widths.end(), width)) {
                    TryWidth(trials, best, static_cast<std::uint32_t>(width));
                }
            }
        }
    }
    found.tries = trials.Tries();
    if (best.Found()) {
        found.width = best.Width();
        found.height = best.Height();
    }
    return found;
}

namespace {

// A sheet's width and height.
using SheetSize = std::pair<std::uint32_t, std::uint32_t>;

// PackSheets on sheets of `largest`, and the last one, where it places
// every rectangle on it, packed again at the size that `own` gives for its
// rectangles, if it gives one.
template <class Own>
std::vector<PackedSheet> PackSheetsThenLast(const PackRectList& list, const SheetShape& largest,
                                            std::size_t maxSheets,
                                            const std::function<void(std::size_t)>& onSheet,
                                            Own own) {
    std::vector<PackedSheet> sheets = PackSheets(list, largest, maxSheets, onSheet);
    PackedSheet& last = sheets.back();
    if (last.Figures().unplaced != 0) {
        return sheets;
    }
    if (const std::optional<SheetSize> size = own(last.sizes)) {
        SheetShape shape = largest;
        shape.width = size->first;
        shape.height = size->second;
        last = PackOneSheet(list, last.source, shape);
    }
    return sheets;
}

}  // namespace

std::vector<PackedSheet> PackSheetsSized(const PackRectList& list, const SheetShape& shape,
                                         const SizeLimits& limits, std::size_t maxSheets,
                                         const std::function<void(std::size_t)>& onSheet,
                                         SizeFound* lastSize) {
    SheetShape largest = shape;
    largest.width = LargestWidth(limits);
    largest.height = LargestHeight(limits);
    if (lastSize != nullptr) {
        *lastSize = SizeFound{};
    }
    return PackSheetsThenLast(
        list, largest, maxSheets, onSheet,
        [&](const PackRectList& sizes) -> std::optional<SheetSize> {
            const SizeFound size = SmallestSheet(sizes, shape, limits);
            if (size.width == 0) {
                return std::nullopt;
            }
            if (lastSize != nullptr) {
                *lastSize = size;
            }
            return SheetSize{size.width, size.height};
        });
}

namespace {

// The first side from `upright`'s bound up to its side at which the
// rectangles, extruded, place with rotation. Each side is tried: the sides
// that SmallestSide skips pack upright as the one it tried, but a turn
// takes a leaf that no upright try met. Its side is the last one: every
// rectangle fits upright there, so none is turned.
std::uint32_t SmallestTurnedSide(const PackRectList& extruded, const SheetShape& shape,
                                 const SideSearch& upright,
                                 const std::function<void(std::uint32_t)>& onSide) {
    PackRectList grown;
    grown.reserve(extruded.size());
    for (const PackRect& rect : extruded) {
        grown.push_back(Grown(rect, shape.padding));
    }
    // Sorted once; every try's own sort then leaves the order as it is.
    PackRectsSteps(grown, 1, 1, std::size_t{0});
    PackRectList attempt;
    TurnedFlags turned;
    for (std::uint64_t side = upright.lowerBound; side < upright.side; ++side) {
        const auto tried = static_cast<std::uint32_t>(side);
        if (onSide) {
            onSide(tried);
        }
        const std::uint32_t part = PackedPart(tried, shape);
        attempt = grown;
        if (part != 0 && PacksWholeRotating(attempt, part, part, turned)) {
            return tried;
        }
    }
    if (onSide) {
        onSide(upright.side);
    }
    return upright.side;
}

}  // namespace

SideSearch SmallestSquare(const PackRectList& list, const SheetShape& shape,
                          const std::function<void(std::uint32_t)>& onSide) {
    // SmallestSide grows by the padding alone: the extrusion first.
    PackRectList extruded;
    extruded.reserve(list.size());
    const auto extrusion = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        2 * std::uint64_t{shape.extrude}, std::numeric_limits<std::uint32_t>::max()));
    for (const PackRect& rect : list) {
        extruded.push_back(Grown(rect, extrusion));
    }
    const std::int64_t moved = 2 * (std::int64_t{shape.Edge()} - shape.padding);
    // The side of an edge E whose packed part is that of a side S with an
    // edge of the padding: S - P = T - 2E + P.
    const auto withEdge = [moved](std::uint64_t side) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(
            1, static_cast<std::int64_t>(side) + moved));
    };
    std::function<void(std::uint32_t)> heard;
    if (onSide) {
        heard = [&](std::uint32_t side) {
            const std::uint64_t told = withEdge(side);
            if (told <= kLargestSide) {
                onSide(static_cast<std::uint32_t>(told));
            }
        };
    }
    // Turned, the upright square is heard only as the last side tried.
    SideSearch search = SmallestSide(extruded, shape.padding,
                                     shape.rotate ? std::function<void(std::uint32_t)>{} : heard);
    search.lowerBound = withEdge(search.lowerBound);
    if (search.side != 0) {
        const std::uint32_t part = search.side - shape.padding;
        const std::uint64_t side = withEdge(search.side);
        search.side = side <= kLargestSide &&
                              PackedPart(static_cast<std::uint32_t>(side), shape) == part
                          ? static_cast<std::uint32_t>(side)
                          : 0;
    }
    if (shape.rotate && search.side != 0) {
        search.side = SmallestTurnedSide(extruded, shape, search, onSide);
    }
    return search;
}

std::uint32_t LargestSquare(const SizeLimits& limits) {
    return std::min({limits.maxWidth, limits.maxHeight, kLargestSide});
}

std::vector<PackedSheet> PackSheetsSquare(const PackRectList& list, const SheetShape& shape,
                                          const SizeLimits& limits, std::size_t maxSheets,
                                          const std::function<void(std::size_t)>& onSheet,
                                          SideSearch* lastSquare,
                                          const std::function<void(std::uint32_t)>& onSide) {
    const std::uint32_t most = LargestSquare(limits);
    SheetShape largest = shape;
    largest.width = most;
    largest.height = most;
    if (lastSquare != nullptr) {
        *lastSquare = SideSearch{};
    }
    return PackSheetsThenLast(
        list, largest, maxSheets, onSheet,
        [&](const PackRectList& sizes) -> std::optional<SheetSize> {
            const SideSearch square = SmallestSquare(sizes, shape, onSide);
            if (square.side == 0 || square.side > most) {
                return std::nullopt;
            }
            if (lastSquare != nullptr) {
                *lastSquare = square;
            }
            return SheetSize{square.side, square.side};
        });
}

}  // namespace morvane
