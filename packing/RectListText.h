#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PackRect.h"
#include "Packing.h"

namespace morvane {

// A list of rectangles as people write it: one item per line,
//
//     WxH [NAME]   or   WxHxN [NAME]   (N copies of W x H)
//
// in decimal, with `x`, `X` or `×` between the numbers and spaces or tabs
// allowed around each of them. `#` starts a comment that runs to the end of
// the line; blank lines and lines holding only a comment are skipped. Lines
// may end in "\r\n", and a UTF-8 byte order mark before the first line is
// skipped.
//
// A name is the rest of the line after the size, up to a `#` or the line's
// end, without the blanks around it; blanks inside it stay as written. It
// must be parted from the size by at least one blank, so `64x64 a.png` is
// named "a.png" while `64x64a.png` is refused. A size followed by blanks,
// `x` (or `X`, `×`) and a number is a count, as it always was:
// `120x40 x 3` is 3 rectangles without a name, `120x40x3 tree` 3 named
// "tree". A name cannot hold `#` (it starts the comment), nor, in the
// address form, a comma; it is bytes as written, UTF-8 or not, and may be
// empty. Copies share their line's name; two lines may carry the same name,
// as names here only label sizes.
//
// The same text with items separated by commas is the form an address
// carries; there the "line" of an item is its position, from 1.

// The most rectangles a list may hold, counts included: a list stays about
// the size of a hundred generations.
inline constexpr std::size_t kMaxListRects = 100000;
// The largest width or height: a larger one could not be placed in any
// square whose positions fit a signed 32-bit x and y. Sides start at 1, as
// a rectangle of width or height 0 would never be placed.
inline constexpr std::uint32_t kMaxListSide = kLargestSide;
// How many bad lines a refusal keeps with their problems: every one is
// counted, the first ones are kept, so that a file of nothing but bad lines
// costs no more memory than a screenful of messages.
inline constexpr std::size_t kKeptListProblems = 100;

// A line that made rectangles: its 1-based number and the name it gave
// them.
struct RectListEntry {
    std::size_t line = 0;
    std::string name;
};

// A list as read: the rectangles in the order written, each at x 0, y 0,
// ready for PackRects, and for each where it came from.
struct RectList {
    PackRectList rects;
    // Per rectangle, its line in `entries`.
    std::vector<std::uint32_t> entryOf;
    std::vector<RectListEntry> entries;

    std::size_t Line(std::size_t rect) const { return entries[entryOf[rect]].line; }
    const std::string& Name(std::size_t rect) const { return entries[entryOf[rect]].name; }
};

// Why a line (or item) was refused: its 1-based number, and what is wrong
// with it.
struct RectListProblem {
    std::size_t line = 0;
    std::string problem;
};

// Every bad line of a list: how many there are, and the first
// kKeptListProblems of them in the order of the text.
struct RectListProblems {
    std::size_t badLines = 0;
    std::vector<RectListProblem> first;
};

// Parses `text`, whose items are separated by `separator` ('\n' for a file,
// ',' for an address), into `list`. Returns true with `problems` empty; or
// false, with `list` emptied and `problems` holding every bad line: an item
// that is not of the form above, a side outside 1 to kMaxListSide, a count
// of 0, and the line at which the list would come to hold more than
// kMaxListRects rectangles (the lines after it are still checked for the
// other faults). May throw std::bad_alloc.
bool ParseRectList(std::string_view text, RectList& list, RectListProblems& problems,
                   char separator = '\n');

// `list` as text that ParseRectList reads back into the same rectangles and
// names, its items separated by `separator`: a run of equal sizes with one
// name written once with its count, and a count also where a name would
// read as one (`5x5x1 x3d`). Lines are not kept: the text's own count from
// 1. Returns false, with `text` as it was, when a name would not read back
// as itself: one that holds the separator, a newline or the comment's `#`,
// or starts or ends with a blank (names that no list gave, such as
// images'). May throw std::bad_alloc.
bool WriteRectList(const RectList& list, std::string& text, char separator = '\n');

}  // namespace morvane
