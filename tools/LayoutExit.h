#pragma once

// What every part of the layout tool shares with the flow: its exit codes
// and what it knows of the terminal, apart from the flow's own header.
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

}  // namespace morvane
