#include "FreeLeafIndex.h"

#include <algorithm>
#include <cstring>

#include "FreeSpaceSummary.h"
#include "PackNode.h"

namespace morvane {

FreeLeafIndex::FreeLeafIndex(PackNode& root) : root(root) {
    root.link = reinterpret_cast<std::uintptr_t>(this) | 1;
}

std::uint32_t FreeLeafIndex::SlotOf(const Entry& entry) {
    std::uint32_t slot;
    std::memcpy(&slot, entry.crossSummary.data(), sizeof slot);
    return slot;
}

const std::uint8_t* FreeLeafIndex::BesideOf(const PackNode* node) const {
    static constexpr std::uint8_t kNothing[kBesideBytes]{};
    return node ? besideBytes.get() + std::size_t{SlotOf(node->freeEntry)} * besideChunks * 16
                : kNothing;
}

void FreeLeafIndex::BesideSummarised(const PackNode& node, std::uint8_t* out) const {
    const Entry& entry = node.freeEntry;
    const std::uint8_t* const left = BesideOf(entry.left);
    const std::uint8_t* const right = BesideOf(entry.right);
    for (int chunk = 0; chunk < besideChunks; ++chunk) {
        // The leaf counts in the classes up to its own, and in none of a
        // chunk past it.
        const int beyond = entry.ownClasses - 16 * chunk;
        Summary a;
        Summary b;
        std::memcpy(a.data(), left + 16 * chunk, 16);
        std::memcpy(b.data(), right + 16 * chunk, 16);
        const Summary combined =
            CombinedSummaryHere(a, b, static_cast<std::uint8_t>(std::clamp(beyond, 0, 15)),
                                beyond >= 0 ? entry.ownRank : 0);
        std::memcpy(out + 16 * chunk, combined.data(), 16);
    }
}

std::uint32_t FreeLeafIndex::TakeSlot() {
    std::uint32_t slot = nextSlot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        ++nextSlot;
    }
    // Read as a treap child's before the entry is first summarised.
    std::memset(besideBytes.get() + std::size_t{slot} * besideChunks * 16, 0,
                std::size_t{16} * besideChunks);
    return slot;
}

void FreeLeafIndex::SetSlot(Entry& entry, std::uint32_t slot) {
    std::memcpy(entry.crossSummary.data(), &slot, sizeof slot);
}

void FreeLeafIndex::GiveBackSlot(const PackNode& leaf) {
    freeSlots.push_back(SlotOf(leaf.freeEntry));
}

void FreeLeafIndex::MakeRoomBeside() {
    // An insert takes at most one slot more than it gives back.
    if (freeSlots.empty() && nextSlot == besideSlots) [[unlikely]] {
        const std::size_t slots = besideSlots * 2;
        const std::size_t bytes = std::size_t{16} * besideChunks;
        std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[slots * bytes]);
        std::memcpy(grown.get(), besideBytes.get(), besideSlots * bytes);
        freeSlots.reserve(slots);
        besideBytes = std::move(grown);
        besideSlots = slots;
    }
}

int FreeLeafIndex::ClassOf(const Scales& scales, std::uint32_t across) {
    // Sizes below the first class are only those of leaves left out and of
    // rectangles that break the promise.
    return std::max(scales.classes.Reached(across) - 1, 0);
}

std::uint8_t FreeLeafIndex::RankOf(const Scales& scales, std::uint32_t along) {
    return static_cast<std::uint8_t>(scales.ranks.Reached(along));
}

bool FreeLeafIndex::CanHoldSmallest(const PackNode& leaf) const {
    return leaf.width > 0 && leaf.height > 0 && Across(leaf) >= smallestAcross &&
           Along(leaf) >= smallestAlong;
}

bool FreeLeafIndex::Contains(const PackNode& leaf) const {
    return &leaf == top || leaf.freeEntry.up != nullptr;
}

void FreeLeafIndex::MakeEntry(PackNode& leaf, std::uint32_t priority) const {
    Entry& entry = leaf.freeEntry;
    entry.up = nullptr;
    entry.left = nullptr;
    entry.right = nullptr;
    entry.priority = priority;
    entry.ownClasses = static_cast<std::uint8_t>(
        ClassOf(scales, Across(leaf)) | (crossed ? ClassOf(crossScales, Along(leaf)) << 4 : 0));
    entry.ownRank = exactAlong ? 0 : RankOf(scales, Along(leaf));
    entry.ownCrossRank = crossed ? RankOf(crossScales, Across(leaf)) : 0;
}

std::uint32_t FreeLeafIndex::HashedPosition(const PackNode& leaf) {
    std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(leaf.x)) << 32 |
                        static_cast<std::uint32_t>(leaf.y);
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDu;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53u;
    key ^= key >> 33;
    return static_cast<std::uint32_t>(key);
}

FreeLeafIndex::Summary FreeLeafIndex::Summarised(const PackNode& node) const {
    static constexpr Summary kNothing{};
    const Entry& entry = node.freeEntry;
    const Summary& left = entry.left ? entry.left->freeEntry.summary : kNothing;
    const Summary& right = entry.right ? entry.right->freeEntry.summary : kNothing;
    // Past the first summary's classes the leaf counts in all of them.
    const auto widest = static_cast<std::uint8_t>(
        crossed ? entry.ownClasses & 15 : std::min<int>(entry.ownClasses, kClasses - 1));
    if (exactAlong) {
        return CombinedSummaryExactly(left, right, widest, Along(node));
    }
    return CombinedSummaryHere(left, right, widest, entry.ownRank);
}

FreeLeafIndex::Summary FreeLeafIndex::CrossSummarised(const PackNode& node) const {
    static constexpr Summary kNothing{};
    const Entry& entry = node.freeEntry;
    const Summary& left = entry.left ? entry.left->freeEntry.crossSummary : kNothing;
    const Summary& right = entry.right ? entry.right->freeEntry.crossSummary : kNothing;
    if (wide) {
        // The classes after the first summary's; a leaf below them counts
        // in none.
        const int beyond = entry.ownClasses - kClasses;
        return CombinedSummaryHere(left, right, static_cast<std::uint8_t>(std::max(beyond, 0)),
                            beyond >= 0 ? entry.ownRank : 0);
    }
    return CombinedSummaryHere(left, right, static_cast<std::uint8_t>(entry.ownClasses >> 4),
                        entry.ownCrossRank);
}

bool FreeLeafIndex::Summarise(PackNode& node) const {
    if (beside) {
        std::uint8_t summary[kBesideBytes];
        BesideSummarised(node, summary);
        const std::size_t bytes = std::size_t{16} * besideChunks;
        std::uint8_t* const kept = besideBytes.get() + SlotOf(node.freeEntry) * bytes;
        if (std::memcmp(summary, kept, bytes) == 0) {
            return false;
        }
        std::memcpy(kept, summary, bytes);
        return true;
    }
    const Summary summary = Summarised(node);
    Entry& entry = node.freeEntry;
    if (!crossed && !wide) {
        if (SameSummary(summary, entry.summary)) {
            return false;
        }
        entry.summary = summary;
        return true;
    }
    const Summary crossSummary = CrossSummarised(node);
    if (SameSummary(summary, entry.summary) && SameSummary(crossSummary, entry.crossSummary)) {
        return false;
    }
    entry.summary = summary;
    entry.crossSummary = crossSummary;
    return true;
}

void FreeLeafIndex::SummariseUpwards(PackNode* node) const {
    while (node != nullptr && Summarise(*node)) {
        node = node->freeEntry.up;
    }
}

void FreeLeafIndex::Relink(PackNode* up, const PackNode* from, PackNode* to) {
    if (up == nullptr) {
        top = to;
    } else if (up->freeEntry.left == from) {
        up->freeEntry.left = to;
    } else {
        up->freeEntry.right = to;
    }
}

void FreeLeafIndex::RotateUp(PackNode& node) {
    Entry& entry = node.freeEntry;
    PackNode* const up = entry.up;
    Entry& upEntry = up->freeEntry;
    PackNode* const above = upEntry.up;
    if (&node == upEntry.left) {
        upEntry.left = entry.right;
        if (entry.right) {
            entry.right->freeEntry.up = up;
        }
        entry.right = up;
    } else {
        upEntry.right = entry.left;
        if (entry.left) {
            entry.left->freeEntry.up = up;
        }
        entry.left = up;
    }
    upEntry.up = &node;
    entry.up = above;
    Relink(above, up, &node);
    // Together they cover what they covered before, so the summaries above
    // stay right once this one is summarised too.
    Summarise(*up);
}

void FreeLeafIndex::TakePlace(PackNode& fresh, PackNode& leaf) {
    Entry& old = leaf.freeEntry;
    // The leaf's priority keeps heap order without a rotation.
    MakeEntry(fresh, old.priority);
    Entry& entry = fresh.freeEntry;
    entry.up = old.up;
    entry.left = old.left;
    entry.right = old.right;
    // What the ancestors were summarised from, so an unchanged one ends the
    // update.
    entry.summary = old.summary;
    entry.crossSummary = old.crossSummary;
    if (entry.left) {
        entry.left->freeEntry.up = &fresh;
    }
    if (entry.right) {
        entry.right->freeEntry.up = &fresh;
    }
    Relink(entry.up, &leaf, &fresh);
    old.up = nullptr;
    old.left = nullptr;
    old.right = nullptr;
    SummariseUpwards(&fresh);
}

void FreeLeafIndex::InsertAfter(PackNode& leaf, PackNode& fresh) {
    MakeEntry(fresh, HashedPosition(fresh));
    Entry& entry = fresh.freeEntry;
    if (beside) {
        SetSlot(entry, TakeSlot());
    }
    if (leaf.freeEntry.right == nullptr) {
        leaf.freeEntry.right = &fresh;
        entry.up = &leaf;
    } else {
        PackNode* next = leaf.freeEntry.right;
        while (next->freeEntry.left) {
            next = next->freeEntry.left;
        }
        next->freeEntry.left = &fresh;
        entry.up = next;
    }
    while (entry.up && entry.priority > entry.up->freeEntry.priority) {
        RotateUp(fresh);
    }
    Summarise(fresh);
    SummariseUpwards(entry.up);
}

void FreeLeafIndex::Remove(PackNode& leaf) {
    Entry& entry = leaf.freeEntry;
    while (entry.left && entry.right) {
        PackNode* const child =
            entry.left->freeEntry.priority > entry.right->freeEntry.priority ? entry.left
                                                                             : entry.right;
        RotateUp(*child);
        Summarise(*child);
    }
    PackNode* const child = entry.left ? entry.left : entry.right;
    PackNode* const up = entry.up;
    if (child) {
        child->freeEntry.up = up;
    }
    Relink(up, &leaf, child);
    entry.up = nullptr;
    entry.left = nullptr;
    entry.right = nullptr;
    if (beside) {
        GiveBackSlot(leaf);
    }
    SummariseUpwards(up);
}

void FreeLeafIndex::Reset() {
    if (!scalesSet) {
        SetSmallestInsert(0, 0);
    }
    remembers = resumes;
    missed = false;
    placedFrom = nullptr;
    nextSlot = 0;
    freeSlots.clear();
    if (!root.used && CanHoldSmallest(root)) {
        MakeEntry(root, HashedPosition(root));
        if (beside) {
            SetSlot(root.freeEntry, TakeSlot());
        }
        Summarise(root);
        top = &root;
    } else {
        top = nullptr;
    }
}

// Into Insert, its one caller: as a call of its own, the check and the
// choice of search took some 20 instructions an insert more than the search
// alone had.
[[gnu::always_inline]] inline PackNode* FreeLeafIndex::FindFirstFree(const PackRect& rect) {
    if (remembers) [[unlikely]] {
        return FindRemembering(rect);
    }
    PackNode* const leaf = FindIn<false>(rect, nullptr);
    if (leaf == nullptr) [[unlikely]] {
        RememberMiss(rect);
    }
    return leaf;
}

void FreeLeafIndex::RememberMiss(const PackRect& rect) {
    remembers = true;
    missed = true;
    missedWidth = rect.width;
    missedHeight = rect.height;
}

PackNode* FreeLeafIndex::FindRemembering(const PackRect& rect) {
    // Free space only ever shrinks where it is, so a rectangle no smaller
    // than one that found no place finds none either: copies that do not
    // fit cost nothing after the first, where a summary that overstates
    // would have the search back out of the same near misses each time.
    if (missed && rect.width >= missedWidth && rect.height >= missedHeight) {
        return nullptr;
    }
    // For the same reason copies that do fit go on from where the last
    // found its place.
    PackNode* const leaf =
        placedFrom != nullptr && rect.width >= placedWidth && rect.height >= placedHeight
            ? FindIn<true>(rect, placedFrom)
            : FindIn<false>(rect, nullptr);
    if (leaf == nullptr) {
        RememberMiss(rect);
    } else if (resumes) {
        placedFrom = leaf;
        placedWidth = rect.width;
        placedHeight = rect.height;
    }
    return leaf;
}

template <bool kFrom>
[[gnu::always_inline]] inline PackNode* FreeLeafIndex::FindIn(const PackRect& rect,
                                                              PackNode* from) const {
    return exactAlong ? Find<Mode::kExactAlong, kFrom>(rect, from)
           : wide     ? Find<Mode::kWide, kFrom>(rect, from)
           : crossed  ? Find<Mode::kCrossed, kFrom>(rect, from)
           : beside   ? Find<Mode::kBeside, kFrom>(rect, from)
                      : Find<Mode::kRanks, kFrom>(rect, from);
}

PackNode* FreeLeafIndex::Next(const PackNode& leaf) {
    const PackNode* node = &leaf;
    if (node->freeEntry.right != nullptr) {
        node = node->freeEntry.right;
        while (node->freeEntry.left != nullptr) {
            node = node->freeEntry.left;
        }
        return const_cast<PackNode*>(node);
    }
    for (;;) {
        PackNode* const up = node->freeEntry.up;
        if (up == nullptr || node == up->freeEntry.left) {
            return up;
        }
        node = up;
    }
}

template <FreeLeafIndex::Mode kMode, bool kFrom>
PackNode* FreeLeafIndex::Find(const PackRect& rect, [[maybe_unused]] PackNode* from) const {
    constexpr bool kExactAlong = kMode == Mode::kExactAlong;
    constexpr bool kCrossed = kMode == Mode::kCrossed;
    const int widthClass = ClassOf(scales, Across(rect));
    const std::uint32_t along = kExactAlong ? Along(rect) : RankOf(scales, Along(rect));
    [[maybe_unused]] const int crossClass = kCrossed ? ClassOf(crossScales, Along(rect)) : 0;
    [[maybe_unused]] const std::uint8_t crossAlong = kCrossed ? RankOf(crossScales, Across(rect)) : 0;
    // The summary that holds the class, when there are two of them.
    Summary Entry::*const half =
        widthClass < kClasses ? &Entry::summary : &Entry::crossSummary;
    const int classInHalf = widthClass % kClasses;
    // False only when no free leaf in the treap subtree can hold the
    // rectangle.
    // A slot's byte of the class.
    [[maybe_unused]] const std::uint8_t* const besideAt =
        kMode == Mode::kBeside ? besideBytes.get() + widthClass : nullptr;
    [[maybe_unused]] const std::size_t besideStride = std::size_t{16} * besideChunks;
    const auto mayHold = [=](const PackNode* node) {
        if (node == nullptr) {
            return false;
        }
        const Entry& entry = node->freeEntry;
        if constexpr (kExactAlong) {
            std::uint32_t tallest;
            std::memcpy(&tallest, entry.summary.data() + 4 * widthClass, sizeof tallest);
            return tallest >= along;
        } else if constexpr (kCrossed) {
            return entry.summary[widthClass] >= along && entry.crossSummary[crossClass] >= crossAlong;
        } else if constexpr (kMode == Mode::kBeside) {
            return besideAt[SlotOf(entry) * besideStride] >= along;
        } else if constexpr (kMode == Mode::kWide) {
            return (entry.*half)[classInHalf] >= along;
        } else {
            return entry.summary[widthClass] >= along;
        }
    };
    PackNode* node = kFrom ? from : top;
    if (!kFrom && !mayHold(node)) {
        return nullptr;
    }
    // From `from`, what lies before it in walk order is passed over.
    [[maybe_unused]] bool skipLeft = kFrom;
    // In order: the left subtree, the leaf itself, the right subtree.
    for (;;) {
        const Entry& entry = node->freeEntry;
        // The right child's summary is read next when the left subtree
        // fails: fetched now, its miss overlaps the left one's. Not where
        // 16 classes serve, as for a generation, whose tree stays in the
        // caches and would pay the instructions for nothing.
        if constexpr (kMode != Mode::kRanks) {
            if (entry.right != nullptr) {
                __builtin_prefetch(&entry.right->freeEntry.summary);
            }
        }
        if (kFrom && skipLeft) {
            skipLeft = false;
        } else if (mayHold(entry.left)) {
            node = entry.left;
            continue;
        }
        if (node->Fits(rect)) {
            return node;
        }
        if (mayHold(entry.right)) {
            node = entry.right;
            continue;
        }
        // Overstated: back up to the nearest ancestor whose left subtree
        // this was, and go on from there.
        for (;;) {
            PackNode* const up = node->freeEntry.up;
            if (up == nullptr) {
                return nullptr;
            }
            if (node == up->freeEntry.left) {
                if (up->Fits(rect)) {
                    return up;
                }
                if (mayHold(up->freeEntry.right)) {
                    node = up->freeEntry.right;
                    break;
                }
            }
            node = up;
        }
    }
}

void FreeLeafIndex::ReplaceSplit(PackNode& leaf, PackNode* const* rests, int count) {
    if (!Contains(leaf)) {
        return;
    }
    PackNode* kept[2];
    int keptCount = 0;
    for (int i = 0; i < count; ++i) {
        if (CanHoldSmallest(*rests[i])) {
            kept[keptCount++] = rests[i];
        }
    }
    // What takes the leaf's place in walk order, or what follows it there.
    if (&leaf == placedFrom) {
        placedFrom = keptCount > 0 ? kept[0] : Next(leaf);
    }
    if (keptCount == 0) {
        Remove(leaf);
        return;
    }
    // The second goes in beside the leaf while it still stands there: it
    // lies within the leaf, so no summary above grows, and only the one
    // update that replaces the leaf by the first reaches up the treap.
    if (keptCount == 2) {
        InsertAfter(leaf, *kept[1]);
    }
    TakePlace(*kept[0], leaf);
}

bool FreeLeafIndex::Insert(PackNode& node, PackRect& rect) {
    if (rect.width == 0 || rect.height == 0) {
        return false;
    }
    if (beside) {
        MakeRoomBeside();
    }
    const bool fromRoot = &node == &root;
    if (fromRoot && !root.first) {
        // Until its first split the root's geometry may change.
        Reset();
    }
    PackNode* const leaf = fromRoot ? FindFirstFree(rect) : node.WalkSubtree(rect);
    if (leaf == nullptr) {
        return false;
    }
    PackNode* rests[2];
    const int restCount = leaf->Fill(rect, rests);
    // A later split's rest lies inside the earlier one's first child, so it
    // comes first in walk order.
    std::reverse(rests, rests + restCount);
    ReplaceSplit(*leaf, rests, restCount);
    return true;
}

}  // namespace morvane
