#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FreeLeafIndex.h"
#include "PackRect.h"

namespace morvane {

// One region of the packing square. A leaf is free space unless `used`; an
// inner node is tiled by its two children, so the free leaves stay a set of
// disjoint rectangles. A tree may keep its free leaves in a FreeLeafIndex,
// so that an insert into the whole tree need not walk it.
class PackNode {
public:
    PackNode();
    PackNode(const PackNode&) = delete;
    PackNode& operator=(const PackNode&) = delete;
    // Frees the subtree, every node after its children and the first
    // child's subtree before the second's, without recursion: a tree can be
    // a chain tens of thousands of nodes deep. Any tree of `first` and
    // `second`, whether Insert made it or a caller built it by hand.
    ~PackNode();

    // Places `rect` in the first free leaf, depth first, first child before
    // second, that can hold it, writing rect.x and rect.y and returning true;
    // returns false and leaves `rect` untouched when none can, or when it is
    // empty (width or height 0). A leaf is split only once the rectangle is
    // known to fit, adding 2 or 4 nodes. On the root of a tree whose free
    // leaves are indexed it costs what FreeLeafIndex states (about
    // log(free leaves) steps); otherwise the plain walk of this subtree.
    // Positions are computed modulo 2^32, so regions must lie within 0 to
    // 2^31 - 1. A root's geometry may be set until it is split; an insert
    // below the root needs the parent links that Insert sets on the children
    // it makes. Node allocation may throw std::bad_alloc; the tree stays
    // sound then.
    bool Insert(PackRect& rect);

    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The part at the region's top-left corner, and the rest of the region,
    // to its right or below it.
    std::unique_ptr<PackNode> first;
    std::unique_ptr<PackNode> second;

private:
    friend class FreeLeafIndex;

    // A free leaf that can hold `rect`. A leaf whose split failed half-way
    // keeps its first child and is no longer one.
    bool Fits(const PackRect& rect) const {
        return !used && !first && width >= rect.width && height >= rect.height;
    }
    // The plain depth-first walk of this subtree.
    PackNode* WalkSubtree(const PackRect& rect);
    // Places `rect` in this free leaf, which holds it, splitting it until a
    // part matches: writes the free parts the splits leave into `rests`, in
    // the order they are made, and returns how many.
    int Fill(PackRect& rect, PackNode* (&rests)[2]);

    // A child's parent, set by Insert, which makes every child; the walks
    // and the destructor go up by it. A root has none, and keeps there the
    // index of its tree's free leaves, if any, marked by the lowest bit: one
    // word for both keeps every node smaller, and only a root needs the
    // index at hand.
    std::uintptr_t link = 0;
    PackNode* Parent() const { return reinterpret_cast<PackNode*>(link); }
    bool IsRoot() const { return link == 0 || (link & 1) != 0; }
    // The index of this node's tree, or null; found at the root.
    FreeLeafIndex* TreeIndex() const;
    // Insert where this node is not an indexed root: the plain walk of its
    // subtree, through its tree's index if there is one, which follows the
    // split.
    bool InsertByWalk(PackRect& rect);

    // Its tail padding holds `used`, so that a node is 104 bytes on a 64-bit
    // system (80 on a 32-bit one): the packing's memory traffic, in the
    // searches, the heap and the freeing walk, is mostly its nodes.
    [[no_unique_address]] FreeLeafIndex::Entry freeEntry;

public:
    bool used = false;
};

// Defaulted here, not in the class, so that a new node is not zero-filled
// before its members are set.
inline PackNode::PackNode() = default;

// Inline, so that an insert into an indexed root calls the index's insert
// at once: a call more than that measured in generation 1's time.
inline bool PackNode::Insert(PackRect& rect) {
    if ((link & 1) != 0) {
        return reinterpret_cast<FreeLeafIndex*>(link & ~std::uintptr_t{1})->Insert(*this, rect);
    }
    return InsertByWalk(rect);
}

// Inline: the index's insert, in a unit of its own, calls it for every
// rectangle.
[[gnu::always_inline]] inline int PackNode::Fill(PackRect& rect, PackNode* (&rests)[2]) {
    // The free parts that the splits leave, in the order they are made.
    int restCount = 0;
    PackNode* node = this;
    while (node->width != rect.width || node->height != rect.height) {
        const std::uint32_t dw = node->width - rect.width;
        const std::uint32_t dh = node->height - rect.height;
        // More room left across than down: cut vertically.
        const bool vertical = dw > dh;
        // The first child is complete before the second is allocated, so a
        // failing allocation leaves a tree that is still sound.
        node->first = std::make_unique<PackNode>();
        PackNode& first = *node->first;
        first.link = reinterpret_cast<std::uintptr_t>(node);
        first.x = node->x;
        first.y = node->y;
        first.width = vertical ? rect.width : node->width;
        first.height = vertical ? node->height : rect.height;
        node->second = std::make_unique<PackNode>();
        PackNode& second = *node->second;
        second.link = reinterpret_cast<std::uintptr_t>(node);
        // Modulo 2^32, never a signed overflow; within 2^31 - 1 it is exact.
        second.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(node->x) +
                                             (vertical ? rect.width : 0));
        second.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(node->y) +
                                             (vertical ? 0 : rect.height));
        second.width = vertical ? dw : node->width;
        second.height = vertical ? node->height : dh;
        rests[restCount++] = &second;
        // The first child now matches in one dimension; at most one more
        // split makes it match exactly.
        node = &first;
    }
    rect.x = node->x;
    rect.y = node->y;
    node->used = true;
    return restCount;
}

// Calls `visit` with each free leaf of `root`'s subtree, a node without
// children that is not used, in the order of the depth-first walk, first
// child before second. `pending` is the walk's stack, so that a caller can
// reuse its memory; a tree can be a chain tens of thousands of nodes deep.
// Only the child links are followed, so a tree whose parent links are
// missing or wrong is walked as its children make it.
template <class Visit>
void ForEachFreeLeaf(const PackNode& root, std::vector<const PackNode*>& pending, Visit visit) {
    pending.clear();
    pending.push_back(&root);
    while (!pending.empty()) {
        const PackNode* const node = pending.back();
        pending.pop_back();
        if (node->first || node->second) {
            // The second below the first, so the first subtree comes out first.
            if (node->second) {
                pending.push_back(node->second.get());
            }
            if (node->first) {
                pending.push_back(node->first.get());
            }
        } else if (!node->used) {
            visit(*node);
        }
    }
}

}  // namespace morvane
