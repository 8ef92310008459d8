#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PackRect.h"
#include "SizeScale.h"

namespace morvane {

// The packing tree's node and the index of a tree's free leaves: one unit,
// as the index lives in the nodes' own memory and each reaches into the
// other's parts.

class PackNode;

// The free leaves of one packing tree, in the order in which the plain
// depth-first walk meets them, as a balanced search tree (a treap threaded
// through the nodes themselves) whose entries summarise the free space below
// them: per class of one side (the side of fewer distinct sizes in the list,
// "across"), the largest other side ("along") among the leaves whose side
// across reaches that class. The search goes down into a subtree only where
// its summary allows a leaf that holds the rectangle, first subtree first,
// so the leaf it finds is the one the walk would find.
//
// The cost of an insert, with F free leaves. The treap has the shape of
// random priorities (hashed positions), so its depth is O(log F) expected,
// and an update walks one path up: O(log F). The search costs the depth too
// when the summaries are exact for the sizes looked for, that is when a
// subtree's summary allows a rectangle only if one of its leaves holds it:
// every subtree entered then holds the leaf found, and the search never
// backs out. They are exact when the list has at most 4 distinct sizes
// across (the sides along kept whole, 32 bits for each class), at most 16
// across and 255 along (kept as ranks, a byte each), or, in a list of at
// least kLongList rectangles, 32 across and 255 along (the classes past 16
// in the second summary's bytes), as today's generations in one list have:
// the classes and ranks are then the list's own sizes, so a size of the
// list reaches a class or rank exactly when a leaf's side is at least as
// large. A shorter list of up to 32 sizes across keeps one summary of 16
// classes, which costs such a list less.
// A list with more distinct sizes in both sides is summarised at some of
// them (SizeScale::Set says which): in 32 classes where it has at most 64
// sizes across and the ranks along are exact, otherwise in 16
// with a second summary, the sides' roles swapped, beside the first, so that
// a subtree is entered only when one of its leaves is within a step of the
// rectangle in both sides, or two of its leaves each pass one summary. There
// the search can still back out of subtrees of near misses, and the bound is
// only that of visiting each treap node at most twice, O(F). An exact
// summary of every list would be the staircase of its subtree's free
// leaves, which has no bound in a node's fixed memory; the benchmark's
// families measure what the near misses cost, and the list that overflows
// its square with many sizes (copies-that-miss) is where they cost most.
// A rectangle no smaller than the last one that found no place is refused
// at once (free space only shrinks), so copies that do not fit cost O(1).
//
// Free space too small for the smallest rectangle promised is left out. A
// leaf whose split failed half-way stays in the index but is never offered.
// PackNode::Insert keeps it up to date.
class FreeLeafIndex {
public:
    // A summary's bytes: see Entry.
    using Summary = std::array<std::uint8_t, 16>;
    // The classes of one summary of ranks.
    static constexpr int kClasses = 16;
    // The length from which a list of 17 to 32 sizes across gets twice the
    // classes (see SetSmallestInsert).
    static constexpr std::size_t kLongList = 8192;

    // Keeps the free leaves of the tree of `root`, which has not been split
    // yet and is a node of one's own, not one made by Insert, from its next
    // insert on; inserts into the root then use the index. The root points to
    // it, so it must be there for every insert into the tree; destroying the
    // tree does not touch it.
    explicit FreeLeafIndex(PackNode& root);
    FreeLeafIndex(const FreeLeafIndex&) = delete;
    FreeLeafIndex& operator=(const FreeLeafIndex&) = delete;

    // A node's place in the index, kept in the node's own memory so that a
    // node stays one allocation. Only the index reads or writes it; it means
    // something only while the node is in the index.
    class Entry {
        friend class FreeLeafIndex;

        // Treap parent and children.
        PackNode* up = nullptr;
        PackNode* left = nullptr;
        PackNode* right = nullptr;
        // Heap order; a hash of a position, which no two free leaves share.
        // Hashes may still tie: a tie costs balance, never a wrong leaf.
        std::uint32_t priority = 0;
        // Per class c, the largest side along of the leaves in this treap
        // subtree whose side across reaches class c, or 0: as ranks, a byte
        // per class, or whole, 32 bits for each of the first four classes.
        // A subtree is skipped only when this rules it out.
        Summary summary{};
        // Where those are not exact, the same with the sides' roles
        // swapped: a near miss must then be near in both, or two leaves
        // must each pass one of them. With more than 16 classes and no
        // swapped summary, the classes from 16 on.
        Summary crossSummary{};
        // The node's own classes, across (the low four bits, or all eight
        // without a swapped summary) and along, and ranks, along and
        // across.
        std::uint8_t ownClasses = 0;
        std::uint8_t ownRank = 0;
        std::uint8_t ownCrossRank = 0;
    };

    // A promise that every rectangle looked for from now on is at least
    // width x height (a width of 0 promises nothing): smaller free space is
    // no longer kept, which spares work. A rectangle that breaks the promise
    // may miss a place that the plain walk would find. Summaries are then
    // kept on a fixed scale. Made before the tree's first insert.
    void SetSmallestInsert(std::uint32_t width, std::uint32_t height);
    // The promise that the rectangles of `list` keep (the narrowest width
    // and the lowest height among those that are not empty), and the
    // summaries' classes and ranks taken from their sizes, exact where they
    // are few enough. With none, only the largest free space is kept; an
    // empty rectangle is never looked for. Made before the tree's first
    // insert.
    void SetSmallestInsert(const PackRectList& list);
    // Whether every subtree that a search for a rectangle of the list goes
    // into holds a leaf that can hold it (see above).
    bool SummariesExact() const;

    // Checks the index against its tree after an insert that returned: the
    // entries in order are the free leaves that the plain walk meets and the
    // promise lets in, in the walk's order; every treap link has its way
    // back; heap order holds; every summary is what a recomputation gives.
    // An unsplit root is indexed afresh by each insert that is not empty, so
    // until then an empty index is sound. Returns an empty string, or what is
    // wrong with which node. Costs a walk over the whole tree.
    std::string CheckInvariants() const;

private:
    friend class PackNode;

    // Makes the index hold the root of an unsplit tree, or nothing when the
    // root is used or too small for the promise.
    void Reset();

    // The first free leaf in walk order that can hold `rect`, which must not
    // be empty, or null.
    PackNode* FindFirstFree(const PackRect& rect);

    // `leaf` has just been split and filled: its free parts, `rests[0]` to
    // `rests[count - 1]` in walk order, take its place. Those too small for
    // the promise stay out. Does nothing when `leaf` is not in the index.
    void ReplaceSplit(PackNode& leaf, PackNode* const* rests, int count);

    bool Contains(const PackNode& leaf) const;
    bool CanHoldSmallest(const PackNode& leaf) const;
    // The sides across and along of a leaf or a rectangle.
    template <class Sized>
    std::uint32_t Across(const Sized& sized) const {
        return transposed ? sized.height : sized.width;
    }
    template <class Sized>
    std::uint32_t Along(const Sized& sized) const {
        return transposed ? sized.width : sized.height;
    }
    // The classes and ranks of one way of summarising.
    struct Scales {
        SizeScale<2 * kClasses> classes;
        SizeScale<255> ranks;
    };
    // The promise of width x height, on the fixed scales, not yet tabled.
    void SetFixedScales(std::uint32_t width, std::uint32_t height);
    // Maps the sizes up to the root's and `largest` by table.
    void Tabulate(std::uint32_t largest);
    static int ClassOf(const Scales& scales, std::uint32_t across);
    static std::uint8_t RankOf(const Scales& scales, std::uint32_t along);
    // The one way into the index: `leaf` becomes an entry with no links, its
    // own class and rank and `priority`; the caller links and summarises.
    void MakeEntry(PackNode& leaf, std::uint32_t priority) const;
    static std::uint32_t HashedPosition(const PackNode& leaf);
    // The summaries of `node` from its own size and its treap children's.
    Summary Summarised(const PackNode& node) const;
    Summary CrossSummarised(const PackNode& node) const;
    // Summarises `node`; false when its summary did not change.
    bool Summarise(PackNode& node) const;
    // Summarises `node` and its treap ancestors until one is unchanged.
    void SummariseUpwards(PackNode* node) const;
    // The ways of summarising: sides along whole; ranks; ranks with the
    // second summary; ranks in twice the classes, over both summaries.
    enum class Mode { kExactAlong, kRanks, kCrossed, kWide };
    template <Mode kMode>
    PackNode* Find(const PackRect& rect) const;
    // Points the link that led from `up` to `from` (the top when `up` is
    // null) at `to`.
    void Relink(PackNode* up, const PackNode* from, PackNode* to);
    // Swaps `node` with its treap parent and summarises the parent; `node`
    // is left to the caller.
    void RotateUp(PackNode& node);
    // `fresh` takes the place of `leaf` in walk order and in the treap.
    void TakePlace(PackNode& fresh, PackNode& leaf);
    // `fresh` goes in just after `leaf` in walk order.
    void InsertAfter(PackNode& leaf, PackNode& fresh);
    void Remove(PackNode& leaf);

    PackNode& root;
    // The treap's root.
    PackNode* top = nullptr;
    // The smallest rectangle promised, across and along.
    std::uint32_t smallestAcross = 0;
    std::uint32_t smallestAlong = 0;
    // Across is the height, not the width.
    bool transposed = false;
    // The summaries hold sides along exactly, 32 bits each, for at most four
    // classes; otherwise ranks, a byte each.
    bool exactAlong = false;
    // The summaries with the sides swapped are kept.
    bool crossed = false;
    // Up to twice kClasses classes, the second summary holding those after
    // the first kClasses.
    bool wide = false;
    // The last rectangle that found no place since the root's first split,
    // if any.
    bool missed = false;
    std::uint32_t missedWidth = 0;
    std::uint32_t missedHeight = 0;
    // A promise was made; until then, the first insert makes none.
    bool scalesSet = false;
    Scales scales;
    Scales crossScales;
};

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
