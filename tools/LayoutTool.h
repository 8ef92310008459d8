#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>

namespace morvane {

// Exit codes of the layout tool.
inline constexpr int kLayoutOk = 0;
inline constexpr int kLayoutOutputFailed = 1;  // a message on `err` says what and why,
                                               // also when memory runs out
inline constexpr int kLayoutBadInput = 2;
inline constexpr int kLayoutNoGif = 3;  // --gif in a build without giflib

// Where the tool's streams go, as far as the progress line cares: it is
// drawn only on a terminal, and for text and CSV only when the output does
// not go to the same screen. The clock is there for tests. `in` is what
// --input - reads: standard input, or none.
struct LayoutTerminal {
    bool errIsTerminal = false;
    bool outIsTerminal = false;
    std::istream* in = nullptr;
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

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
