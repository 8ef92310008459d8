#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "PackRect.h"

namespace morvane {

// What the fast packer is held to: the plain algorithm, kept as simple as it
// can be, and the properties every packing must have. Shared by the tests
// and the fuzz target.

// PackRects by the plain depth-first walk over every node, with the
// standard library's stable sort and the same rules for empty rectangles and
// oversized sides. Iterative, so a deep tree cannot overflow the stack; each
// insert costs a walk over the whole tree.
void ReferencePackRects(PackRectList& list, std::uint32_t side);

// The same walk stopped after the first `steps` rectangles of the sorted
// order; the rest keep what they held. `freeLeaves`, when given, gets the
// free leaves of the tree then, in depth-first order, first child first.
void ReferencePackRectsSteps(PackRectList& list, std::uint32_t side, std::size_t steps,
                             std::vector<PackRect>* freeLeaves);

// The walk into a width x height sheet with rotation, as PackRectsRotating
// states it: each rectangle of the first `steps` tried upright, then, unless
// it is a square, turned; `turned` gets a flag per rectangle.
void ReferencePackRectsRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                                std::vector<bool>& turned, std::size_t steps = SIZE_MAX,
                                std::vector<PackRect>* freeLeaves = nullptr);

// The same walk over the whole list in one pass, calling `visit(steps,
// list, freeLeaves)` before the first rectangle is tried and after each one,
// with what ReferencePackRectsSteps would give for that many steps: every
// step of a list checked for the cost of one packing, not one a step.
void ForEachReferenceStep(
    const PackRectList& list, std::uint32_t side,
    const std::function<void(std::size_t, const PackRectList&, const std::vector<PackRect>&)>&
        visit);

// PackRects' own steps on a PackNode root, with the root's free-leaf index
// checked after every insert. Empty when every check passed; otherwise which
// insert broke what, and `list` is left part-way. The callers compare the
// list with PackRects' too, so the two cannot drift apart unseen.
std::string PackCheckingIndex(PackRectList& list, std::uint32_t side);
// The same into a width x height sheet, and with rotation as
// PackRectsRotating's when `turned` is given (each try checked).
std::string PackCheckingIndex(PackRectList& list, std::uint32_t width, std::uint32_t height,
                              std::vector<bool>* turned);

// Empty when `packed` is a sound result of packing `unpacked` into a side x
// side square: the same rectangles in stable order of non-increasing area,
// each either with its size kept and placed inside the square (clamped as
// PackRects clamps it) or marked exactly unplaced, empty ones always
// unplaced, no two placed ones overlapping. Otherwise, what is wrong.
std::string FindPackingFault(const PackRectList& unpacked, const PackRectList& packed,
                             std::uint32_t side);

// Empty when the lists are equal; otherwise the first difference.
std::string FindDifference(const PackRectList& actual, const PackRectList& expected);

// A rectangle shown field by field, for the tests' messages.
std::ostream& operator<<(std::ostream& out, const PackRect& rect);

// One row of a test's table: a named list and the side of its square.
struct PackCase {
    const char* name;
    PackRectList list;
    std::uint32_t side;
};

// `count` copies of `rect`.
inline PackRectList Repeated(PackRect rect, int count) {
    return PackRectList(static_cast<std::size_t>(count), rect);
}

// Every index of `list`, in order: the whole list as a selection.
inline std::vector<std::uint32_t> All(const PackRectList& list) {
    std::vector<std::uint32_t> all(list.size());
    std::iota(all.begin(), all.end(), 0u);
    return all;
}

// `count` rectangles of sides 1 to `wide` across and 1 to `high` along.
inline PackRectList RandomList(std::mt19937& random, std::size_t count, std::uint32_t wide,
                               std::uint32_t high) {
    PackRectList list(count);
    for (PackRect& rect : list) {
        rect = {1 + static_cast<std::uint32_t>(random() % wide),
                1 + static_cast<std::uint32_t>(random() % high), 0, 0};
    }
    return list;
}

}  // namespace morvane
