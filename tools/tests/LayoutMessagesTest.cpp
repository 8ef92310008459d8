// What the tool says about bad values: shown so that they cannot act on the
// terminal, and with the range that really holds.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FolderPerTest.h"
#include "RunLayout.h"

using namespace morvane;

namespace {

class LayoutMessagesTest : public FolderPerTest {
protected:
    LayoutMessagesTest() : FolderPerTest("layout-messages-") {}
};

// Values from outside reach stderr with their control characters escaped,
// whichever message shows them.
TEST_F(LayoutMessagesTest, ControlCharactersOfAValueAreShownEscaped) {
    const std::string title = "\x1b]0;PWNED\a";
    const std::string list = PathOf("list.txt");
    std::ofstream(list, std::ios::binary) << "4x4\n" << title << "\n";
    const std::string missing = PathOf("no\x1b[2Jfolder/out.svg");
    const struct {
        const char* name;
        Result result;
        std::string expected;  // a part of stderr
    } cases[] = {
        {"bad line", RunLayout({"--input", list}), "\\x1B]0;PWNED\\x07"},
        {"bad line from stdin", RunLayout({"--input", "-"}, "4x4\n" + title + "\n"),
         "\\x1B]0;PWNED\\x07"},
        {"unknown option", RunLayout({"--" + title}), "unknown option '--\\x1B]0;PWNED\\x07'"},
        {"not a number", RunLayout({"--generations", title}), "not '\\x1B]0;PWNED\\x07'"},
        {"list that cannot be read", RunLayout({"--input", PathOf("\x1b[31m.txt")}),
         "\\x1B[31m.txt': "},
        {"file that cannot be written", RunLayout({"--svg", missing}),
         "cannot write '" + PathOf("no\\x1B[2Jfolder/out.svg") + "': "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.result.exitCode, 0);
        EXPECT_NE(c.result.err.find(c.expected), std::string::npos) << c.result.err;
        EXPECT_EQ(c.result.err.find('\x1b'), std::string::npos) << c.result.err;
        EXPECT_EQ(c.result.err.find('\a'), std::string::npos) << c.result.err;
    }
}

// However large the number, a step out of range is told the list's own
// range, as a small one is.
TEST_F(LayoutMessagesTest, StepOutOfRangeIsToldTheListsRange) {
    for (const char* step : {"2", "100001", "4294967296", "99999999999999"}) {
        SCOPED_TRACE(step);
        ExpectRefusedWithUsage(RunLayout({"--input", "-", "--step", step}, "7x7\n"),
                               std::string("--step must be between 0 and 1 (the list's length), "
                                           "not ") +
                                   step);
    }
    ExpectRefusedWithUsage(RunLayout({"--step", "99999999999999"}),
                           "--step must be between 0 and 865");
    const Result whole = RunLayout({"--input", "-", "--step", "1"}, "7x7\n");
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
}

}  // namespace
