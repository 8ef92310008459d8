#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "PackRect.h"
#include "Packing.h"
#include "SheetPacking.h"

namespace morvane {

// Automatic sheet sizes: the W x H sheet of the smallest area that places a
// whole list, with the geometry of a SheetShape (padding, edge, extrusion,
// rotation), within limits.

// What an automatic size may be.
struct SizeLimits {
    // The largest sheet allowed.
    std::uint32_t maxWidth = kLargestSide;
    std::uint32_t maxHeight = kLargestSide;
    // Both sides powers of two.
    bool powersOfTwo = false;
};

// Whether a W x H sheet is a better size than another: the smaller area,
// then the smaller longer side, then the smaller width.
bool BetterSize(std::uint32_t width, std::uint32_t height, std::uint32_t otherWidth,
                std::uint32_t otherHeight);

struct SizeFound {
    // 0 x 0 when no size within the limits places every rectangle (one is
    // empty, or too large).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The packings tried.
    std::uint64_t tries = 0;
};

// The widths' steps, and the heights a width tries one by one (see
// SmallestSheet).
inline constexpr std::uint32_t kWidthSteps = 64;
inline constexpr std::uint32_t kEveryHeight = 16;

// The best size (BetterSize) that places every rectangle of `list` on a
// sheet of `shape`'s geometry (its width and height are not used), among
// these candidates; an empty list takes a 1 x 1 sheet.
// - Powers of two: every power-of-two width within the limits from the
//   narrowest that can hold the list, each with every power-of-two height
//   from the lowest that can hold it up to the first that places all. Over
//   powers of two that is exact: no size skipped could be better.
// - Otherwise: the smallest square, found by SmallestSquare, where the shape
//   has no rotation and its edge is its padding; then the widths W from the
//   narrowest that can hold the list, every one below 2 * kWidthSteps and
//   then W + W / kWidthSteps each, up to the widest whose lowest possible
//   sheet could still be better; the same widths again, now bound by the
//   best found; and every width between the best one's neighbours in that
//   set. A width tries the lowest height that its area and its rectangles
//   allow; then, where at most kEveryHeight heights above it could be
//   better, each in turn; otherwise it halves between them and the highest
//   that could be better, as if packing were monotonic in the height. It is
//   not, so a better size can be missed: the tests measure how much against
//   trying every size (bench/README.md has the figures).
// Sizes that could not be better than the best found are not tried, nor
// any above the limits. `onTry`, when given, hears each size tried. Costs
// one sort and a packing per size tried (each stopping at its first
// misfit): at most 2 + log2(heights) a width and pass, or kEveryHeight.
// May throw std::bad_alloc.
SizeFound SmallestSheet(const PackRectList& list, const SheetShape& shape,
                        const SizeLimits& limits,
                        const std::function<void(std::uint32_t, std::uint32_t)>& onTry = {});

// The largest size that `limits` allow: the largest powers of two within
// them where they ask for powers of two.
std::uint32_t LargestWidth(const SizeLimits& limits);
std::uint32_t LargestHeight(const SizeLimits& limits);

// PackSheets on sheets of the largest size that `limits` allow, and then
// the last sheet, where it places every rectangle on it, packed again at
// its own SmallestSheet. `shape`'s width and height are not used; each
// sheet's shape says its size. `lastSize`, when given, gets that search's
// result (0 x 0 where the last sheet kept the largest size: it has
// misfits, or the search found no size). May throw std::bad_alloc.
std::vector<PackedSheet> PackSheetsSized(const PackRectList& list, const SheetShape& shape,
                                         const SizeLimits& limits, std::size_t maxSheets,
                                         const std::function<void(std::size_t)>& onSheet = {},
                                         SizeFound* lastSize = nullptr);

// The smallest square of `shape`'s geometry (its width and height are not
// used) that places every rectangle of `list`: SmallestSide on the
// rectangles grown by the extrusion, its side and bound then moved by the
// edge where that is not the padding (a square packs as its packed part
// alone, PackedPart). With rotation, that upright side U bounds the search
// (every rectangle fits upright there, so none is turned), and then every
// side from the bound up to U is tried with PacksWholeRotating: the first
// that places all is `side`, exact over those sides, as no smaller one
// could hold the list. `side` is 0 where SmallestSide finds none. Costs
// SmallestSide's, and with rotation one packing per side from the bound to
// the side found (each stopping at its first misfit). May throw
// std::bad_alloc.
SideSearch SmallestSquare(const PackRectList& list, const SheetShape& shape,
                          const std::function<void(std::uint32_t)>& onSide = {});

// The square side that a bound of `limits` allows: the shorter of its
// sides, within kLargestSide.
std::uint32_t LargestSquare(const SizeLimits& limits);

// PackSheets on squares of LargestSquare(limits), and then the last
// sheet, where it places every rectangle on it, packed again on its own
// SmallestSquare, which is no larger (it goes up from its bound, and stops
// at the first side that places them all). `powersOfTwo` is not used. `lastSquare`,
// when given, gets that search (side 0 where the last sheet kept the
// largest side); `onSide` hears the sides it tries. May throw
// std::bad_alloc.
std::vector<PackedSheet> PackSheetsSquare(const PackRectList& list, const SheetShape& shape,
                                          const SizeLimits& limits, std::size_t maxSheets,
                                          const std::function<void(std::size_t)>& onSheet = {},
                                          SideSearch* lastSquare = nullptr,
                                          const std::function<void(std::uint32_t)>& onSide = {});

}  // namespace morvane
