#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PackRect.h"
#include "SizeScale.h"

namespace morvane {

class PackNode;

// The free leaves of one packing tree, in the order in which the plain
// depth-first walk meets them, as a treap threaded through the nodes, whose
// entries summarise the free space below them: an insert into the root finds
// the leaf the walk would find without walking the tree.
// Cost of an insert with F free leaves: O(log F) expected where the
// summaries are exact for the list (SummariesExact): few distinct sizes, as
// today's generations have, or, in a list of at least kLongList, up to 255
// sizes across and 255 along. Elsewhere a summary may hold a leaf of the
// rectangle's class and rank that is still too small for it: the search
// goes in and backs out, up to O(log F) for each such near miss before the
// leaf it finds, so O(F) at worst. What repeats is bounded: a rectangle no
// smaller than the last that found no place costs O(1), and in a long list
// that the summaries leave inexact one no smaller than the last placed
// searches from where that one went, so k copies in a row pass the near
// misses before them once, O(F + k log F) in all rather than O(k F). An
// update (a leaf split or filled) summarises O(log F) treap ancestors,
// stopping at the first whose summary is unchanged: 16 bytes each, or, for
// the summary beside the nodes, up to 16 times 16.
// Memory: the nodes' own (104 bytes a node on a 64-bit system, 80 on a
// 32-bit one, index entry included); about 21 KB of scales and tables in
// the index itself; and, for a long list that the nodes' summaries leave
// inexact, a summary beside them of 16 to 256 bytes a free leaf (at most one
// more than the rectangles placed, so up to 256 bytes a rectangle) and a
// 4-byte slot number a free leaf given back, taken when the list is set and
// doubled if a caller inserts more than it. bench/README.md has the figures.
// Free space too small for the smallest rectangle promised is left out.
class FreeLeafIndex {
public:
    // A summary's bytes: see Entry.
    using Summary = std::array<std::uint8_t, 16>;
    // The classes of one summary of ranks.
    static constexpr int kClasses = 16;
    // The length from which a list of 17 to 32 sizes across gets twice the
    // classes (see SetSmallestInsert).
    static constexpr std::size_t kLongList = 8192;
    // The classes of a summary kept beside the nodes (see SetSmallestInsert):
    // as many as a byte counts reached, in 16 chunks of 16 bytes.
    static constexpr int kBesideClasses = 255;
    static constexpr int kBesideBytes = 256;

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
        // swapped summary, the classes from 16 on. With the summary beside
        // the nodes, the first four bytes are its slot there.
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

    // PackNode::Insert into `node`, a node of this index's tree: from the
    // root, the first free leaf found by the index; below it, by the plain
    // walk of `node`'s subtree. Either way the index follows the split.
    bool Insert(PackNode& node, PackRect& rect);

private:
    // Makes the index hold the root of an unsplit tree, or nothing when the
    // root is used or too small for the promise.
    void Reset();

    // The first free leaf in walk order that can hold `rect`, which must not
    // be empty, or null.
    PackNode* FindFirstFree(const PackRect& rect);
    // The same, where the last rectangles looked for tell where not to look.
    PackNode* FindRemembering(const PackRect& rect);
    void RememberMiss(const PackRect& rect);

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
        SizeScale<kBesideClasses> classes;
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
    // The summary beside the nodes: the slot of an entry, the bytes of a
    // node's slot (of nothing for null), and `node`'s from its own size and
    // its children's.
    static std::uint32_t SlotOf(const Entry& entry);
    static void SetSlot(Entry& entry, std::uint32_t slot);
    const std::uint8_t* BesideOf(const PackNode* node) const;
    void BesideSummarised(const PackNode& node, std::uint8_t* out) const;
    // A slot for a new entry, and one given back; MakeRoomBeside, called
    // before a split, makes sure there is one without allocating after it.
    std::uint32_t TakeSlot();
    void GiveBackSlot(const PackNode& leaf);
    void MakeRoomBeside();
    // The ways of summarising: sides along whole; ranks; ranks with the
    // second summary; ranks in twice the classes, over both summaries;
    // ranks in up to kBesideClasses classes beside the nodes.
    enum class Mode { kExactAlong, kRanks, kCrossed, kWide, kBeside };
    // The first free leaf in walk order that can hold `rect`, from `from`
    // on (itself included) when kFrom, or else from the first.
    template <Mode kMode, bool kFrom>
    PackNode* Find(const PackRect& rect, PackNode* from) const;
    template <bool kFrom>
    PackNode* FindIn(const PackRect& rect, PackNode* from) const;
    // The entry after `leaf` in walk order, or null.
    static PackNode* Next(const PackNode& leaf);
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
    // The summaries are kept beside the nodes, `besideChunks` times 16
    // bytes a slot, in `besideBytes`: `besideSlots` slots, those from
    // `nextSlot` on never used yet, and `freeSlots` given back.
    bool beside = false;
    int besideChunks = 0;
    std::unique_ptr<std::uint8_t[]> besideBytes;
    std::size_t besideSlots = 0;
    std::uint32_t nextSlot = 0;
    std::vector<std::uint32_t> freeSlots;
    // A search asks what the last rectangles found (missed, placedFrom).
    bool remembers = false;
    // Where the summaries overstate, a search goes on from where the last
    // one found its place, if it can (placedFrom): long lists only, as the
    // near misses it spares cost little in a small tree.
    bool resumes = false;
    // The last rectangle that found no place since the root's first split,
    // if any.
    bool missed = false;
    std::uint32_t missedWidth = 0;
    std::uint32_t missedHeight = 0;
    // Where the last rectangle that found a place found it, if that entry
    // or what took its place is still in the index: no entry before
    // `placedFrom` can hold placedWidth x placedHeight, nor anything larger,
    // as free space only shrinks where it is.
    PackNode* placedFrom = nullptr;
    std::uint32_t placedWidth = 0;
    std::uint32_t placedHeight = 0;
    // A promise was made; until then, the first insert makes none.
    bool scalesSet = false;
    Scales scales;
    Scales crossScales;
};

}  // namespace morvane
