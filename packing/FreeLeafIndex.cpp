#include "FreeLeafIndex.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PackNode.h"

FreeLeafIndex::FreeLeafIndex(PackNode& root) : root(root) {
    root.link = reinterpret_cast<std::uintptr_t>(this) | 1;
}

void FreeLeafIndex::SetSmallestInsert(std::uint32_t width, std::uint32_t height) {
    smallestClass = width == 0 ? 0 : static_cast<QuantisedHeight>(WidthClass(width));
    smallestHeight = Quantised(height);
}

void FreeLeafIndex::SetSmallestInsert(const PackRectList& list) {
    // Free space narrower or lower than every rectangle is never used.
    std::uint32_t smallestWidth = 0xFFFFFFFF;
    std::uint32_t smallestHeight = 0xFFFFFFFF;
    for (const PackRect& rect : list) {
        if (rect.width > 0 && rect.height > 0) {
            smallestWidth = std::min(smallestWidth, rect.width);
            smallestHeight = std::min(smallestHeight, rect.height);
        }
    }
    SetSmallestInsert(smallestWidth, smallestHeight);
}

bool FreeLeafIndex::CanHoldSmallest(const PackNode& leaf) const {
    // By class and quantised height, so never ruling out a leaf that could
    // hold the smallest rectangle.
    return leaf.width > 0 && leaf.height > 0 && WidthClass(leaf.width) >= smallestClass &&
           Quantised(leaf.height) >= smallestHeight;
}

bool FreeLeafIndex::Contains(const PackNode& leaf) const {
    return &leaf == top || leaf.freeEntry.up != nullptr;
}

void FreeLeafIndex::MakeEntry(PackNode& leaf, std::uint32_t priority) {
    Entry& entry = leaf.freeEntry;
    entry.up = nullptr;
    entry.left = nullptr;
    entry.right = nullptr;
    entry.priority = priority;
    entry.ownClass = static_cast<QuantisedHeight>(WidthClass(leaf.width));
    entry.ownHeight = Quantised(leaf.height);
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

// A leaf's summary from its own width class and quantised height and its
// treap children's summaries. References, not pointers: the compiler then
// knows that nothing here overlaps `summary`, and makes the loop a few
// vector operations.
[[gnu::always_inline]] inline ClassSummary Combined(const ClassSummary& left,
                                                    const ClassSummary& right,
                                                    QuantisedHeight widest,
                                                    QuantisedHeight tallest) {
    static constexpr ClassSummary kClasses = [] {
        ClassSummary classes{};
        for (int c = 0; c < kWidthClasses; ++c) {
            classes[c] = static_cast<QuantisedHeight>(c);
        }
        return classes;
    }();
    ClassSummary summary;
    for (int c = 0; c < kWidthClasses; ++c) {
        // The leaf itself counts in the classes up to its own.
        const auto own =
            static_cast<QuantisedHeight>(tallest & -static_cast<QuantisedHeight>(kClasses[c] <= widest));
        const QuantisedHeight below = left[c] > right[c] ? left[c] : right[c];
        summary[c] = below > own ? below : own;
    }
    return summary;
}

#if defined(__i386__) && !defined(__SSE2__)
// The 32-bit build must run on processors without SSE2, where the loop is
// done byte by byte; where the processor has it, the same loop compiled for
// it takes a few vector operations instead. Chosen once, at run time.
[[gnu::target("sse2")]] ClassSummary CombinedWithSse2(const ClassSummary& left,
                                                      const ClassSummary& right,
                                                      QuantisedHeight widest,
                                                      QuantisedHeight tallest) {
    return Combined(left, right, widest, tallest);
}

ClassSummary CombinedByteByByte(const ClassSummary& left, const ClassSummary& right,
                                QuantisedHeight widest, QuantisedHeight tallest) {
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

}  // namespace

ClassSummary FreeLeafIndex::Summarised(const PackNode& node) {
    static constexpr ClassSummary kNothing{};
    const Entry& entry = node.freeEntry;
    const ClassSummary& left = entry.left ? entry.left->freeEntry.tallestFree : kNothing;
    const ClassSummary& right = entry.right ? entry.right->freeEntry.tallestFree : kNothing;
#if defined(__i386__) && !defined(__SSE2__)
    return HasSse2() ? CombinedWithSse2(left, right, entry.ownClass, entry.ownHeight)
                     : CombinedByteByByte(left, right, entry.ownClass, entry.ownHeight);
#else
    return Combined(left, right, entry.ownClass, entry.ownHeight);
#endif
}

namespace {

// A word at a time: compared as arrays, WebAssembly's build went byte by
// byte, in the loop that most updates run through.
bool SameSummary(const ClassSummary& a, const ClassSummary& b) {
    static_assert(sizeof(ClassSummary) == 16);
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&a1, a.data() + 8, 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&b1, b.data() + 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

}  // namespace

bool FreeLeafIndex::Summarise(PackNode& node) {
    const ClassSummary summary = Summarised(node);
    if (SameSummary(summary, node.freeEntry.tallestFree)) {
        return false;
    }
    node.freeEntry.tallestFree = summary;
    return true;
}

void FreeLeafIndex::SummariseUpwards(PackNode* node) {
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
    entry.tallestFree = old.tallestFree;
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
    if (!root.used && CanHoldSmallest(root)) {
        MakeEntry(root, HashedPosition(root));
        Summarise(root);
        top = &root;
    } else {
        top = nullptr;
    }
}

PackNode* FreeLeafIndex::FindFirstFree(const PackRect& rect) const {
    const int widthClass = WidthClass(rect.width);
    const QuantisedHeight height = Quantised(rect.height);
    // False only when no free leaf in the treap subtree can hold the
    // rectangle.
    const auto mayHold = [widthClass, height](const PackNode* node) {
        return node != nullptr && node->freeEntry.tallestFree[widthClass] >= height;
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
        if (entry.ownClass != WidthClass(entryNode.width) ||
            entry.ownHeight != Quantised(entryNode.height)) {
            return "the own class or height of " + Describe(entryNode) + " is stale";
        }
        if (entry.tallestFree != Summarised(entryNode)) {
            return "the summary of " + Describe(entryNode) + " is stale";
        }
    }
    return {};
}
