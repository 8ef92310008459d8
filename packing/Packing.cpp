#include "Packing.h"

#include <algorithm>

#include "PackNode.h"
#include "RandomSource.h"
#include "StableSort.h"

namespace morvane {

int Scale(int random, int quotient) {
    return random / quotient;
}

namespace {

// A generation's list and then some: 16 KiB of stack for the sort's buffer.
constexpr std::size_t kRadixSorted = 1024;

// The packing of PackRectsSteps, up to `steps`, or up to the first
// rectangle that finds no place when `untilMisfit`, with rotation when
// `turned` is given. Returns whether every rectangle tried was placed.
bool PackSheet(PackRectList& list, std::uint32_t width, std::uint32_t height, std::size_t steps,
               std::vector<PackRect>* freeLeaves, bool untilMisfit, TurnedFlags* turned) {
    // Stable, so equal areas keep their list order: the layout then depends
    // on these sources alone, whatever sort a standard library would choose.
    const auto area = [](const PackRect& rect) { return Area(rect); };
    if (list.size() > kRadixSorted && steps >= list.size() && !untilMisfit) {
        // Every position is written below, so the sort may keep its own
        // bookkeeping there instead of merging without a buffer.
        StableSortByKeyDescendingInPlace(list.begin(), list.end(), area,
                                         [](PackRect& rect) -> std::uint32_t& {
                                             return reinterpret_cast<std::uint32_t&>(rect.y);
                                         });
    } else {
        StableSortByKeyDescending<kRadixSorted>(list.begin(), list.end(), area);
    }

    // Positions are signed 32-bit: a larger sheet is packed as the largest
    // one whose every position is representable.
    PackNode root;
    root.width = std::min(width, kLargestSide);
    root.height = std::min(height, kLargestSide);
    FreeLeafIndex index(root);
    // Over the whole list, so the first `steps` meet the same tree as in a
    // full packing; the promise holds for any prefix.
    if (turned == nullptr) {
        index.SetSmallestInsert(list);
    } else {
        // The promise and the summaries' sizes must cover the turned ones.
        PackRectList bothWays = list;
        for (const PackRect& rect : list) {
            if (rect.width != rect.height) {
                bothWays.push_back(PackRect{rect.height, rect.width, 0, 0});
            }
        }
        index.SetSmallestInsert(bothWays);
        turned->assign(list.size(), false);
    }
    const std::size_t tried = std::min(steps, list.size());
    bool placedAll = true;
    for (std::size_t i = 0; i < tried; ++i) {
        if (root.Insert(list[i])) {
            continue;
        }
        if (turned != nullptr && list[i].width != list[i].height) {
            PackRect across{list[i].height, list[i].width, list[i].x, list[i].y};
            if (root.Insert(across)) {
                list[i] = across;
                (*turned)[i] = true;
                continue;
            }
        }
        // No free leaf holds it (an empty rectangle, covering no pixel, is
        // never given one): it stays unplaced.
        list[i] = kUnplacedRect;
        placedAll = false;
        if (untilMisfit) {
            break;
        }
    }
    if (freeLeaves != nullptr) {
        freeLeaves->clear();
        std::vector<const PackNode*> pending;
        ForEachFreeLeaf(root, pending, [freeLeaves](const PackNode& leaf) {
            freeLeaves->push_back(PackRect{leaf.width, leaf.height, leaf.x, leaf.y});
        });
    }
    return placedAll;
}

}  // namespace

void PackRects(PackRectList& list, std::uint32_t side) {
    PackRects(list, side, side);
}

void PackRects(PackRectList& list, std::uint32_t width, std::uint32_t height) {
    PackSheet(list, width, height, list.size(), nullptr, false, nullptr);
}

void PackRectsSteps(PackRectList& list, std::uint32_t side, std::size_t steps,
                    std::vector<PackRect>* freeLeaves) {
    PackRectsSteps(list, side, side, steps, freeLeaves);
}

void PackRectsSteps(PackRectList& list, std::uint32_t width, std::uint32_t height,
                    std::size_t steps, std::vector<PackRect>* freeLeaves) {
    PackSheet(list, width, height, steps, freeLeaves, false, nullptr);
}

bool PacksWhole(PackRectList& list, std::uint32_t width, std::uint32_t height) {
    return PackSheet(list, width, height, list.size(), nullptr, true, nullptr);
}

void PackRectsRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                       TurnedFlags& turned) {
    PackSheet(list, width, height, list.size(), nullptr, false, &turned);
}

void PackRectsStepsRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                            std::size_t steps, TurnedFlags& turned,
                            std::vector<PackRect>* freeLeaves) {
    PackSheet(list, width, height, steps, freeLeaves, false, &turned);
}

bool PacksWholeRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                        TurnedFlags& turned) {
    return PackSheet(list, width, height, list.size(), nullptr, true, &turned);
}

namespace {

std::uint32_t RandomSide() {
    const int side = Scale(RandomSource::Next(), kSizeQuotient);
    return side <= static_cast<int>(kSmallestSide) ? kSmallestSide
                                                   : static_cast<std::uint32_t>(side);
}

}  // namespace

void FillRandomRects(PackRectList& list) {
    list.clear();
    list.shrink_to_fit();
    list.reserve(kRectsPerGeneration);
    for (int i = 0; i < kRectsPerGeneration; ++i) {
        // Each draw in its own statement: the order is height, width, x, y.
        const std::uint32_t height = RandomSide();
        const std::uint32_t width = RandomSide();
        const std::int32_t x = Scale(RandomSource::Next(), kPositionQuotient);
        const std::int32_t y = Scale(RandomSource::Next(), kPositionQuotient);
        list.push_back(PackRect{width, height, x, y});
    }
}

void GenerateRects(PackRectList& list) {
    FillRandomRects(list);
    PackRects(list, kSquareSide);
}

}  // namespace morvane
