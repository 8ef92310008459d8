#pragma once

#include <string>

#include "LayoutView.h"

// The view as one JSON object: where it comes from ("generation" and "seed",
// or "list", the file's name), "side", "colourOffset", "rectangles" (the
// list's length), "step", the counts "placed", "unplaced" and "untried",
// "covered" (pixels), then "rects": per rectangle in packed order its
// "index", "width" and "height" as given, its "colour" (palette entry) and
// "status": "placed" with its "x" and "y", "unplaced", or "untried"; with
// the leaves, "leaves": each free leaf's "width", "height", "x" and "y".
// One rectangle or leaf a line. The view must hold its sizes.
std::string LayoutJson(const LayoutView& view);
