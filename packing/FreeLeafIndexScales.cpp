#include "FreeLeafIndex.h"

#include <algorithm>

#include "PackNode.h"

// How the index summarises a list: which side goes across, the classes and
// ranks, and which way of summarising; once a packing, before its inserts.

namespace morvane {

void FreeLeafIndex::SetSmallestInsert(std::uint32_t width, std::uint32_t height) {
    SetFixedScales(width, height);
    Tabulate(std::max(width, height));
}

void FreeLeafIndex::SetFixedScales(std::uint32_t width, std::uint32_t height) {
    transposed = false;
    exactAlong = false;
    crossed = false;
    wide = false;
    beside = false;
    resumes = false;
    smallestAcross = width;
    smallestAlong = height;
    scales.classes.SetLogarithmic(kClasses);
    scales.ranks.SetLogarithmic();
    scalesSet = true;
}

void FreeLeafIndex::Tabulate(std::uint32_t largest) {
    // A leaf is never larger than the root, nor a rectangle looked for that
    // keeps the promise larger than the largest of the list.
    const std::uint32_t end = std::max({root.width, root.height, largest});
    const std::uint32_t upTo = end < 0xFFFFFFFF ? end + 1 : end;
    scales.classes.Tabulate(upTo);
    if (!exactAlong) {
        scales.ranks.Tabulate(upTo);
    }
    if (crossed) {
        crossScales.classes.Tabulate(upTo);
        crossScales.ranks.Tabulate(upTo);
    }
}

// The summaries are exact, so that the search never backs out of a subtree,
// where the list has at most 4 distinct sizes across (the sides along kept
// whole, 32 bits a class), at most 16 across and 255 along (ranks, a byte a
// class), or, from kLongList rectangles, 32 across and 255 along (the classes
// past 16 in the second summary's bytes), or 255 across and 255 along (the
// summary beside the nodes): the classes and ranks are then the
// list's own sizes, so a size of the list reaches a class or rank exactly
// when a leaf's side is at least as large. Otherwise they are kept at some of
// the sizes (SizeScale::Set), and a subtree is entered when one of its leaves
// is within a step of the rectangle: in 32 classes up to 64 sizes across with
// exact ranks, or else 16 with a second summary, the sides' roles swapped.
void FreeLeafIndex::SetSmallestInsert(const PackRectList& list) {
    DistinctSizes widths;
    DistinctSizes heights;
    // Free space narrower or lower than every rectangle is never used.
    std::uint32_t smallestWidth = 0xFFFFFFFF;
    std::uint32_t smallestHeight = 0xFFFFFFFF;
    std::uint32_t largestWidth = 0;
    std::uint32_t largestHeight = 0;
    double area = 0;
    for (const PackRect& rect : list) {
        if (rect.width > 0 && rect.height > 0) {
            widths.Add(rect.width);
            heights.Add(rect.height);
            smallestWidth = std::min(smallestWidth, rect.width);
            smallestHeight = std::min(smallestHeight, rect.height);
            largestWidth = std::max(largestWidth, rect.width);
            largestHeight = std::max(largestHeight, rect.height);
            area += static_cast<double>(rect.width) * rect.height;
        }
    }
    if (largestWidth == 0) {
        SetSmallestInsert(smallestWidth, smallestHeight);
        return;
    }
    scalesSet = true;
    crossed = false;
    wide = false;
    beside = false;
    // Classes of the side with fewer sizes; one with more than can be kept
    // counts as having the most.
    const int widthSizes = widths.Complete() ? widths.Count() : 1 << 30;
    const int heightSizes = heights.Complete() ? heights.Count() : 1 << 30;
    transposed = heightSizes < widthSizes;
    smallestAcross = transposed ? smallestHeight : smallestWidth;
    smallestAlong = transposed ? smallestWidth : smallestHeight;
    const DistinctSizes& across = transposed ? heights : widths;
    const DistinctSizes& along = transposed ? widths : heights;
    const std::uint32_t largestAcross = transposed ? largestHeight : largestWidth;
    const std::uint32_t largestAlong = transposed ? largestWidth : largestHeight;
    const auto fit = [](auto& scale, const DistinctSizes& sizes, std::uint32_t smallest,
                        std::uint32_t largest, int most) {
        if (sizes.Complete()) {
            scale.Set(sizes, most);
        } else {
            scale.SetGeometric(smallest, largest, most);
        }
    };
    // Twice the classes, in both summaries' bytes, where that makes them
    // exact, or, up to 64 sizes across with exact ranks along, leaves few
    // sizes to a class: a near miss is then a few size steps short, and the
    // finer classes spare more than the summary with the sides swapped
    // would. A second summary costs every update, so a list shorter than
    // kLongList with at most 32 sizes across keeps one, of 16 classes: its
    // tree is too small for the near misses to cost more than that.
    constexpr int kRanks = decltype(scales.ranks)::kMaxBounds;
    const bool ranksExact = along.Complete() && along.Count() <= kRanks;
    const int acrossSizes = transposed ? heightSizes : widthSizes;
    wide = ranksExact && acrossSizes > kClasses && acrossSizes <= 4 * kClasses &&
           (acrossSizes > 2 * kClasses || list.size() >= kLongList);
    fit(scales.classes, across, smallestAcross, largestAcross, wide ? 2 * kClasses : kClasses);
    exactAlong = scales.classes.Exact() && scales.classes.Count() <= 4;
    if (!exactAlong) {
        fit(scales.ranks, along, smallestAlong, largestAlong, kRanks);
        crossed = !wide && !SummariesExact() && !(acrossSizes <= 2 * kClasses && ranksExact);
    }
    // A long list that those leave inexact gets up to kBesideClasses
    // classes, in a summary of its own beside each node: exact up to that
    // many sizes across and kRanks along. Where it has more sizes, a near
    // miss is within a class of a few sizes, which pays where the square
    // fills up and near misses are many: half the classes where the list's
    // area is at least half the square's, all where it is more than the
    // square (bench/README.md has the measurements). In a square that stays
    // mostly empty a place is found at once, and finer summaries would only
    // cost the updates more.
    const double fill = area / (static_cast<double>(root.width) * root.height);
    const bool besideExact = across.Complete() && acrossSizes <= kBesideClasses && ranksExact;
    if (!SummariesExact() && list.size() >= kLongList && (besideExact || fill >= 0.5)) {
        exactAlong = false;
        wide = false;
        crossed = false;
        beside = true;
        const int most = besideExact || fill > 1 ? kBesideClasses : kBesideBytes / 2;
        fit(scales.classes, across, smallestAcross, largestAcross, most);
        fit(scales.ranks, along, smallestAlong, largestAlong, kRanks);
        besideChunks = (scales.classes.Count() + 15) / 16;
        // Free leaves are at most one more than the rectangles placed.
        besideSlots = list.size() + 2;
        besideBytes.reset(new std::uint8_t[besideSlots * besideChunks * 16]);
        freeSlots.clear();
        freeSlots.reserve(besideSlots);
    }
    resumes = !SummariesExact() && list.size() >= kLongList;
    if (crossed) {
        fit(crossScales.classes, along, smallestAlong, largestAlong, kClasses);
        fit(crossScales.ranks, across, smallestAcross, largestAcross, kRanks);
    }
    Tabulate(std::max(largestAcross, largestAlong));
}

bool FreeLeafIndex::SummariesExact() const {
    return scales.classes.Exact() && (exactAlong || scales.ranks.Exact());
}

}  // namespace morvane
