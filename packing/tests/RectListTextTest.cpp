#include "RectListText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PackingOracle.h"

using namespace morvane;

namespace {

// One rectangle as read: its size, line and name.
struct Read {
    std::uint32_t width, height;
    std::size_t line;
    std::string name;

    // Compares all four members, so a right size with a wrong line or name still fails.
    friend bool operator==(const Read&, const Read&) = default;
    // Lets a failed comparison of two lists print readable entries instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Read& read) {
        return out << read.width << 'x' << read.height << " line " << read.line << " '"
                   << read.name << "'";
    }
};

// Line and name are asked for by rectangle index, not by entry, so a line with a count must answer
// the same for each of its copies. EXPECT is used because the ASSERT macros return without a value
// and cannot stand in a function that returns one.
std::vector<Read> ReadBack(const RectList& list) {
    std::vector<Read> read;
    EXPECT_EQ(list.entryOf.size(), list.rects.size());
    for (std::size_t i = 0; i < list.rects.size(); ++i) {
        // The text gives sizes only, so the positions must come out as zero.
        EXPECT_EQ(list.rects[i].x, 0);
        EXPECT_EQ(list.rects[i].y, 0);
        read.push_back({list.rects[i].width, list.rects[i].height, list.Line(i), list.Name(i)});
    }
    return read;
}

TEST(RectListTextTest, ReadsItemsCountsNamesCommentsAndBlankLines) {
    // Expected lines count from 1 and include blank and comment lines. With ',' as the separator
    // the number counts items instead: in the last case \"5 x 6 c d\" is item 3, and the blank
    // item after the final comma adds nothing.
    const struct {
        std::string text;
        char separator;
        std::vector<Read> expected;
    } cases[] = {
        {"", '\n', {}},
        {"\n\n  \t\n# nothing but comments\n", '\n', {}},
        {"10x20", '\n', {{10, 20, 1, ""}}},
        {"10x20\n3x4x2\n", '\n', {{10, 20, 1, ""}, {3, 4, 2, ""}, {3, 4, 2, ""}}},
        // What lists meant before names: a count after blanks stays a count.
        {"  7 x 8 x 3  # three of them\n", '\n', {{7, 8, 1, ""}, {7, 8, 1, ""}, {7, 8, 1, ""}}},
        {"120x40 x 3", '\n', {{120, 40, 1, ""}, {120, 40, 1, ""}, {120, 40, 1, ""}}},
        {"1x2\r\n\t3\tx\t4\t\r\n", '\n', {{1, 2, 1, ""}, {3, 4, 2, ""}}},
        {"005x007x01", '\n', {{5, 7, 1, ""}}},
        {"2147483647x1", '\n', {{2147483647, 1, 1, ""}}},
        // Names: the rest of the line, blanks around it dropped, inside kept.
        {"64x64 sprite_a.png", '\n', {{64, 64, 1, "sprite_a.png"}}},
        {"64x64\t  my  sprite.png \t# the hero\r\n", '\n', {{64, 64, 1, "my  sprite.png"}}},
        {"2x3x2 tree", '\n', {{2, 3, 1, "tree"}, {2, 3, 1, "tree"}}},
        {"2 x 3 x 2   two trees", '\n', {{2, 3, 1, "two trees"}, {2, 3, 1, "two trees"}}},
        {"5x5 x3 tiles", '\n', {{5, 5, 1, "tiles"}, {5, 5, 1, "tiles"}, {5, 5, 1, "tiles"}}},
        // Not a number standing alone after the sign: a name.
        {"5x5 xylophone", '\n', {{5, 5, 1, "xylophone"}}},
        {"5x5 x3d", '\n', {{5, 5, 1, "x3d"}}},
        {"5x5 3d.png", '\n', {{5, 5, 1, "3d.png"}}},
        {"5x5 12", '\n', {{5, 5, 1, "12"}}},
        {"5x5 caf\xC3\xA9 \xFF", '\n', {{5, 5, 1, "caf\xC3\xA9 \xFF"}}},
        // The same name twice is two rectangles, each with its own line.
        {"1x1 a\n\n2x2 a", '\n', {{1, 1, 1, "a"}, {2, 2, 3, "a"}}},
        {"1x1 #", '\n', {{1, 1, 1, ""}}},
        // The other signs, and a byte order mark before the first line.
        {"4X5\n6\xC3\x97" "7\n8 \xC3\x97 9 X 2 big", '\n',
         {{4, 5, 1, ""}, {6, 7, 2, ""}, {8, 9, 3, "big"}, {8, 9, 3, "big"}}},
        {"\xEF\xBB\xBF" "3x3 first", '\n', {{3, 3, 1, "first"}}},
        {"1x2,3x4x2 b, 5 x 6 c d ,", ',',
         {{1, 2, 1, ""}, {3, 4, 2, "b"}, {3, 4, 2, "b"}, {5, 6, 3, "c d"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RectList list;
        // A leftover rectangle and a false count of 7, both of which the parse must clear.
        list.rects = {{9, 9, 9, 9}};
        RectListProblems problems;
        problems.badLines = 7;
        // The streamed message is evaluated only when the assertion fails, so front() is not
        // called on the empty list of a good parse.
        ASSERT_TRUE(ParseRectList(c.text, list, problems, c.separator))
            << problems.first.front().problem;
        EXPECT_EQ(problems.badLines, 0u);
        EXPECT_TRUE(problems.first.empty());
        EXPECT_EQ(ReadBack(list), c.expected);
    }
}

TEST(RectListTextTest, NamesTheLineAndTheProblem) {
    const std::string longLine(3000, '7');
    std::string accents = "x";
    for (int i = 0; i < 30; ++i) {
        accents += "\xC3\xA9";
    }
    const std::string expected =
        "expected WxH or WxHxN (whole numbers) and an optional name after a blank, not ";
    const struct {
        std::string text;
        char separator;
        std::size_t line;
        std::string problem;
    } cases[] = {
        {"10", '\n', 1, expected + "'10'"},
        {"1x1\n\n# note\n10x", '\n', 4, expected + "'10x'"},
        {"1x1\nx5\n", '\n', 2, expected + "'x5'"},
        {"1x2x3x4", '\n', 1, expected + "'1x2x3x4'"},
        {"64x64sprite.png", '\n', 1, expected + "'64x64sprite.png'"},
        {"64x64x2sprite.png", '\n', 1, expected + "'64x64x2sprite.png'"},
        {"-1x2", '\n', 1, expected + "'-1x2'"},
        {"1 2", '\n', 1, expected + "'1 2'"},
        {"1.5x2", '\n', 1, expected + "'1.5x2'"},
        {"sprite.png", '\n', 1, expected + "'sprite.png'"},
        // What makes a line that looks right wrong is shown.
        {"1x1\n\xEF\xBB\xBF" "64x64", '\n', 2, expected + "'\\xEF\\xBB\\xBF64x64'"},
        {"6\x01x6", '\n', 1, expected + "'6\\x01x6'"},
        // C1 controls and bytes that are not UTF-8, as the tool shows them.
        {"6\xFFx6", '\n', 1, expected + "'6\\xFFx6'"},
        {"6\xC2\x9Bx6", '\n', 1, expected + "'6\\xC2\\x9Bx6'"},
        {"caf\xC3\xA9", '\n', 1, expected + "'caf\xC3\xA9'"},
        // Cut before a character, not inside it.
        {accents, '\n', 1, expected + "'" + accents.substr(0, 39) + "...'"},
        {"0x5", '\n', 1, "width '0' is out of range (sides are 1 to 2147483647)"},
        {"5x0 name", '\n', 1, "height '0' is out of range (sides are 1 to 2147483647)"},
        {"2147483648x1", '\n', 1, "width '2147483648' is out of range (sides are 1 to 2147483647)"},
        {"1x99999999999999999999999", '\n', 1,
         "height '99999999999999999999999' is out of range (sides are 1 to 2147483647)"},
        {"1x1\n2x2x0", '\n', 2, "a count of 0 makes no rectangle"},
        {"1x1x100001", '\n', 1, "the list would hold more than 100000 rectangles"},
        {"1x1x99999\n2x2\n3x3", '\n', 3, "the list would hold more than 100000 rectangles"},
        {"1x1x99999999999999999999", '\n', 1, "the list would hold more than 100000 rectangles"},
        {"1x1,2x2,oops", ',', 3, expected + "'oops'"},
        {longLine, '\n', 1, expected + "'" + longLine.substr(0, 40) + "...'"},
        // The longest line quoted whole, and one byte more.
        {std::string(40, 'a'), '\n', 1, expected + "'" + std::string(40, 'a') + "'"},
        {std::string(41, 'a'), '\n', 1, expected + "'" + std::string(40, 'a') + "...'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        RectList list;
        list.rects = {{9, 9, 9, 9}};
        RectListProblems problems;
        ASSERT_FALSE(ParseRectList(c.text, list, problems, c.separator));
        EXPECT_EQ(problems.badLines, 1u);
        ASSERT_EQ(problems.first.size(), 1u);
        EXPECT_EQ(problems.first[0].line, c.line);
        EXPECT_EQ(problems.first[0].problem, c.problem);
        EXPECT_TRUE(list.rects.empty());
        EXPECT_TRUE(list.entries.empty());
    }
}

TEST(RectListTextTest, ReportsEveryBadLineAndKeepsTheFirstHundred) {
    // Bad lines of every kind among good ones, and the overflow told once.
    RectList list;
    RectListProblems problems;
    ASSERT_FALSE(ParseRectList("1x1\nbad\n2x2\n0x1\n1x1x99998\n3x3\n4x4\n5x0\n", list,
                               problems));
    EXPECT_EQ(problems.badLines, 4u);
    std::vector<std::size_t> lines;
    for (const RectListProblem& problem : problems.first) {
        lines.push_back(problem.line);
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 4, 6, 8}));
    EXPECT_TRUE(list.rects.empty());

    std::string text;
    for (int i = 0; i < 250; ++i) {
        text += i % 2 == 0 ? "8x8\n" : "nope\n";
    }
    // Reuses the list and the problems of the parse above; a count of 129 here would mean that the
    // earlier 4 were not cleared.
    ASSERT_FALSE(ParseRectList(text, list, problems));
    EXPECT_EQ(problems.badLines, 125u);
    ASSERT_EQ(problems.first.size(), kKeptListProblems);
    EXPECT_EQ(problems.first.front().line, 2u);
    // Every second line is bad, so the last problem kept stands on twice its own number, and the
    // 25 after it are only counted.
    EXPECT_EQ(problems.first.back().line, 2 * kKeptListProblems);
}

TEST(RectListTextTest, TakesTheLargestListWhole) {
    RectList list;
    RectListProblems problems;
    // 99999 + 1 fills the list to the limit without passing it.
    ASSERT_TRUE(ParseRectList("3x4x99999 many\n1x1", list, problems));
    ASSERT_EQ(list.rects.size(), kMaxListRects);
    EXPECT_EQ(list.rects.front(), (PackRect{3, 4, 0, 0}));
    EXPECT_EQ(list.rects.back(), (PackRect{1, 1, 0, 0}));
    // One entry per line, whatever its count.
    EXPECT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.Name(kMaxListRects - 2), "many");
    EXPECT_EQ(list.Line(kMaxListRects - 1), 2u);
}

// Each rectangle's size and name, which a written list keeps (its lines
// are the written text's own).
std::vector<std::pair<PackRect, std::string>> SizesAndNames(const RectList& list) {
    std::vector<std::pair<PackRect, std::string>> kept;
    for (std::size_t i = 0; i < list.rects.size(); ++i) {
        kept.emplace_back(list.rects[i], list.Name(i));
    }
    return kept;
}

TEST(RectListTextTest, AWrittenListReadsBackAsTheSameRectanglesAndNames) {
    const struct {
        std::string text;
        char separator;
        std::string written;
    } cases[] = {
        {"", '\n', ""},
        {"3x4", '\n', "3x4"},
        // Runs of one size and name are written once with their count,
        // whatever lines they came from; another name starts another run.
        {"3x4\n3x4x2\n3 X 4 a\n3x4 a\n3x4 b\n4x3", '\n', "3x4x3\n3x4x2 a\n3x4 b\n4x3"},
        // Blanks inside a name stay; comments, CRLF and the mark go.
        {"\xEF\xBB\xBF# sprites\r\n64x64  my sprite.png  # note\r\n\t16 \xC3\x97 9\t\r\n", '\n',
         "64x64 my sprite.png\n16x9"},
        // Names that would read as a count keep theirs.
        {"5x5 x3d\n5x5 X-ray\n6x6 \xC3\x97" "2y\n7x7x1 x\n", '\n',
         "5x5x1 x3d\n5x5x1 X-ray\n6x6x1 \xC3\x97" "2y\n7x7x1 x"},
        // Bytes that are no UTF-8, and the largest sizes.
        {"2147483647x1 caf\xC3\xA9 \xFF\xFE\n1x2147483647x2", '\n',
         "2147483647x1 caf\xC3\xA9 \xFF\xFE\n1x2147483647x2"},
        // The address form, commas between the items.
        {"3x4x2 a,5x5 x3d,8x8", ',', "3x4x2 a,5x5x1 x3d,8x8"},
        {"3x4 one, two\n", '\n', "3x4 one, two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RectList list;
        RectListProblems problems;
        ASSERT_TRUE(ParseRectList(c.text, list, problems, c.separator));
        std::string text = "left as it was";
        ASSERT_TRUE(WriteRectList(list, text, c.separator));
        EXPECT_EQ(text, c.written);
        RectList again;
        ASSERT_TRUE(ParseRectList(text, again, problems, c.separator))
            << problems.first.front().problem;
        EXPECT_EQ(SizesAndNames(again), SizesAndNames(list));
        std::string twice;
        ASSERT_TRUE(WriteRectList(again, twice, c.separator));
        EXPECT_EQ(twice, text);
    }
}

TEST(RectListTextTest, ANameThatWouldNotReadBackIsNotWritten) {
    const struct {
        std::string name;
        bool inLines, inAddress;
    } cases[] = {
        {"one, two", true, false},
        {"line\nbreak", false, false},
        {"#1", false, false},
        {" lead", false, false},
        {"trail\t", false, false},
        {"cr\r", false, false},
        {"in side", true, true},
        {"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made as the page's images make theirs, not read from a list.
        RectList list;
        list.rects = {PackRect{3, 4, 0, 0}, PackRect{5, 5, 0, 0}};
        list.entryOf = {0, 1};
        list.entries = {RectListEntry{1, "fine"}, RectListEntry{2, c.name}};
        for (const char separator : {'\n', ','}) {
            std::string text = "left as it was";
            const bool written = WriteRectList(list, text, separator);
            EXPECT_EQ(written, separator == '\n' ? c.inLines : c.inAddress);
            if (!written) {
                EXPECT_EQ(text, "left as it was");
                continue;
            }
            RectList again;
            RectListProblems problems;
            ASSERT_TRUE(ParseRectList(text, again, problems, separator));
            EXPECT_EQ(SizesAndNames(again), SizesAndNames(list));
        }
    }
}

}  // namespace
