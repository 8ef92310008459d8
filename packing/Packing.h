#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PackRect.h"

namespace morvane {

inline constexpr int kRectsPerGeneration = 865;
// libc++ 13 (emscripten's) has no std::bit_cast; the builtin beneath it is in
// every compiler used here.
#if defined(__cpp_lib_bit_cast)
#define MORVANE_FLOAT_FROM_BITS(bits) std::bit_cast<float>(bits)
#else
#define MORVANE_FLOAT_FROM_BITS(bits) __builtin_bit_cast(float, bits)
#endif
// 512 / 15 / 32767 and 512 / 32767 rounded to single precision, bit for bit:
// a random value maps onto 0 to 34.13 and onto 0 to 511.9999995.
inline constexpr float kSizeScale = MORVANE_FLOAT_FROM_BITS(0x3A88899Au);
inline constexpr float kPositionScale = MORVANE_FLOAT_FROM_BITS(0x3C800100u);
#undef MORVANE_FLOAT_FROM_BITS
inline constexpr std::uint32_t kSquareSide = 512;
inline constexpr std::uint32_t kSmallestSide = 4;
// The largest side whose positions all fit a signed 32-bit x and y.
inline constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;

// Sorts `list` by area, largest first, and packs it into a side x side square
// in that order: each rectangle that fits gets its x and y, every other one
// becomes kUnplacedRect in place. Equal areas keep the order in which they
// stand in the list. A side above kLargestSide packs into kLargestSide; a
// rectangle of width or height 0 is always unplaced. One sort, and about
// log(free regions) steps per rectangle (FreeLeafIndex.h says when that is
// bound); the tree lives only during the call. If a node
// allocation throws, the tree is freed, and the list keeps its sorted order
// and the positions already set.
void PackRects(PackRectList& list, std::uint32_t side);

// The same into a width x height sheet, of which the square is the case
// width == height: the layout of one equals the other's for that side. A
// width or height above kLargestSide packs into kLargestSide.
void PackRects(PackRectList& list, std::uint32_t width, std::uint32_t height);

// The state of PackRects after the first `steps` rectangles of the sorted
// order were tried: sorts the whole list as PackRects does, then places each
// of those first `steps` or marks it unplaced, exactly as PackRects would
// (so the first `steps` entries equal PackRects' own). The others are not
// tried: they stand in sorted order with their sizes and positions as they
// came in. A `steps` beyond the list's length tries them all, which is
// PackRects itself, allocation for allocation. When `freeLeaves` is given it
// is replaced by the free leaves of the tree at that moment (width, height,
// x, y), in the order in which the depth-first walk meets them, first child
// before second; that walk's stack and the leaves are the only allocations
// beyond PackRects' own.
void PackRectsSteps(PackRectList& list, std::uint32_t side, std::size_t steps,
                    std::vector<PackRect>* freeLeaves = nullptr);
void PackRectsSteps(PackRectList& list, std::uint32_t width, std::uint32_t height,
                    std::size_t steps, std::vector<PackRect>* freeLeaves = nullptr);

// Per rectangle of a packed list, in the list's order, whether it was placed
// turned by 90 degrees.
using TurnedFlags = std::vector<bool>;

// The packings above with rotation: in the same area order, a rectangle
// that no free leaf takes upright is tried again turned by 90 degrees, its
// width and height swapped, before it is marked unplaced; a square is never
// turned. One placed turned stands in the list as placed, its sides
// swapped, and its flag in `turned` (resized to the list's length) is set;
// every other flag is clear. The free-leaf index is told of both ways of
// every rectangle, from a copy of the list's sizes. Costs one more search
// for each rectangle that does not fit upright.
void PackRectsRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                       TurnedFlags& turned);
void PackRectsStepsRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                            std::size_t steps, TurnedFlags& turned,
                            std::vector<PackRect>* freeLeaves = nullptr);

// Whether PackRects(list, width, height) places every rectangle, found with
// the same tree but stopping at the first rectangle that finds no place:
// true with `list` as PackRects leaves it; false with the rectangles up to
// that misfit as PackRects leaves them (the misfit marked unplaced) and the
// others untried, in sorted order. Costs the sort and the inserts up to the
// first misfit.
bool PacksWhole(PackRectList& list, std::uint32_t width, std::uint32_t height);
// The same for PackRectsRotating.
bool PacksWholeRotating(PackRectList& list, std::uint32_t width, std::uint32_t height,
                        TurnedFlags& turned);

// What FillRandomRects draws from the RandomSource, whatever the packing does
// with the rectangles.
inline constexpr int kDrawsPerRectSet = 4 * kRectsPerGeneration;

// Replaces the contents of `list` with kRectsPerGeneration random rectangles
// (sides 4 to 34, random positions 0 to 511) without packing them. Draws
// exactly 4 values per rectangle (height, width, x, y): kDrawsPerRectSet.
void FillRandomRects(PackRectList& list);

// One generation: FillRandomRects, then PackRects into the 512 x 512 square.
void GenerateRects(PackRectList& list);

// What the scale constants come to over the random values 0 to 32767: the
// exact product (a 15-bit integer times a 24-bit significand fits a double)
// truncated toward zero equals the value divided by these, rounded down.
inline constexpr int kSizeQuotient = 960;
inline constexpr int kPositionQuotient = 64;

// Maps a random value 0 to 32767 as a scale constant does, by its quotient
// (kSizeQuotient or kPositionQuotient): the same integers as the product,
// without the floating point that the 32-bit build's x87 code truncates by
// changing its rounding mode on every call.
int Scale(int random, int quotient);
// A scale constant itself is not a quotient.
int Scale(int random, float scale) = delete;

}  // namespace morvane
