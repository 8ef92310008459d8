#pragma once

#include <cstdio>
#include <cwchar>

namespace morvane {

// What the console helpers' entry points share: reading a number from the
// command line and making sure their report reached stdout.

// True, with the number in `out`, when `text` is a whole decimal number from
// `low` to `high` and nothing else; `out` is left alone otherwise.
inline bool ParseWhole(const wchar_t* text, long low, long high, long& out) {
    wchar_t* end = nullptr;
    const long parsed = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || parsed < low || parsed > high) {
        return false;
    }
    out = parsed;
    return true;
}

// False when some of what was printed to stdout has not been written: a
// helper whose report is lost has not done its work.
inline bool StdoutWritten() {
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace morvane
