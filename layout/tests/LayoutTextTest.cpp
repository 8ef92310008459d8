// The text and CSV of lists' packings, printed as the tool prints them:
// steps, leaves, names, misfits and columns that widen.
#include "LayoutText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "RectListText.h"

using namespace morvane;

namespace {

ListJob Square(std::uint32_t side) {
    ListJob job;
    job.shape = SheetShape{side, side, 0};
    return job;
}

ListJob Sheet(std::uint32_t width, std::uint32_t height) {
    ListJob job;
    job.shape = SheetShape{width, height, 0};
    job.square = false;
    return job;
}

struct Printed {
    std::string text;
    std::string csv;  // with its header
};

// `text` read as a list from standard input, packed as `job` says and
// printed both ways; `steps` as when a step was asked for.
Printed PrintList(const std::string& text, const ListJob& job, bool steps = false) {
    RectList list;
    RectListProblems problems;
    EXPECT_TRUE(ParseRectList(text, list, problems));
    const ListLayout layout = MakeListLayout(list, "standard input", job);
    std::ostringstream shown, csv;
    PrintListText(shown, layout, steps);
    csv << kListCsvHeader;
    PrintListCsv(csv, layout);
    return {shown.str(), csv.str()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(LayoutTextTest, TextShowsStepsUntriedRowsAndTheLeaves) {
    // Into 10 x 10: 6 x 6 first (a tie cuts across), then 4 x 4 beside it;
    // 3 x 3 is not tried yet.
    ListJob job = Square(10);
    job.step = 2;
    job.leaves = true;
    const Printed printed = PrintList("3x3\n4x4\n6x6\n", job, true);
    const std::vector<std::string> expected = {
        "list standard input, side 10, 2 of 3 tried: 2 placed, 0 unplaced, 1 untried, area 52 "
        "of 100 (52.00% filled), colour offset 0",
        "index width height    x    y colour sheet  line name",
        "    0     6      6    0    0      0     1     3",
        "    1     4      4    6    0      1     1     2",
        "    2     3      3    -    -      2     -     1",
        "free leaves: 2",
        "width height    x    y",
        "    4      2    6    4",
        "   10      4    0    6",
    };
    EXPECT_EQ(Lines(printed.text), expected);
}

TEST(LayoutTextTest, NamesLinesAndMisfitsInTextAndCsv) {
    const std::string list =
        "# sprites\n"
        "8x8 hero.png\n"
        "12x12 too big   # no square of 10 takes it\n"
        "3x3 x2 coin, gold\n"
        "2 X 2 \"quoted\"\n"
        "10\xC3\x97" "9 wall\n";
    const Printed printed = PrintList(list, Square(10));
    const std::vector<std::string> expected = {
        "list standard input, side 10: 1 placed, 5 unplaced, area 90 of 100 (90.00% filled), "
        "colour offset 0",
        "index width height    x    y colour sheet  line name",
        "    0    12     12   -1   -1      0     -     3 too big",
        "    1    10      9    0    0      1     1     6 wall",
        "    2     8      8   -1   -1      2     -     2 hero.png",
        "    3     3      3   -1   -1      3     -     4 coin, gold",
        "    4     3      3   -1   -1      4     -     4 coin, gold",
        "    5     2      2   -1   -1      5     -     5 \"quoted\"",
        "misfits: 5",
        " line  width height name",
        "    3     12     12 too big",
        "    2      8      8 hero.png",
        "    4      3      3 coin, gold",
        "    4      3      3 coin, gold",
        "    5      2      2 \"quoted\"",
    };
    EXPECT_EQ(Lines(printed.csv)[0], "generation,index,width,height,x,y,colour,sheet,line,name");
    EXPECT_EQ(Lines(printed.csv)[4], "1,3,3,3,-1,-1,3,0,4,\"coin, gold\"");
    EXPECT_EQ(Lines(printed.csv)[6], "1,5,2,2,-1,-1,5,0,5,\"\"\"quoted\"\"\"");
    // A carriage return would end the row for a reader that takes CR LF.
    EXPECT_EQ(Lines(PrintList("5x5 a\rb\n", Square(10)).csv).at(1), "1,0,5,5,0,0,0,1,1,\"a\rb\"");
    EXPECT_EQ(Lines(printed.text), expected);
}

// Rows are for a terminal: a name's control characters and bytes that are
// not UTF-8 are escaped as messages escape them, and a value wider than its
// column widens it by a space, never running into the column before.
TEST(LayoutTextTest, TextRowsEscapeNamesAndKeepWideValuesApart) {
    struct Case {
        const char* name;
        ListJob job;
        std::string list;
        std::vector<std::string> rows;  // expected lines from the third on
    };
    const Case cases[] = {
        {"a name that sets the title and one that is no UTF-8",
         Square(10),
         "2x2 a\x1B]0;pwned\x07 b\n20x20 \xFF\x9B" "c\n",
         {"    0    20     20   -1   -1      0     -     2 \\xFF\\x9Bc",
          "    1     2      2    0    0      1     1     1 a\\x1B]0;pwned\\x07 b", "misfits: 1",
          " line  width height name", "    2     20     20 \\xFF\\x9Bc"}},
        {"the widest width",
         Sheet(2147483647, 1),
         "2147483647x1\n",
         {"    0 2147483647      1    0    0      0     1     1"}},
        {"the widest height and a misfit's",
         Sheet(1, 2147483647),
         "1x2147483647\n2x2147483647\n",
         {"    0     2 2147483647   -1   -1      0     -     2",
          "    1     1 2147483647    0    0      1     1     1", "misfits: 1",
          " line  width height name", "    2      2 2147483647"}},
        {"the widest position",
         Sheet(2147483647, 1),
         "2147483646x1\n1x1\n",
         {"    0 2147483646      1    0    0      0     1     1",
          "    1     1      1 2147483646    0      1     1     2"}},
        {"values that just fit stay as they were",
         Sheet(99999, 9999),
         "99999x9999\n",
         {"    0 99999   9999    0    0      0     1     1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = Lines(PrintList(c.list, c.job).text);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.rows);
    }
    // A line number past the column's five digits, and the leaves' columns.
    ListJob wide = Sheet(2147483647, 2147483647);
    wide.leaves = true;
    const Printed far = PrintList(std::string(99999, '\n') + "1x1\n", wide);
    const std::vector<std::string> expected = {
        "    0     1      1    0    0      0     1 100000",
        "free leaves: 2",
        "width height    x    y",
        "2147483646      1    1    0",
        "2147483647 2147483646    0    1",
    };
    const std::vector<std::string> lines = Lines(far.text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected);
}

}  // namespace
