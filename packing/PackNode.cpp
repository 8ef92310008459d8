#include "PackNode.h"

PackNode::~PackNode() {
    // Members would go in reverse order; the first subtree is to go first.
    first.reset();
    second.reset();
}

bool PackNode::Insert(PackRect& rect) {
    PackNode* node = this;
    for (;;) {
        if (node->used) {
            return false;
        }
        if (node->first) {
            return node->first->Insert(rect) || node->second->Insert(rect);
        }
        if (node->width < rect.width || node->height < rect.height) {
            return false;
        }
        if (node->width == rect.width && node->height == rect.height) {
            rect.x = node->x;
            rect.y = node->y;
            node->used = true;
            return true;
        }

        node->first = std::make_unique<PackNode>();
        node->second = std::make_unique<PackNode>();
        PackNode& first = *node->first;
        PackNode& second = *node->second;
        const std::uint32_t dw = node->width - rect.width;
        const std::uint32_t dh = node->height - rect.height;
        if (dw > dh) {
            // More room left across than down: cut vertically.
            first.x = node->x;
            first.y = node->y;
            first.width = rect.width;
            first.height = node->height;
            second.x = node->x + static_cast<std::int32_t>(rect.width);
            second.y = node->y;
            second.width = dw;
            second.height = node->height;
        } else {
            first.x = node->x;
            first.y = node->y;
            first.width = node->width;
            first.height = rect.height;
            second.x = node->x;
            second.y = node->y + static_cast<std::int32_t>(rect.height);
            second.width = node->width;
            second.height = dh;
        }
        // The first child now matches in one dimension; at most one more
        // split makes it match exactly.
        node = &first;
    }
}
