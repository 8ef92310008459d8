#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "PackRect.h"
#include "Packing.h"
#include "PackingFigures.h"

namespace morvane {

// Packing jobs beyond one square: a sheet of any shape, padding around
// every rectangle, the misfits of one sheet carried to the next, and the
// smallest square that takes a whole list. All of it is PackRects itself
// on sizes and sheets derived as stated below, so the layouts are the
// packer's own.

// A width x height sheet W x H. Each rectangle w x h occupies an area of
// (w + 2X) x (h + 2X), X the extrusion, in which it stands inset by X (the
// room that its edge pixels are repeated into). Occupied areas keep at
// least the padding P from each other and the edge E from the sheet's edge.
// It is packed as the areas grown by the padding, (w + 2X + P) x
// (h + 2X + P), in the sheet less the edges and plus one padding,
// (W - 2E + P) x (H - 2E + P) (none where that is not above 0, and ending at
// kLargestSide at most, so that every position is a signed 32-bit value),
// each position then moved by E + X across and down: two grown areas that
// touch leave P between the areas themselves, and the last ones end E short
// of the edge. With `rotate`, a rectangle that does not fit upright is tried
// turned (PackRectsRotating). The edge defaults to the padding, so that the
// last ones end P short of the edge as with padding alone; with no padding,
// edge or extrusion, and no rotation, it is PackRects(list, width, height)
// unchanged.
struct SheetShape {
    std::uint32_t width = kSquareSide;
    std::uint32_t height = kSquareSide;
    std::uint32_t padding = 0;
    // None given is the padding.
    std::optional<std::uint32_t> edge = std::nullopt;
    std::uint32_t extrude = 0;
    bool rotate = false;

    std::uint32_t Edge() const { return edge.value_or(padding); }
};

// The area that a rectangle takes in a sheet's packing: its sides grown by
// `growth`, each at most 2^32 - 1; an empty one stays empty, as it is never
// placed.
PackRect Grown(const PackRect& rect, std::uint32_t growth);
// What a sheet of `shape` grows each side of a rectangle by: P + 2X.
std::uint32_t SheetGrowth(const SheetShape& shape);
// The length that a side of the sheet gives the grown areas: W - 2E + P of
// a width W (W clamped to kLargestSide), 0 where that is not above 0, and
// at most kLargestSide - E.
std::uint32_t PackedPart(std::uint32_t side, const SheetShape& shape);

// One sheet of a packing: the rectangles tried on it, in the order in
// which the packer took them (the area order of their grown sizes).
struct PackedSheet {
    SheetShape shape;
    // Positions on the sheet, padding, edge and extrusion included, or
    // kUnplacedRect; the ones from `step` on were not tried and hold their
    // sizes as given. One placed turned has its sides swapped.
    PackRectList rects;
    // Their sizes as given, in the same order.
    PackRectList sizes;
    // Per rectangle of `rects`, whether it was placed turned; all clear
    // without rotation.
    TurnedFlags turned;
    // Per rectangle, its index in the list that was packed.
    std::vector<std::uint32_t> source;
    std::size_t step = 0;
    // Misfits that went on to the next sheet and are not among `rects`.
    std::size_t passedOn = 0;
    // The free leaves of the tree after `step` tries, in the sheet's
    // coordinates, when asked for.
    bool hasLeaves = false;
    std::vector<PackRect> leaves;

    // Placed, unplaced (those passed on included) and covered, of the
    // rectangles tried.
    PackingFigures Figures() const;
};

// Packs the rectangles `which` (indices into `list`, in any order) onto one
// sheet of `shape`, up to `step` tries (capped at their number), with the
// free leaves if `leaves` (moved by the edge, as the positions are). No
// padding, edge, extrusion or rotation and a square sheet give exactly
// PackRectsSteps(list, side, step). May throw std::bad_alloc.
PackedSheet PackOneSheet(const PackRectList& list, const std::vector<std::uint32_t>& which,
                         const SheetShape& shape, std::size_t step = SIZE_MAX,
                         bool leaves = false);

// The whole of `list` onto sheets of `shape`: every rectangle is tried on
// the first; the misfits of each sheet, in its order, are tried on the next,
// up to `maxSheets` sheets (0 for as many as place anything). Every sheet
// but the last keeps only the rectangles placed on it (its misfits counted
// in `passedOn`); the last keeps its misfits in their places: they are the
// rectangles that found no sheet. Each rectangle thus stands on exactly one
// sheet's list. `onSheet`, when given, hears each sheet's number as it is
// done. Memory: the list's size a few times over, whatever the number of
// sheets. Costs one sort, and per sheet one packing of the rectangles still
// to place, of which at most as many copies of each size as the sheet's
// area holds: sheets x sizes still to place, not sheets x rectangles. May
// throw std::bad_alloc.
std::vector<PackedSheet> PackSheets(const PackRectList& list, const SheetShape& shape,
                                    std::size_t maxSheets,
                                    const std::function<void(std::size_t)>& onSheet = {});

// The smallest square for a whole list.
struct SideSearch {
    // max(ceil(sqrt(total area)), longest side) of the grown rectangles,
    // plus the padding on both sides; at least 1. No smaller side can take
    // the list.
    std::uint64_t lowerBound = 1;
    // The smallest side, from the bound on, at which PackRects places every
    // rectangle; 0 when no side up to kLargestSide does.
    std::uint32_t side = 0;
};

// Goes from the lower bound up, in order, and stops at the first side that
// places the whole list: packing is not monotonic in the side (a side can
// place everything where a larger one leaves some out), so only a side that
// is known to pack as one tried may be skipped. A side that fails stops at
// its first misfit (PacksWhole), and its packing, replayed, names the next
// side at which one of its comparisons of a leaf with a rectangle turns:
// every side before that packs the same (a rectangle's equal fit on a
// growing edge leaves a rest there, which counts as a leaf of no length).
// Where a replay names only the next side, the next tries are not
// replayed, four times as many each time.
// `onSide`, when given, hears each side as it is tried. Costs one sort and
// up to one packing per side tried, and for some of them a replay of at
// most a sixteenth of a step per rectangle placed (and 256); memory of the
// list's size. May throw std::bad_alloc.
SideSearch SmallestSide(const PackRectList& list, std::uint32_t padding,
                        const std::function<void(std::uint32_t)>& onSide = {});

}  // namespace morvane
