#pragma once

#include <cstdint>
#include <string>

#include "PackRect.h"
#include "SizeScale.h"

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
// across (the sides along kept whole, 32 bits for each class), or at most
// 16 across and 255 along (kept as ranks, a byte each): the classes and
// ranks are then the list's own sizes, so a size of the list reaches a class
// or rank exactly when a leaf's side is at least as large. A list with more
// distinct sizes in both sides is summarised at every so many of them, and a
// second summary with the sides' roles swapped goes with the first: a
// subtree is entered only when one of its leaves is within a step of the
// rectangle in both sides, or two of its leaves each pass one summary. There
// the search can still back out of subtrees of near misses, and the bound
// is only that of visiting each treap node at most twice, O(F); the
// benchmark's families measure what it costs in practice.
//
// Free space too small for the smallest rectangle promised is left out. A
// leaf whose split failed half-way stays in the index but is never offered.
// PackNode::Insert keeps it up to date.
class FreeLeafIndex {
public:
    // A summary's bytes: see Entry.
    using Summary = std::array<std::uint8_t, 16>;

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
        // must each pass one of them.
        Summary crossSummary{};
        // The node's own classes, across (the low four bits) and along, and
        // ranks, along and across.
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
    PackNode* FindFirstFree(const PackRect& rect) const;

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
        SizeScale<16> classes;
        SizeScale<255> ranks;
    };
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
    template <bool kExactAlong, bool kCrossed>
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
    Scales scales;
    Scales crossScales;
};
