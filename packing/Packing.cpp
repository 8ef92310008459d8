#include "Packing.h"

#include <algorithm>

#include "PackNode.h"
#include "RandomSource.h"
#include "StableSort.h"

int Scale(int random, int quotient) {
    return random / quotient;
}

void PackRects(PackRectList& list, std::uint32_t side) {
    PackRectsSteps(list, side, list.size());
}

namespace {

// Free leaves of `root`'s tree in walk order, with a stack of its own: a
// tree can be a chain tens of thousands of nodes deep.
void CollectFreeLeaves(const PackNode& root, std::vector<PackRect>& leaves) {
    leaves.clear();
    std::vector<const PackNode*> pending{&root};
    while (!pending.empty()) {
        const PackNode* node = pending.back();
        pending.pop_back();
        if (node->first != nullptr) {
            // The second below the first, so the first subtree comes out first.
            if (node->second != nullptr) {
                pending.push_back(node->second.get());
            }
            pending.push_back(node->first.get());
        } else if (!node->used) {
            leaves.push_back(PackRect{node->width, node->height, node->x, node->y});
        }
    }
}

}  // namespace

void PackRectsSteps(PackRectList& list, std::uint32_t side, std::size_t steps,
                    std::vector<PackRect>* freeLeaves) {
    // Stable, so equal areas keep their list order: the layout then depends
    // on these sources alone, whatever sort a standard library would choose.
    StableSort(list.begin(), list.end(),
               [](const PackRect& a, const PackRect& b) { return Area(a) > Area(b); });

    // Positions are signed 32-bit: a larger square is packed as the largest
    // one whose every position is representable.
    const std::uint32_t fittingSide = std::min(side, kLargestSide);
    PackNode root;
    root.width = fittingSide;
    root.height = fittingSide;
    FreeLeafIndex index(root);
    // Over the whole list, so the first `steps` meet the same tree as in a
    // full packing; the promise holds for any prefix.
    index.SetSmallestInsert(list);
    const std::size_t tried = std::min(steps, list.size());
    for (std::size_t i = 0; i < tried; ++i) {
        // An empty rectangle covers no pixel: it is not given a place.
        if (!root.Insert(list[i])) {
            list[i] = kUnplacedRect;
        }
    }
    if (freeLeaves != nullptr) {
        CollectFreeLeaves(root, *freeLeaves);
    }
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
