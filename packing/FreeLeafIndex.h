#pragma once

#include <cstdint>
#include <string>

#include "PackRect.h"
#include "WidthClass.h"

class PackNode;

// The free leaves of one packing tree, in the order in which the plain
// depth-first walk meets them, as a balanced search tree (a treap threaded
// through the nodes themselves) whose entries summarise the free space below
// them. The first leaf in walk order that can hold a rectangle is found in
// about log(free leaves) steps, and it is the leaf the walk would find.
//
// Free space too small for the smallest rectangle promised is left out. A
// leaf whose split failed half-way stays in the index but is never offered.
// PackNode::Insert keeps it up to date.
class FreeLeafIndex {
public:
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
        // Per width class c, the quantised height of the tallest leaf in
        // this treap subtree that is at least as wide as class c's narrowest
        // width, or 0. A subtree is skipped only when this rules it out.
        ClassSummary tallestFree{};
        // The node's own width class and quantised height.
        QuantisedHeight ownClass = 0;
        QuantisedHeight ownHeight = 0;
    };

    // A promise that every rectangle looked for from now on is at least
    // width x height (a width of 0 promises nothing): smaller free space is
    // no longer kept, which spares work. A rectangle that breaks the promise
    // may miss a place that the plain walk would find.
    void SetSmallestInsert(std::uint32_t width, std::uint32_t height);
    // The promise that the rectangles of `list` keep: the narrowest width
    // and the lowest height among those that are not empty. With none, only
    // the largest free space is kept; an empty rectangle is never looked for.
    void SetSmallestInsert(const PackRectList& list);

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
    // The one way into the index: `leaf` becomes an entry with no links, its
    // own class and height and `priority`; the caller links and summarises.
    static void MakeEntry(PackNode& leaf, std::uint32_t priority);
    static std::uint32_t HashedPosition(const PackNode& leaf);
    // The summary of `node` from its own size and its treap children's.
    static ClassSummary Summarised(const PackNode& node);
    // Summarises `node`; false when its summary did not change.
    static bool Summarise(PackNode& node);
    // Summarises `node` and its treap ancestors until one is unchanged.
    static void SummariseUpwards(PackNode* node);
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
    // The width class and quantised height of the smallest rectangle
    // promised.
    QuantisedHeight smallestClass = 0;
    QuantisedHeight smallestHeight = 0;
};
