#pragma once

#include <iosfwd>
#include <string_view>

#include "LayoutView.h"

namespace morvane {

// The text and CSV of a packing, as the layout tool prints them: streams
// only, no file system, so that the page can compile them. A stream that
// fails is left failed; the caller checks it.

// The header line of a generation's CSV, and of a list's, whose rows also
// say where each rectangle came from and where it went.
inline constexpr std::string_view kCsvHeader = "generation,index,width,height,x,y,colour\n";
inline constexpr std::string_view kListCsvHeader =
    "generation,index,width,height,x,y,colour,sheet,line,name\n";
// With rotation, whether each was placed turned (1) or not (0) as well.
inline constexpr std::string_view kListCsvTurnedHeader =
    "generation,index,width,height,x,y,colour,sheet,line,name,turned\n";

// A generation's rows, without the header: an untried rectangle has its
// size and no position yet; a list's view is shown as generation 1.
void PrintCsv(std::ostream& out, const LayoutView& view);

// "generation N", its figures (with `steps`, how many were tried), a row
// per rectangle and, when the view has them, its free leaves.
void PrintText(std::ostream& out, const LayoutView& view, bool steps);

// A list's rows, sheet by sheet, without the header: each rectangle once,
// with the size that was asked for also when it found no place (x and y -1,
// sheet 0), its line and its name, quoted as CSV needs; with rotation, its
// turned flag too.
void PrintListCsv(std::ostream& out, const ListLayout& layout);

// Per sheet its header, figures and rows (names escaped as messages show
// them, so that none can act on a terminal); then, when some found no
// place, the misfits with their lines, names and sizes.
void PrintListText(std::ostream& out, const ListLayout& layout, bool steps);

}  // namespace morvane
