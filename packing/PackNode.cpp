#include "PackNode.h"

#include <algorithm>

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
