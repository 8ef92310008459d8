#pragma once

#include <iosfwd>

#include "LayoutExit.h"

namespace morvane {

// The morvane-layout command line (its options, usage and help are the rows
// of LayoutOptions.h): prints, paints or animates the generations that the
// program shows, or the packing of a list of one's own. Returns the process
// exit code: 0; 1 when the output cannot be written or memory runs out
// (stopped at the first failure, a line on `err` saying what and why, no
// image file left behind); 2 for bad input (one line naming the problem, for
// a bad line of a list "FILE:LINE: problem" for each of its first 20, and
// for the command line the usage lines on `err`; nothing on `out`); 3 for
// --gif in a build without GIF support.
int RunLayoutTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                  const LayoutTerminal& terminal = {});

}  // namespace morvane
