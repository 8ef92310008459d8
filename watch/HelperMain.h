#pragma once

#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace morvane {

// What the console helpers' entry points share: their one option loop,
// reading a number from the command line and making sure their report
// reached stdout.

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

// One option of a helper, a row of its table: its name, its value as the
// usage names it, and what takes a value, which returns the message that
// refuses the value, or an empty one when it is taken.
struct HelperOption {
    const char* name;
    const char* value;
    std::function<std::string(const wchar_t* value)> take;
};

// An option whose value is a whole number from `low` to `high`, put in `out`;
// any other value is refused with `refused`.
inline HelperOption WholeOption(const char* name, const char* value, long low, long high, long& out,
                                const std::string& refused) {
    return {name, value, [low, high, &out, refused](const wchar_t* text) {
                return ParseWhole(text, low, high, out) ? std::string() : refused;
            }};
}

// The helpers' option loop: every argument after argv[0] is an option of
// `options` followed by its value, which the option takes, in order. Returns
// the message of the first argument refused: an option with no value after
// it (whatever its name), a name not among `options` (the message names
// them all), or a value that its option refuses. Empty when all are taken.
inline std::string ReadHelperOptions(int argc, wchar_t** argv,
                                     const std::vector<HelperOption>& options) {
    // The names are ASCII, so one wide character stands for each byte.
    const auto named = [](const HelperOption& option, const wchar_t* name) {
        const std::string expected = option.name;
        return std::wstring(expected.begin(), expected.end()) == name;
    };
    for (int i = 1; i < argc; ++i) {
        const wchar_t* const name = argv[i];
        if (i + 1 >= argc) {
            return "every option needs a value";
        }
        const wchar_t* const value = argv[++i];
        const HelperOption* option = nullptr;
        for (const HelperOption& candidate : options) {
            if (named(candidate, name)) {
                option = &candidate;
                break;
            }
        }
        if (option == nullptr) {
            std::string known;
            for (const HelperOption& candidate : options) {
                known += (known.empty() ? "" : ", ") + std::string(candidate.name) + " " +
                         candidate.value;
            }
            return "unknown option (use " + known + ")";
        }
        const std::string refused = option->take(value);
        if (!refused.empty()) {
            return refused;
        }
    }
    return "";
}

// False when some of what was printed to stdout has not been written: a
// helper whose report is lost has not done its work.
inline bool StdoutWritten() {
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace morvane
