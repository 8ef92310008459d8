#pragma once

// What would place the rectangles that a job leaves out: the size each
// needs, and the changes of its options that place them all.
#include <cstdint>
#include <string>
#include <vector>

#include "LayoutJob.h"
#include "PackRect.h"
#include "RectListText.h"

namespace morvane {

// The smallest sheet that takes `rect` alone on a sheet of `job`'s
// geometry: its sides grown by the extrusion and the edge, both ways
// (the padding lies between rectangles only).
struct SheetNeed {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};
SheetNeed NeedAlone(const PackRect& rect, const LayoutJob& job);

// What NeedAlone adds, in words: "extrude 1 and edge 2" (the edge named
// "padding P at the edge" where it is the padding's), empty where nothing.
std::string NeedWords(const LayoutJob& job);

// The changes of `job`'s options, each as its words ("--side 94",
// "--sheets all", "--max-size 120x900 --sheets all"), under which the job
// as the tool runs it, its rules and limits included, places every
// rectangle of `list`: each is tried, and only those that place them all
// are given. Tried in turn: a sheet large enough for each rectangle alone,
// an automatic size, every sheet needed, rotation, a smaller extrusion or
// edge that lets each fit alone, and the first with every sheet needed.
// Costs a packing, or a search, per change tried. May throw std::bad_alloc.
std::vector<std::string> WaysToPlaceAll(const RectList& list, const LayoutJob& job);

// `ways` as a clause of a message: "--side 94, --side auto or --sheets
// all places them", or that no change of one option does.
std::string WaysClause(const std::vector<std::string>& ways);

}  // namespace morvane
