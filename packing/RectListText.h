#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PackRect.h"
#include "Packing.h"

// A list of rectangles as people write it: one item per line, `WxH` or
// `WxHxN` (N copies of W x H), in decimal, with spaces or tabs allowed
// around each number and `x`. `#` starts a comment that runs to the end of
// the line; blank lines and lines holding only a comment are skipped. Lines
// may end in "\r\n". The same text with items separated by commas is the
// form an address carries.

// The most rectangles a list may hold, counts included: a list stays about
// the size of a hundred generations.
inline constexpr std::size_t kMaxListRects = 100000;
// The largest width or height: a larger one could not be placed in any
// square whose positions fit a signed 32-bit x and y. Sides start at 1, as
// a rectangle of width or height 0 would never be placed.
inline constexpr std::uint32_t kMaxListSide = kLargestSide;

// Why a list was refused: the 1-based number of the line (or item) at
// fault, and what is wrong with it.
struct RectListProblem {
    std::size_t line = 0;
    std::string problem;
};

// Parses `text`, whose items are separated by `separator` ('\n' for a file,
// ',' for an address), and replaces `list` with its rectangles in the order
// written, each at x 0, y 0, ready for PackRects. Returns true; or false
// with `problem` set and `list` emptied when an item is malformed, a side is
// outside 1 to kMaxListSide, a count is 0, or the list would hold more than
// kMaxListRects rectangles. May throw std::bad_alloc.
bool ParseRectList(std::string_view text, PackRectList& list, RectListProblem& problem,
                   char separator = '\n');
