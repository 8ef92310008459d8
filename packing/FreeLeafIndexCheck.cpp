/*
 * Compares the index's treap with a fresh walk of the packing tree and returns a sentence about
 * the first disagreement, or an empty string when there is none. The treap's in-order sequence
 * must equal the walk's free leaves, node for node. The remembered searches are then tested
 * against that sequence, and last the priorities, classes and summaries are recomputed from the
 * leaves up. The order matters: the later passes follow treap links without a bound of their own,
 * relying on the first comparison to have shown them finite.
 */
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FreeLeafIndex.h"
#include "PackNode.h"

namespace morvane {

namespace {

std::string Describe(const PackNode& node) {
    return "the region " + std::to_string(node.width) + " x " + std::to_string(node.height) +
           " at (" + std::to_string(node.x) + ", " + std::to_string(node.y) + ")";
}

}  // namespace

std::string FreeLeafIndex::CheckInvariants() const {
    // An unsplit root with no treap passes at once, though the walk below could still count that
    // root as a free leaf.
    if (top == nullptr && !root.first) {
        return {};
    }
    // The free leaves in walk order: first child before second.
    std::vector<const PackNode*> expected;
    std::vector<const PackNode*> pending;
    ForEachFreeLeaf(root, pending, [this, &expected](const PackNode& leaf) {
        // A leaf that fails this test must not be in the treap either: there it would show up as a
        // mismatch or as one entry too many.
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
            // Checked before the descent. A node hanging under two parents is caught here too,
            // since its one `up` link can name only one of them.
            for (const PackNode* child : {node->freeEntry.left, node->freeEntry.right}) {
                if (child != nullptr && child->freeEntry.up != node) {
                    return "the treap child " + Describe(*child) + " of " + Describe(*node) +
                           " does not lead back to it";
                }
            }
            pending.push_back(node);
            // Stops a cycle of left links, which would never leave the inner loop. The one spare
            // place lets a single surplus entry be reported by the count below instead: with 3
            // leaves, the fifth pending node is called a cycle.
            if (pending.size() > expected.size() + 1) {
                return "the treap is deeper than its leaves are many: a cycle";
            }
            node = node->freeEntry.left;
        }
        node = pending.back();
        pending.pop_back();
        entries.push_back(node);
        // Also ends a cycle through right links, where the stack stays short but entries keep
        // coming.
        if (entries.size() > expected.size()) {
            return "entry " + std::to_string(entries.size() - 1) + ", " + Describe(*node) +
                   ", is one more than the walk's " + std::to_string(expected.size()) +
                   " free leaves";
        }
        node = node->freeEntry.right;
    }
    // There are no more entries than expected leaves by now, so going through the leaves finds
    // every difference.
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

    // What the last searches tell the next: nothing holds the last miss,
    // and nothing before where the last one was placed holds that one.
    const auto holds = [](const PackNode& leaf, std::uint32_t width, std::uint32_t height) {
        return leaf.width >= width && leaf.height >= height;
    };
    // Stays true until the walk meets `placedFrom`; still true after the loop, it means that node
    // is not in the treap. With no `placedFrom` it starts false and both checks are skipped.
    bool beforePlaced = placedFrom != nullptr;
    for (const PackNode* entry : entries) {
        if (entry == placedFrom) {
            // This entry may itself still hold the placed size, so only those before it are
            // tested.
            beforePlaced = false;
        } else if (beforePlaced && holds(*entry, placedWidth, placedHeight)) {
            return Describe(*entry) + " holds " + std::to_string(placedWidth) + " x " +
                   std::to_string(placedHeight) + " before where the last of them went";
        }
        if (missed && holds(*entry, missedWidth, missedHeight)) {
            return Describe(*entry) + " holds the " + std::to_string(missedWidth) + " x " +
                   std::to_string(missedHeight) + " that found no place";
        }
    }
    if (beforePlaced) {
        return "where the last " + std::to_string(placedWidth) + " x " +
               std::to_string(placedHeight) + " went is no entry";
    }

    // Children before parents, so the first stale summary named is one
    // whose children's are right: then it differs from a recomputation of
    // its whole subtree.
    std::vector<const PackNode*> postOrder;
    // Filled parent, right, left and read backwards. A top A with children B and C is stored as A,
    // C, B and so visited as B, C, A.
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
    std::set<std::uint32_t> slotsSeen;
    for (auto at = postOrder.rbegin(); at != postOrder.rend(); ++at) {
        const PackNode& entryNode = **at;
        const Entry& entry = entryNode.freeEntry;
        for (const PackNode* child : {entry.left, entry.right}) {
            // Equal priorities pass.
            if (child != nullptr && child->freeEntry.priority > entry.priority) {
                return "the treap child " + Describe(*child) + " outranks its parent " +
                       Describe(entryNode);
            }
        }
        // The class across sits in the low four bits and, when crossed, the class along above it:
        // 5 across and 3 along give 5 + 3 * 16 = 53. Ranks not in use must be 0.
        if (entry.ownClasses !=
                (ClassOf(scales, Across(entryNode)) |
                 (crossed ? ClassOf(crossScales, Along(entryNode)) << 4 : 0)) ||
            entry.ownRank != (exactAlong ? 0 : RankOf(scales, Along(entryNode))) ||
            entry.ownCrossRank != (crossed ? RankOf(crossScales, Across(entryNode)) : 0)) {
            return "the own class or rank of " + Describe(entryNode) + " is stale";
        }
        if (beside) {
            const std::uint32_t slot = SlotOf(entry);
            // Two entries sharing a slot would overwrite each other's summary.
            if (slot >= nextSlot || !slotsSeen.insert(slot).second) {
                return "the slot beside " + Describe(entryNode) + " is not its own";
            }
            std::uint8_t summary[kBesideBytes];
            BesideSummarised(entryNode, summary);
            // Only the chunks in use are compared: 40 classes take (40 + 15) / 16 = 3 chunks, 48
            // bytes.
            if (std::memcmp(summary, BesideOf(&entryNode), std::size_t{16} * besideChunks) != 0) {
                return "the summary of " + Describe(entryNode) + " is stale";
            }
        } else if (entry.summary != Summarised(entryNode) ||
                   ((crossed || wide) && entry.crossSummary != CrossSummarised(entryNode))) {
            return "the summary of " + Describe(entryNode) + " is stale";
        }
    }
    return {};
}

}  // namespace morvane
