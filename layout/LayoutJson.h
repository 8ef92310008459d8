#pragma once

#include <string>

#include "LayoutView.h"

namespace morvane {

// The JSON of a packing, made by nlohmann/json: valid whatever the names
// hold, with every byte that is not part of valid UTF-8 shown as U+FFFD.
// One object, one member a line, and the elements of its arrays one a line.

// A generation: "generation" and "seed", "side", "colourOffset",
// "rectangles" (the list's length), "step", the counts "placed", "unplaced"
// and "untried", "covered" (pixels), then "rects": per rectangle in packed
// order its "index", "width" and "height" as given, its "colour" (palette
// entry) and "status": "placed" with its "x" and "y", "unplaced", or
// "untried"; with the leaves, "leaves": each free leaf's "width", "height",
// "x" and "y". The view must hold its sizes.
std::string LayoutJson(const LayoutView& view);

// A list: "list" (its name), "side" for a square (the side found with
// --side auto, then also "lowerBound"), "width" and "height" of its sheets,
// "padding", "colourOffset", "rectangles", "step", "placed", "unplaced"
// (those that found no sheet), "untried", "covered"; "sheets": per sheet its
// "sheet" (from 1), "placed", "unplaced" (its misfits, passed on to the next
// sheet or found no sheet) and "covered"; "rects": sheet by sheet in packed
// order, each rectangle once, with its "index" in its sheet's order, its
// "line" and "name" in the list, "width", "height", "colour" and "status":
// "placed" with its "sheet", "x" and "y", "unplaced", or "untried"; and
// "leaves" as above. With --side auto that found no side, no sheets and no
// rects.
std::string LayoutJson(const ListLayout& layout);

}  // namespace morvane
