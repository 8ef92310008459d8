#include "SheetPacking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "StableSort.h"

namespace morvane {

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

std::uint32_t SheetGrowth(const SheetShape& shape) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::uint64_t{shape.padding} + 2 * std::uint64_t{shape.extrude},
        std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t PackedPart(std::uint32_t side, const SheetShape& shape) {
    const std::int64_t edge = shape.Edge();
    const std::int64_t inner = std::int64_t{std::min(side, kLargestSide)} + shape.padding - 2 * edge;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(std::min(inner, std::int64_t{kLargestSide} - edge), 0,
                                 kLargestSide));
}

namespace {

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
void SortAsPacked(const PackRectList& list, std::uint32_t growth,
                  std::vector<std::uint32_t>& indices) {
    StableSort(indices.begin(), indices.end(), [&list, growth](std::uint32_t a, std::uint32_t b) {
        return Area(Grown(list[a], growth)) > Area(Grown(list[b], growth));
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
    const std::uint32_t growth = SheetGrowth(shape);
    // The packer's own order: a stable sort is one permutation for given
    // keys, so sorting the indices by the same key tells where each
    // rectangle goes, and the packer's sort then leaves the list as it is.
    sheet.source = which;
    SortAsPacked(list, growth, sheet.source);
    sheet.rects.reserve(which.size());
    sheet.sizes.reserve(which.size());
    for (const std::uint32_t index : sheet.source) {
        sheet.rects.push_back(Grown(list[index], growth));
        sheet.sizes.push_back(list[index]);
    }
    sheet.step = std::min(step, sheet.rects.size());
    const std::uint32_t width = PackedPart(shape.width, shape);
    const std::uint32_t height = PackedPart(shape.height, shape);
    std::vector<PackRect>* const freeLeaves = leaves ? &sheet.leaves : nullptr;
    if (width == 0 || height == 0) {
        std::fill_n(sheet.rects.begin(), sheet.step, kUnplacedRect);
    } else if (shape.rotate) {
        PackRectsStepsRotating(sheet.rects, width, height, sheet.step, sheet.turned, freeLeaves);
    } else {
        PackRectsSteps(sheet.rects, width, height, sheet.step, freeLeaves);
    }
    sheet.turned.resize(sheet.rects.size(), false);
    const std::uint32_t edge = shape.Edge();
    if (growth == 0 && edge == 0) {
        return sheet;
    }
    // Within kLargestSide for every rectangle placed (see PackedPart).
    const auto shift = static_cast<std::int32_t>(std::int64_t{edge} + shape.extrude);
    for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
        PackRect& rect = sheet.rects[i];
        const PackRect& size = sheet.sizes[i];
        if (i >= sheet.step) {
            rect = size;
        } else if (!IsUnplaced(rect)) {
            rect = sheet.turned[i] ? PackRect{size.height, size.width, rect.x + shift, rect.y + shift}
                                   : PackRect{size.width, size.height, rect.x + shift, rect.y + shift};
        }
    }
    for (PackRect& leaf : sheet.leaves) {
        leaf.x += static_cast<std::int32_t>(edge);
        leaf.y += static_cast<std::int32_t>(edge);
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
            sheet.turned[kept] = sheet.turned[i];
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
    sheet.turned.resize(kept);
    sheet.turned.shrink_to_fit();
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
    const std::uint32_t growth = SheetGrowth(shape);
    SortAsPacked(list, growth, order);
    // A sheet of area A places at most A / a copies of area a, and none of
    // area 0: the others are tried only to fail, so a sheet is packed
    // without them, and they are known to be its misfits. A sheet's work is
    // then bound by the sizes still to place, not by the rectangles.
    // With rotation too: a copy that fits neither way leaves the others of
    // its size no way either.
    const std::uint64_t sheetArea =
        std::uint64_t{PackedPart(shape.width, shape)} * PackedPart(shape.height, shape);
    const auto most = [&list, &order, growth, sheetArea](const SizeRun& run) {
        const PackRect grown = Grown(list[order[run.begin]], growth);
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

namespace {

// The next side worth trying after a try that failed. A packing into a
// square of side T compares free leaves with rectangles, and a leaf's width
// is either fixed or T less its x (it reaches the right edge), its height
// fixed or T less its y. Every side below the first at which one of those
// comparisons turns makes the same comparisons, so the same packing, and
// fails the same way.
constexpr std::uint64_t kNoTurn = std::numeric_limits<std::uint64_t>::max();

// The packing's tree replayed from where the rectangles went, keeping what
// the comparisons need: the free leaves by their corners, and those that
// reach an edge in walk order, the only ones whose comparisons can turn.
class TurnFinder {
public:
    // Gives up, naming the next side, after `steps` steps: leaves met and
    // rectangles replayed.
    TurnFinder(std::uint32_t side, std::uint64_t steps) : side_(side), steps_(steps) {
        // The end of the list of edge leaves, always there.
        edges_.push_back(Edge{0, 0, FreePart{}});
        forward_.push_back(0);
        AddFree(FreePart{0, 0, side, side, 0}, 0);
    }

    // The smallest side above this one at which a comparison met so far
    // turns, or kNoTurn.
    std::uint64_t Turn() const { return turn_; }
    // The next side itself: no later comparison can name a sooner one.
    bool Soonest() const { return turn_ == std::uint64_t{side_} + 1; }

    // `rect` went to its x and y: the free leaves before that one in walk
    // order could not hold it, the one there could, and was split as
    // PackNode::Insert splits. False if no free leaf has its corner there.
    bool Placed(const PackRect& rect);
    // `rect` found no place: no free leaf could hold it.
    void Missed(const PackRect& rect) {
        for (std::uint32_t e = edges_[0].next; e != 0 && !Soonest(); e = edges_[e].next) {
            NoteFit(edges_[e].part, rect);
        }
    }

private:
    // A free leaf. `edge` is, for one that reaches the right or the bottom
    // edge, its own place in the list of those; for any other, a place that
    // leads to the first of them after it in walk order.
    struct FreePart {
        std::uint32_t x;
        std::uint32_t y;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t edge;
    };
    struct Edge {
        std::uint32_t prev;
        std::uint32_t next;
        FreePart part;
    };

    static std::uint64_t Key(std::uint32_t x, std::uint32_t y) {
        return std::uint64_t{x} << 32 | y;
    }
    bool ReachesRight(const FreePart& part) const { return part.x + part.width == side_; }
    bool ReachesBottom(const FreePart& part) const { return part.y + part.height == side_; }
    bool OnEdge(const FreePart& part) const { return ReachesRight(part) || ReachesBottom(part); }
    void Note(std::uint64_t turn) { turn_ = std::min(turn_, turn); }
    void Step() {
        if (steps_ == 0) {
            Note(std::uint64_t{side_} + 1);
        } else {
            --steps_;
        }
    }

    // A leaf that cannot hold `rect` can from the side at which each side of
    // it that is too short, and grows with the square, is long enough.
    void NoteFit(const FreePart& part, const PackRect& rect) {
        Step();
        const auto need = [](std::uint32_t has, std::uint32_t wants, bool grows,
                             std::uint32_t at) {
            return has >= wants ? 0 : grows ? std::uint64_t{at} + wants : kNoTurn;
        };
        Note(std::max(need(part.width, rect.width, ReachesRight(part), part.x),
                      need(part.height, rect.height, ReachesBottom(part), part.y)));
    }

    // The place that `edge` stands for now.
    std::uint32_t Resolve(std::uint32_t edge) {
        while (forward_[edge] != edge) {
            forward_[edge] = forward_[forward_[edge]];
            edge = forward_[edge];
        }
        return edge;
    }

    // Makes `part` free, its edge leaves after it from `after` on; returns
    // its place in the list, if it has one.
    std::uint32_t AddFree(FreePart part, std::uint32_t after) {
        part.edge = after;
        if (OnEdge(part)) {
            part.edge = static_cast<std::uint32_t>(edges_.size());
            const std::uint32_t prev = edges_[after].prev;
            edges_.push_back(Edge{prev, after, part});
            forward_.push_back(part.edge);
            edges_[prev].next = part.edge;
            edges_[after].prev = part.edge;
        }
        parts_.emplace(Key(part.x, part.y), part);
        return part.edge;
    }

    std::uint32_t side_;
    std::uint64_t steps_;
    std::uint64_t turn_ = kNoTurn;
    std::vector<Edge> edges_;
    // Per place in the list, itself while its leaf is free, else the place
    // that came after the leaf's own parts.
    std::vector<std::uint32_t> forward_;
    std::unordered_map<std::uint64_t, FreePart> parts_;
};

bool TurnFinder::Placed(const PackRect& rect) {
    const auto found = parts_.find(Key(static_cast<std::uint32_t>(rect.x),
                                       static_cast<std::uint32_t>(rect.y)));
    if (found == parts_.end()) {
        return false;
    }
    const FreePart leaf = found->second;
    parts_.erase(found);
    Step();
    const bool onEdge = OnEdge(leaf);
    const std::uint32_t place = onEdge ? leaf.edge : Resolve(leaf.edge);
    for (std::uint32_t e = edges_[0].next; e != place && !Soonest(); e = edges_[e].next) {
        NoteFit(edges_[e].part, rect);
    }
    // The splits of PackNode::Insert at a side a little above this one,
    // where a side that grows is a little longer: an equal side that grows
    // leaves a rest of no length, which is free from the next side on and
    // takes nothing until it is long enough for a rectangle (a later
    // comparison with it says when), so the packing is this one until then.
    // The cut's direction (dw > dh) turns where only one of dw and dh grows.
    FreePart rests[2];
    int count = 0;
    FreePart node = leaf;
    bool right = ReachesRight(node);
    bool bottom = ReachesBottom(node);
    while (true) {
        const std::uint32_t dw = node.width - rect.width;
        const std::uint32_t dh = node.height - rect.height;
        if (dw == 0 && dh == 0 && !right && !bottom) {
            break;
        }
        const bool vertical = dw > dh || (dw == dh && right && !bottom);
        if (right && !bottom && dw <= dh && dh != 0) {
            // dw grows past dh; an equal fit has no cut at this side.
            Note(std::uint64_t{side_} + (dh - dw) + 1);
        } else if (bottom && !right && vertical) {
            Note(std::uint64_t{side_} + (dw - dh));
        }
        rests[count++] = FreePart{vertical ? node.x + rect.width : node.x,
                                  vertical ? node.y : node.y + rect.height,
                                  vertical ? dw : node.width, vertical ? node.height : dh, 0};
        node.width = vertical ? rect.width : node.width;
        node.height = vertical ? node.height : rect.height;
        right = right && !vertical;
        bottom = bottom && vertical;
    }
    // The later split's rest comes first in walk order; the rests take the
    // leaf's place, so they are added from the last, each before the edge
    // leaves after it.
    std::uint32_t next = onEdge ? edges_[place].next : place;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t edge = AddFree(rests[i], next);
        if (OnEdge(rests[i])) {
            next = edge;
        }
    }
    if (onEdge) {
        edges_[edges_[place].prev].next = edges_[place].next;
        edges_[edges_[place].next].prev = edges_[place].prev;
        forward_[place] = next;
    }
    return true;
}

// The smallest side above `side` (an inner side, the padding taken off) at
// which a packing of `sizes`, sorted, can differ from `tried`, the try that
// failed at `side`; kNoTurn when none can. Gives up with the next side
// after a sixteenth as many steps as the try placed rectangles, and some: the
// replay of a long list rarely skips, and costs no more than a part of its
// try.
std::uint64_t NextTurn(const PackRectList& sizes, const PackRectList& tried, std::uint32_t side) {
    const auto placed = static_cast<std::uint64_t>(
        std::find_if(tried.begin(), tried.end(), IsUnplaced) - tried.begin());
    TurnFinder finder(side, placed / 16 + 256);
    for (std::size_t i = 0; i < tried.size() && !finder.Soonest(); ++i) {
        if (IsUnplaced(tried[i])) {
            finder.Missed(sizes[i]);
            break;
        }
        if (!finder.Placed(tried[i])) {
            return std::uint64_t{side} + 1;
        }
    }
    return finder.Turn();
}

}  // namespace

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
    std::uint64_t side = search.lowerBound;
    std::uint64_t unreplayed = 0;
    std::uint64_t pause = 1;
    while (side <= kLargestSide) {
        const auto tried = static_cast<std::uint32_t>(side);
        if (onSide) {
            onSide(tried);
        }
        attempt = grown;
        const std::uint32_t inner = tried - padding;
        if (PacksWhole(attempt, inner, inner)) {
            search.side = tried;
            return search;
        }
        // Where a replay names only the next side, the next ones are not
        // replayed, four times as many each time.
        std::uint64_t turn = std::uint64_t{inner} + 1;
        if (unreplayed == 0) {
            turn = NextTurn(grown, attempt, inner);
            if (turn == kNoTurn) {
                break;
            }
            unreplayed = turn == std::uint64_t{inner} + 1 ? pause : 0;
            pause = turn == std::uint64_t{inner} + 1 ? pause * 4 : 1;
        } else {
            --unreplayed;
        }
        side = turn + padding;
    }
    return search;
}

}  // namespace morvane
