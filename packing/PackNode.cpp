#include "PackNode.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace morvane {

PackNode::~PackNode() {
    // Post-order, climbing back by the parent links, which the way down sets
    // wherever they are not right already: a tree may have been built by
    // hand through `first` and `second`. A node is freed once it has no
    // children left; while a node's first child is there, that is the one
    // just come up from. A tree that Insert built has its links right, so
    // its nodes are only read on the way down, and the second child is
    // fetched while the first one's subtree goes.
    PackNode* node = this;
    for (;;) {
        PackNode* const child = node->first ? node->first.get() : node->second.get();
        if (child != nullptr) {
            if (node->first) {
                __builtin_prefetch(node->second.get());
            }
            const auto up = reinterpret_cast<std::uintptr_t>(node);
            if (child->link != up) {
                child->link = up;
            }
            node = child;
        } else if (node == this) {
            return;
        } else {
            PackNode* const up = node->Parent();
            (up->first ? up->first : up->second).reset();
            node = up;
        }
    }
}

PackNode* PackNode::WalkSubtree(const PackRect& rect) {
    PackNode* node = this;
    for (;;) {
        if (node->first) {
            node = node->first.get();
            continue;
        }
        if (node->Fits(rect)) {
            return node;
        }
        // On to the second subtree of the nearest ancestor whose first
        // subtree this was.
        for (;;) {
            if (node == this) {
                return nullptr;
            }
            PackNode* const up = node->Parent();
            if (node == up->first.get() && up->second) {
                node = up->second.get();
                break;
            }
            node = up;
        }
    }
}

FreeLeafIndex* PackNode::TreeIndex() const {
    const PackNode* node = this;
    while (!node->IsRoot()) {
        node = node->Parent();
    }
    return (node->link & 1) != 0 ? reinterpret_cast<FreeLeafIndex*>(node->link & ~std::uintptr_t{1})
                                 : nullptr;
}

bool PackNode::Insert(PackRect& rect) {
    if (rect.width == 0 || rect.height == 0) {
        return false;
    }
    FreeLeafIndex* const freeLeaves = TreeIndex();
    const bool indexed = freeLeaves != nullptr && IsRoot();
    if (indexed && !first) {
        // Until its first split the root's geometry may change.
        freeLeaves->Reset();
    }
    PackNode* const leaf = indexed ? freeLeaves->FindFirstFree(rect) : WalkSubtree(rect);
    if (leaf == nullptr) {
        return false;
    }

    // The free parts that the splits leave, in the order they are made.
    PackNode* rests[2];
    int restCount = 0;
    PackNode* node = leaf;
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

    // A later split's rest lies inside the earlier one's first child, so it
    // comes first in walk order.
    if (freeLeaves) {
        std::reverse(rests, rests + restCount);
        freeLeaves->ReplaceSplit(*leaf, rests, restCount);
    }
    return true;
}

// The free-leaf index.

FreeLeafIndex::FreeLeafIndex(PackNode& root) : root(root) {
    root.link = reinterpret_cast<std::uintptr_t>(this) | 1;
}

void FreeLeafIndex::SetSmallestInsert(std::uint32_t width, std::uint32_t height) {
    SetFixedScales(width, height);
    Tabulate(std::max(width, height));
}

void FreeLeafIndex::SetFixedScales(std::uint32_t width, std::uint32_t height) {
    transposed = false;
    exactAlong = false;
    crossed = false;
    wide = false;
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

void FreeLeafIndex::SetSmallestInsert(const PackRectList& list) {
    DistinctSizes widths;
    DistinctSizes heights;
    // Free space narrower or lower than every rectangle is never used.
    std::uint32_t smallestWidth = 0xFFFFFFFF;
    std::uint32_t smallestHeight = 0xFFFFFFFF;
    std::uint32_t largestWidth = 0;
    std::uint32_t largestHeight = 0;
    for (const PackRect& rect : list) {
        if (rect.width > 0 && rect.height > 0) {
            widths.Add(rect.width);
            heights.Add(rect.height);
            smallestWidth = std::min(smallestWidth, rect.width);
            smallestHeight = std::min(smallestHeight, rect.height);
            largestWidth = std::max(largestWidth, rect.width);
            largestHeight = std::max(largestHeight, rect.height);
        }
    }
    if (largestWidth == 0) {
        SetSmallestInsert(smallestWidth, smallestHeight);
        return;
    }
    scalesSet = true;
    crossed = false;
    wide = false;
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
    if (crossed) {
        fit(crossScales.classes, along, smallestAlong, largestAlong, kClasses);
        fit(crossScales.ranks, across, smallestAcross, largestAcross, kRanks);
    }
    Tabulate(std::max(largestAcross, largestAlong));
}

bool FreeLeafIndex::SummariesExact() const {
    return scales.classes.Exact() && (exactAlong || scales.ranks.Exact());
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

namespace {

using Summary = FreeLeafIndex::Summary;

// A leaf's summary from its own class and rank and its treap children's
// summaries. References, not pointers: the compiler then knows that nothing
// here overlaps `summary`, and makes the loop a few vector operations.
[[gnu::always_inline]] inline Summary Combined(const Summary& left, const Summary& right,
                                               std::uint8_t widest, std::uint8_t tallest) {
    static constexpr Summary kClasses = [] {
        Summary classes{};
        for (std::size_t c = 0; c < classes.size(); ++c) {
            classes[c] = static_cast<std::uint8_t>(c);
        }
        return classes;
    }();
    Summary summary;
    for (std::size_t c = 0; c < summary.size(); ++c) {
        // The leaf itself counts in the classes up to its own.
        const auto own =
            static_cast<std::uint8_t>(tallest & -static_cast<std::uint8_t>(kClasses[c] <= widest));
        const std::uint8_t below = left[c] > right[c] ? left[c] : right[c];
        summary[c] = below > own ? below : own;
    }
    return summary;
}

// The same with exact sides along, 32 bits for each of four classes.
Summary CombinedExactly(const Summary& left, const Summary& right, std::uint8_t widest,
                        std::uint32_t tallest) {
    std::uint32_t a[4];
    std::uint32_t b[4];
    std::uint32_t out[4];
    std::memcpy(a, left.data(), sizeof a);
    std::memcpy(b, right.data(), sizeof b);
    for (std::uint32_t c = 0; c < 4; ++c) {
        const std::uint32_t own = c <= widest ? tallest : 0;
        out[c] = std::max({a[c], b[c], own});
    }
    Summary summary;
    std::memcpy(summary.data(), out, sizeof out);
    return summary;
}

#if defined(__i386__) && !defined(__SSE2__)
// The 32-bit build must run on processors without SSE2, where the loop is
// done byte by byte; where the processor has it, the same loop compiled for
// it takes a few vector operations instead. Chosen once, at run time.
[[gnu::target("sse2")]] Summary CombinedWithSse2(const Summary& left,
                                                 const Summary& right, std::uint8_t widest,
                                                 std::uint8_t tallest) {
    return Combined(left, right, widest, tallest);
}

Summary CombinedByteByByte(const Summary& left, const Summary& right, std::uint8_t widest,
                           std::uint8_t tallest) {
    return Combined(left, right, widest, tallest);
}

bool HasSse2() {
#ifdef MORVANE_WITHOUT_SSE2
    // Built for the tests of the other path, as a processor without SSE2.
    return false;
#endif
    static const bool hasSse2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return hasSse2;
}
#endif

// The byte summary in the code this processor runs best.
Summary CombinedHere(const Summary& left, const Summary& right, std::uint8_t widest,
                     std::uint8_t tallest) {
#if defined(__i386__) && !defined(__SSE2__)
    return HasSse2() ? CombinedWithSse2(left, right, widest, tallest)
                     : CombinedByteByByte(left, right, widest, tallest);
#else
    return Combined(left, right, widest, tallest);
#endif
}

}  // namespace

FreeLeafIndex::Summary FreeLeafIndex::Summarised(const PackNode& node) const {
    static constexpr Summary kNothing{};
    const Entry& entry = node.freeEntry;
    const Summary& left = entry.left ? entry.left->freeEntry.summary : kNothing;
    const Summary& right = entry.right ? entry.right->freeEntry.summary : kNothing;
    // Past the first summary's classes the leaf counts in all of them.
    const auto widest = static_cast<std::uint8_t>(
        crossed ? entry.ownClasses & 15 : std::min<int>(entry.ownClasses, kClasses - 1));
    if (exactAlong) {
        return CombinedExactly(left, right, widest, Along(node));
    }
    return CombinedHere(left, right, widest, entry.ownRank);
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
        return CombinedHere(left, right, static_cast<std::uint8_t>(std::max(beyond, 0)),
                            beyond >= 0 ? entry.ownRank : 0);
    }
    return CombinedHere(left, right, static_cast<std::uint8_t>(entry.ownClasses >> 4),
                        entry.ownCrossRank);
}

namespace {

// A word at a time: compared as arrays, WebAssembly's build went byte by
// byte, in the loop that most updates run through.
bool SameSummary(const Summary& a, const Summary& b) {
    static_assert(sizeof(Summary) == 16);
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&a1, a.data() + 8, 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&b1, b.data() + 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

}  // namespace

bool FreeLeafIndex::Summarise(PackNode& node) const {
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
    SummariseUpwards(up);
}

void FreeLeafIndex::Reset() {
    if (!scalesSet) {
        SetSmallestInsert(0, 0);
    }
    missed = false;
    if (!root.used && CanHoldSmallest(root)) {
        MakeEntry(root, HashedPosition(root));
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
    // Free space only ever shrinks, so a rectangle no smaller than one that
    // found no place finds none either: copies that do not fit cost nothing
    // after the first, where a summary that overstates would have the
    // search back out of the same near misses each time.
    if (missed && rect.width >= missedWidth && rect.height >= missedHeight) [[unlikely]] {
        return nullptr;
    }
    PackNode* const leaf = exactAlong ? Find<Mode::kExactAlong>(rect)
                           : wide     ? Find<Mode::kWide>(rect)
                           : crossed  ? Find<Mode::kCrossed>(rect)
                                      : Find<Mode::kRanks>(rect);
    if (leaf == nullptr) [[unlikely]] {
        missed = true;
        missedWidth = rect.width;
        missedHeight = rect.height;
    }
    return leaf;
}

template <FreeLeafIndex::Mode kMode>
PackNode* FreeLeafIndex::Find(const PackRect& rect) const {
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
        } else if constexpr (kMode == Mode::kWide) {
            return (entry.*half)[classInHalf] >= along;
        } else {
            return entry.summary[widthClass] >= along;
        }
    };
    PackNode* node = top;
    if (!mayHold(node)) {
        return nullptr;
    }
    // In order: the left subtree, the leaf itself, the right subtree.
    for (;;) {
        const Entry& entry = node->freeEntry;
        if (mayHold(entry.left)) {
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

namespace {

std::string Describe(const PackNode& node) {
    return "the region " + std::to_string(node.width) + " x " + std::to_string(node.height) +
           " at (" + std::to_string(node.x) + ", " + std::to_string(node.y) + ")";
}

}  // namespace

std::string FreeLeafIndex::CheckInvariants() const {
    if (top == nullptr && !root.first) {
        return {};
    }
    // The free leaves in walk order: first child before second.
    std::vector<const PackNode*> expected;
    std::vector<const PackNode*> pending;
    ForEachFreeLeaf(root, pending, [this, &expected](const PackNode& leaf) {
        if (CanHoldSmallest(leaf)) {
            expected.push_back(&leaf);
        }
    });

    // The entries in order, with their links checked on the way; a cycle
    // shows as more entries than there are nodes to be had.
    std::vector<const PackNode*> entries;
    if (top != nullptr && top->freeEntry.up != nullptr) {
        return "the top, " + Describe(*top) + ", has a treap parent";
    }
    const PackNode* node = top;
    pending.clear();
    while (node != nullptr || !pending.empty()) {
        while (node != nullptr) {
            for (const PackNode* child : {node->freeEntry.left, node->freeEntry.right}) {
                if (child != nullptr && child->freeEntry.up != node) {
                    return "the treap child " + Describe(*child) + " of " + Describe(*node) +
                           " does not lead back to it";
                }
            }
            pending.push_back(node);
            if (pending.size() > expected.size() + 1) {
                return "the treap is deeper than its leaves are many: a cycle";
            }
            node = node->freeEntry.left;
        }
        node = pending.back();
        pending.pop_back();
        entries.push_back(node);
        if (entries.size() > expected.size()) {
            return "entry " + std::to_string(entries.size() - 1) + ", " + Describe(*node) +
                   ", is one more than the walk's " + std::to_string(expected.size()) +
                   " free leaves";
        }
        node = node->freeEntry.right;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i == entries.size()) {
            return "the walk's free leaf " + std::to_string(i) + ", " + Describe(*expected[i]) +
                   ", is missing from the index, which ends there";
        }
        if (entries[i] != expected[i]) {
            return "entry " + std::to_string(i) + " is " + Describe(*entries[i]) +
                   ", the walk's free leaf there is " + Describe(*expected[i]);
        }
    }

    // Children before parents, so the first stale summary named is one
    // whose children's are right: then it differs from a recomputation of
    // its whole subtree.
    std::vector<const PackNode*> postOrder;
    if (top != nullptr) {
        pending.assign(1, top);
    }
    while (!pending.empty()) {
        node = pending.back();
        pending.pop_back();
        postOrder.push_back(node);
        for (const PackNode* child : {node->freeEntry.left, node->freeEntry.right}) {
            if (child != nullptr) {
                pending.push_back(child);
            }
        }
    }
    for (auto at = postOrder.rbegin(); at != postOrder.rend(); ++at) {
        const PackNode& entryNode = **at;
        const Entry& entry = entryNode.freeEntry;
        for (const PackNode* child : {entry.left, entry.right}) {
            if (child != nullptr && child->freeEntry.priority > entry.priority) {
                return "the treap child " + Describe(*child) + " outranks its parent " +
                       Describe(entryNode);
            }
        }
        if (entry.ownClasses !=
                (ClassOf(scales, Across(entryNode)) |
                 (crossed ? ClassOf(crossScales, Along(entryNode)) << 4 : 0)) ||
            entry.ownRank != (exactAlong ? 0 : RankOf(scales, Along(entryNode))) ||
            entry.ownCrossRank != (crossed ? RankOf(crossScales, Across(entryNode)) : 0)) {
            return "the own class or rank of " + Describe(entryNode) + " is stale";
        }
        if (entry.summary != Summarised(entryNode) ||
            ((crossed || wide) && entry.crossSummary != CrossSummarised(entryNode))) {
            return "the summary of " + Describe(entryNode) + " is stale";
        }
    }
    return {};
}

}  // namespace morvane
