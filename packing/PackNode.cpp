#include "PackNode.h"

#include <cstdint>
#include <memory>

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

bool PackNode::InsertByWalk(PackRect& rect) {
    if (FreeLeafIndex* const freeLeaves = TreeIndex()) {
        return freeLeaves->Insert(*this, rect);
    }
    if (rect.width == 0 || rect.height == 0) {
        return false;
    }
    PackNode* const leaf = WalkSubtree(rect);
    if (leaf == nullptr) {
        return false;
    }
    PackNode* rests[2];
    leaf->Fill(rect, rests);
    return true;
}

}  // namespace morvane
