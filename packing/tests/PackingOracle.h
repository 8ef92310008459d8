#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "PackRect.h"

// What the fast packer is held to: the plain algorithm, kept as simple as it
// can be, and the properties every packing must have. Shared by the tests
// and the fuzz target.

// PackRects by the plain depth-first walk over every node, with the
// standard library's stable sort and the same rules for empty rectangles and
// oversized sides. Iterative, so a deep tree cannot overflow the stack; each
// insert costs a walk over the whole tree.
void ReferencePackRects(PackRectList& list, std::uint32_t side);

// PackRects' own steps on a PackNode root, with the root's free-leaf index
// checked after every insert. Empty when every check passed; otherwise which
// insert broke what, and `list` is left part-way. The callers compare the
// list with PackRects' too, so the two cannot drift apart unseen.
std::string PackCheckingIndex(PackRectList& list, std::uint32_t side);

// Empty when `packed` is a sound result of packing `unpacked` into a side x
// side square: the same rectangles in stable order of non-increasing area,
// each either with its size kept and placed inside the square (clamped as
// PackRects clamps it) or marked exactly unplaced, empty ones always
// unplaced, no two placed ones overlapping. Otherwise, what is wrong.
std::string FindPackingFault(const PackRectList& unpacked, const PackRectList& packed,
                             std::uint32_t side);

// Empty when the lists are equal; otherwise the first difference.
std::string FindDifference(const PackRectList& actual, const PackRectList& expected);

// How GoogleTest shows a rectangle.
inline void PrintTo(const PackRect& rect, std::ostream* out) {
    *out << rect.width << " x " << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}
