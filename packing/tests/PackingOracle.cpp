/*
 * Packs lists of rectangles by a plain tree walk, so that another packing of the same list can be
 * compared with it entry by entry. A list is sorted by area, largest first, and its rectangles are
 * then offered in turn to one binary tree of regions, which is searched depth first and split as
 * places are taken. A second path drives a PackNode tree with a FreeLeafIndex attached and asks
 * the index for faults after every insert. The remaining checks compare two finished lists, or
 * test one for bounds and overlaps without building a tree. Faults come back as text, and an empty
 * string means that none was found.
 */
#include "PackingOracle.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <vector>

#include "PackNode.h"
#include "Packing.h"
#include "StableSort.h"

namespace morvane {

namespace {

// One region of the sheet. A split node stays in the table with used false and two children; only
// a leaf that a rectangle fills exactly becomes used.
struct Node {
    std::uint32_t width, height;
    std::int32_t x, y;
    bool used = false;
    // Indices into the node table, -1 for none.
    int first = -1;
    int second = -1;
};

// Takes the first free leaf in depth-first order that is large enough, cuts it down to the exact
// size and writes its position to rect. Node 0 must exist as the root. The search keeps its own
// stack, so a deep tree costs no recursion. On failure neither the nodes nor rect change, which
// lets a caller retry with the sides swapped.
bool Insert(std::vector<Node>& nodes, PackRect& rect) {
    if (rect.width == 0 || rect.height == 0) {
        return false;
    }
    std::vector<int> pending{0};
    while (!pending.empty()) {
        int node = pending.back();
        pending.pop_back();
        if (nodes[node].used) {
            continue;
        }
        // Children are set in pairs, so first alone tells a split node. The second child is pushed
        // before the first, so the whole first subtree is searched before it.
        if (nodes[node].first >= 0) {
            pending.push_back(nodes[node].second);
            pending.push_back(nodes[node].first);
            continue;
        }
        if (nodes[node].width < rect.width || nodes[node].height < rect.height) {
            continue;
        }
        // Each cut makes one side exact, so two cuts at most are needed, and the remainder is
        // never empty. For 3 x 6 in 10 x 10, dw 7 exceeds dh 4: the cut gives 3 x 10 and 7 x 10.
        // Then dw is 0 and dh 4, giving 3 x 6, which is taken, and 3 x 4 below it. A tie cuts
        // horizontally.
        while (nodes[node].width != rect.width || nodes[node].height != rect.height) {
            // A copy, because push_back may move the table and would leave a reference dangling.
            const Node n = nodes[node];
            const std::uint32_t dw = n.width - rect.width;
            const std::uint32_t dh = n.height - rect.height;
            // The sum is formed unsigned and cast back explicitly, since the braced initialisers
            // below reject a narrowing conversion.
            const auto offset = [](std::int32_t at, std::uint32_t by) {
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(at) + by);
            };
            const int first = static_cast<int>(nodes.size());
            if (dw > dh) {
                nodes.push_back({rect.width, n.height, n.x, n.y});
                nodes.push_back({dw, n.height, offset(n.x, rect.width), n.y});
            } else {
                nodes.push_back({n.width, rect.height, n.x, n.y});
                nodes.push_back({n.width, dh, n.x, offset(n.y, rect.height)});
            }
            nodes[node].first = first;
            nodes[node].second = first + 1;
            node = first;
        }
        nodes[node].used = true;
        rect.x = nodes[node].x;
        rect.y = nodes[node].y;
        return true;
    }
    return false;
}

// Strictly greater, so equal areas count as equivalent and a stable sort keeps them in input
// order: 3 x 4 stays ahead of a later 2 x 6, both being 12.
bool LargerArea(const PackRect& a, const PackRect& b) {
    return Area(a) > Area(b);
}

}  // namespace

void ReferencePackRects(PackRectList& list, std::uint32_t side) {
    ReferencePackRectsSteps(list, side, list.size(), nullptr);
}

namespace {

// Replaces the contents of freeLeaves with the unused leaves, in the same order in which Insert
// would try them.
void CollectFreeLeaves(const std::vector<Node>& nodes, std::vector<PackRect>& freeLeaves) {
    freeLeaves.clear();
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const Node& node = nodes[pending.back()];
        pending.pop_back();
        if (node.first >= 0) {
            pending.push_back(node.second);
            pending.push_back(node.first);
        } else if (!node.used) {
            freeLeaves.push_back({node.width, node.height, node.x, node.y});
        }
    }
}

}  // namespace

// The whole list is sorted whatever steps is, so entries past the limit stand in sorted order with
// their positions as they came in. A steps value beyond the list tries everything, and freeLeaves
// may be null.
void ReferencePackRectsSteps(PackRectList& list, std::uint32_t side, std::size_t steps,
                             std::vector<PackRect>* freeLeaves) {
    std::stable_sort(list.begin(), list.end(), LargerArea);
    const std::uint32_t fittingSide = std::min(side, kLargestSide);
    std::vector<Node> nodes{{fittingSide, fittingSide, 0, 0}};
    for (std::size_t i = 0; i < list.size() && i < steps; ++i) {
        if (!Insert(nodes, list[i])) {
            list[i] = kUnplacedRect;
        }
    }
    if (freeLeaves != nullptr) {
        CollectFreeLeaves(nodes, *freeLeaves);
    }
}

// Tries each rectangle as given and turns it only when that fails. The flags in turned follow the
// sorted list, not the input order, and a turned entry is stored with its sides swapped.
void ReferencePackRectsRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                                std::vector<bool>& turned, std::size_t steps,
                                std::vector<PackRect>* freeLeaves) {
    std::stable_sort(list.begin(), list.end(), LargerArea);
    std::vector<Node> nodes{{std::min(width, kLargestSide), std::min(height, kLargestSide), 0, 0}};
    turned.assign(list.size(), false);
    for (std::size_t i = 0; i < list.size() && i < steps; ++i) {
        if (Insert(nodes, list[i])) {
            continue;
        }
        PackRect across{list[i].height, list[i].width, 0, 0};
        // A square is not retried, since turned it is the same rectangle that has just failed.
        if (across.width != across.height && Insert(nodes, across)) {
            list[i] = across;
            turned[i] = true;
        } else {
            list[i] = kUnplacedRect;
        }
    }
    if (freeLeaves != nullptr) {
        CollectFreeLeaves(nodes, *freeLeaves);
    }
}

// Calls visit once before any insert and once after each, so a list of n gives n + 1 calls. One
// tree grows through all steps instead of being repacked for each. The list and leaves passed to
// visit are overwritten by later steps, so a visitor that needs them afterwards must copy them.
void ForEachReferenceStep(
    const PackRectList& unpacked, std::uint32_t side,
    const std::function<void(std::size_t, const PackRectList&, const std::vector<PackRect>&)>&
        visit) {
    PackRectList list = unpacked;
    std::stable_sort(list.begin(), list.end(), LargerArea);
    const std::uint32_t fittingSide = std::min(side, kLargestSide);
    std::vector<Node> nodes{{fittingSide, fittingSide, 0, 0}};
    std::vector<PackRect> freeLeaves;
    CollectFreeLeaves(nodes, freeLeaves);
    visit(0, list, freeLeaves);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!Insert(nodes, list[i])) {
            list[i] = kUnplacedRect;
        }
        CollectFreeLeaves(nodes, freeLeaves);
        visit(i + 1, list, freeLeaves);
    }
}

std::string PackCheckingIndex(PackRectList& list, std::uint32_t side) {
    return PackCheckingIndex(list, side, side, nullptr);
}

// Packs through PackNode and stops at the first index fault, leaving the rest of the list sorted
// but not yet tried. A null turned means no rotation. The root gets its size before the index is
// built on it, and the smallest sizes are announced before the first insert.
std::string PackCheckingIndex(PackRectList& list, std::uint32_t width, std::uint32_t height,
                              std::vector<bool>* turned) {
    StableSort(list.begin(), list.end(), LargerArea);
    PackNode root;
    root.width = std::min(width, kLargestSide);
    root.height = std::min(height, kLargestSide);
    FreeLeafIndex freeLeaves(root);
    if (turned == nullptr) {
        freeLeaves.SetSmallestInsert(list);
    } else {
        // Promised both ways, as PackRectsRotating promises them.
        PackRectList bothWays = list;
        for (const PackRect& rect : list) {
            if (rect.width != rect.height) {
                bothWays.push_back(PackRect{rect.height, rect.width, 0, 0});
            }
        }
        freeLeaves.SetSmallestInsert(bothWays);
        turned->assign(list.size(), false);
    }
    const auto check = [&freeLeaves](std::size_t i, const PackRect& inserted) {
        const std::string fault = freeLeaves.CheckInvariants();
        if (fault.empty()) {
            return fault;
        }
        std::ostringstream where;
        where << "after insert " << i << " (" << inserted.width << " x " << inserted.height
              << "): " << fault;
        return where.str();
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        PackRect& rect = list[i];
        const PackRect inserted = rect;
        bool placed = root.Insert(rect);
        std::string fault = check(i, inserted);
        // The retry is skipped once a fault is known, because its own check would overwrite the
        // message. A failed insert is checked as well as a successful one.
        if (!placed && turned != nullptr && fault.empty() && rect.width != rect.height) {
            PackRect across{rect.height, rect.width, 0, 0};
            placed = root.Insert(across);
            fault = check(i, across);
            if (placed) {
                rect = across;
                (*turned)[i] = true;
            }
        }
        if (!fault.empty()) {
            return fault;
        }
        if (!placed) {
            rect = kUnplacedRect;
        }
    }
    return {};
}

std::string FindDifference(const PackRectList& actual, const PackRectList& expected) {
    std::ostringstream difference;
    // Sizes are compared first because the three-iterator mismatch below reads as many expected
    // entries as there are actual ones.
    if (actual.size() != expected.size()) {
        difference << "size " << actual.size() << " instead of " << expected.size();
        return difference.str();
    }
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (a == actual.end()) {
        return {};
    }
    difference << "rectangle " << a - actual.begin() << ": " << *a << " instead of " << *e;
    return difference.str();
}

// Checks a packing made without rotation; a turned rectangle would be reported as a wrong size. A
// rectangle marked unplaced is accepted without asking whether it could have fitted.
std::string FindPackingFault(const PackRectList& unpacked, const PackRectList& packed,
                             std::uint32_t side) {
    std::ostringstream fault;
    if (packed.size() != unpacked.size()) {
        fault << "size " << packed.size() << " instead of " << unpacked.size();
        return fault.str();
    }
    PackRectList sorted = unpacked;
    std::stable_sort(sorted.begin(), sorted.end(), LargerArea);
    const std::int64_t fittingSide = std::min(side, kLargestSide);
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const PackRect& rect = packed[i];
        const PackRect& original = sorted[i];
        if (rect.width == 0 || rect.height == 0) {
            if (!IsUnplaced(rect)) {
                fault << i << ": empty but not marked unplaced";
            }
        } else if (rect.width != original.width || rect.height != original.height) {
            fault << i << ": " << rect.width << " x " << rect.height << " instead of "
                  << original.width << " x " << original.height << " in stable area order";
        } else if (rect.x < 0 || rect.y < 0 || rect.x + std::int64_t{rect.width} > fittingSide ||
                   rect.y + std::int64_t{rect.height} > fittingSide) {
            fault << i << ": at " << rect.x << ", " << rect.y << " outside the square";
        } else {
            placed.push_back(i);
        }
        if (!fault.str().empty()) {
            return fault.str();
        }
    }
    // Left to right: only rectangles that start before one ends can meet it.
    std::sort(placed.begin(), placed.end(),
              [&packed](std::size_t a, std::size_t b) { return packed[a].x < packed[b].x; });
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const PackRect& a = packed[placed[i]];
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const PackRect& b = packed[placed[j]];
            // Sorted by x, so b starts no further left than a, and once one b starts at or past
            // a's right edge all later ones do too. With a at x 0 and 4 wide, a b at x 4 only
            // touches it and ends the scan.
            if (b.x >= a.x + std::int64_t{a.width}) {
                break;
            }
            // The x ranges already meet here, so overlapping y ranges decide. Strict comparisons
            // let rectangles share an edge: heights 0 to 4 and 4 to 8 do not overlap.
            if (b.y < a.y + std::int64_t{a.height} && a.y < b.y + std::int64_t{b.height}) {
                fault << placed[i] << " and " << placed[j] << " overlap";
                return fault.str();
            }
        }
    }
    return {};
}

// Gives, for example, "5 x 4 at 0, 6", the form in which FindDifference reports both rectangles.
std::ostream& operator<<(std::ostream& out, const PackRect& rect) {
    return out << rect.width << " x " << rect.height << " at " << rect.x << ", " << rect.y;
}

}  // namespace morvane
