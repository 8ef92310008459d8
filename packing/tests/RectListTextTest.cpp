#include "RectListText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackingOracle.h"

namespace {

TEST(RectListTextTest, ReadsItemsCountsCommentsAndBlankLines) {
    const struct {
        const char* text;
        char separator;
        PackRectList expected;
    } cases[] = {
        {"", '\n', {}},
        {"\n\n  \t\n# nothing but comments\n", '\n', {}},
        {"10x20", '\n', {{10, 20, 0, 0}}},
        {"10x20\n3x4x2\n", '\n', {{10, 20, 0, 0}, {3, 4, 0, 0}, {3, 4, 0, 0}}},
        {"  7 x 8 x 3  # three of them\n", '\n', {{7, 8, 0, 0}, {7, 8, 0, 0}, {7, 8, 0, 0}}},
        {"1x2\r\n\t3\tx\t4\t\r\n", '\n', {{1, 2, 0, 0}, {3, 4, 0, 0}}},
        {"005x007x01", '\n', {{5, 7, 0, 0}}},
        {"2147483647x1", '\n', {{2147483647, 1, 0, 0}}},
        {"1x2,3x4x2, 5 x 6 ,", ',', {{1, 2, 0, 0}, {3, 4, 0, 0}, {3, 4, 0, 0}, {5, 6, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PackRectList list{{9, 9, 9, 9}};
        RectListProblem problem;
        ASSERT_TRUE(ParseRectList(c.text, list, problem, c.separator)) << problem.problem;
        EXPECT_EQ(list, c.expected);
    }
}

TEST(RectListTextTest, NamesTheLineAndTheProblem) {
    const std::string longLine(3000, '7');
    const struct {
        std::string text;
        char separator;
        std::size_t line;
        std::string problem;
    } cases[] = {
        {"10", '\n', 1, "expected WxH or WxHxN (whole numbers), not '10'"},
        {"1x1\n\n# note\n10x", '\n', 4, "expected WxH or WxHxN (whole numbers), not '10x'"},
        {"1x1\nx5\n", '\n', 2, "expected WxH or WxHxN (whole numbers), not 'x5'"},
        {"1x2x3x4", '\n', 1, "expected WxH or WxHxN (whole numbers), not '1x2x3x4'"},
        {"-1x2", '\n', 1, "expected WxH or WxHxN (whole numbers), not '-1x2'"},
        {"1X2", '\n', 1, "expected WxH or WxHxN (whole numbers), not '1X2'"},
        {"1 2", '\n', 1, "expected WxH or WxHxN (whole numbers), not '1 2'"},
        {"1.5x2", '\n', 1, "expected WxH or WxHxN (whole numbers), not '1.5x2'"},
        {"0x5", '\n', 1, "width '0' is out of range (sides are 1 to 2147483647)"},
        {"5x0", '\n', 1, "height '0' is out of range (sides are 1 to 2147483647)"},
        {"2147483648x1", '\n', 1, "width '2147483648' is out of range (sides are 1 to 2147483647)"},
        {"1x99999999999999999999999", '\n', 1,
         "height '99999999999999999999999' is out of range (sides are 1 to 2147483647)"},
        {"1x1\n2x2x0", '\n', 2, "a count of 0 makes no rectangle"},
        {"1x1x100001", '\n', 1, "the list would hold more than 100000 rectangles"},
        {"1x1x99999\n2x2\n3x3", '\n', 3, "the list would hold more than 100000 rectangles"},
        {"1x1x99999999999999999999", '\n', 1, "the list would hold more than 100000 rectangles"},
        {"1x1,2x2,oops", ',', 3, "expected WxH or WxHxN (whole numbers), not 'oops'"},
        {longLine, '\n', 1,
         "expected WxH or WxHxN (whole numbers), not '" + longLine.substr(0, 40) + "...'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        PackRectList list{{9, 9, 9, 9}};
        RectListProblem problem;
        ASSERT_FALSE(ParseRectList(c.text, list, problem, c.separator));
        EXPECT_EQ(problem.line, c.line);
        EXPECT_EQ(problem.problem, c.problem);
        EXPECT_TRUE(list.empty());
    }
}

TEST(RectListTextTest, TakesTheLargestListWhole) {
    PackRectList list;
    RectListProblem problem;
    ASSERT_TRUE(ParseRectList("3x4x99999\n1x1", list, problem));
    ASSERT_EQ(list.size(), kMaxListRects);
    EXPECT_EQ(list.front(), (PackRect{3, 4, 0, 0}));
    EXPECT_EQ(list.back(), (PackRect{1, 1, 0, 0}));
}

}  // namespace
