#pragma once

#include <iosfwd>

// The morvane-layout command line: prints the generations that the program
// shows, in its own order of draws, as text or CSV, or paints one of them
// as a PNG. Returns the process exit code: 0, 1 when the PNG cannot be
// written, 2 for bad input (one line naming the problem and the usage line
// on `err`, nothing on `out`).
int RunLayoutTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
