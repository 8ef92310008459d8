#pragma once

// The layout tool run in the test's own process, as its command line would
// run it, and what its tests read of the outcome.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutTool.h"

namespace morvane {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

// `args` are what follows the program's name; `standardInput`, when given,
// is what --input - reads.
inline Result RunLayout(std::vector<std::string> args,
                        const std::optional<std::string>& standardInput = std::nullopt,
                        LayoutTerminal terminal = {}) {
    args.insert(args.begin(), "morvane-layout");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::istringstream in(standardInput.value_or(""));
    if (standardInput) {
        terminal.in = &in;
    }
    std::ostringstream out, err;
    const int exitCode =
        RunLayoutTool(static_cast<int>(argv.size()), argv.data(), out, err, terminal);
    return {exitCode, out.str(), err.str()};
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A command line refused as bad input: exit code 2, nothing on stdout, and
// on stderr a first line naming `problem`, then the usage.
inline void ExpectRefusedWithUsage(const Result& result, std::string_view problem) {
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_GE(lines.size(), 2u) << result.err;
    EXPECT_NE(lines[0].find(problem), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("usage: morvane-layout", 0), 0u) << lines[1];
}

}  // namespace morvane
