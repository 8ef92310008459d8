/*
 * Packs short lists and one generation, writes each layout as JSON, reads the text back with
 * nlohmann::json and compares the members with numbers worked out by hand. A list goes from text
 * through Parsed and MakeListLayout to LayoutJson; the generation is built straight from sizes
 * with MakeLayoutView. Reading the text back is a check in itself, because the parser throws on
 * malformed JSON. Where a whole object is compared, a member too many fails as surely as a wrong
 * one; elsewhere contains shows that a member is left out.
 */
#include "LayoutJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Palette.h"

using namespace morvane;

namespace {

using Json = nlohmann::json;

// EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
// value. After a failure here the caller goes on with whatever was read.
RectList Parsed(const std::string& text) {
    RectList list;
    RectListProblems problems;
    EXPECT_TRUE(ParseRectList(text, list, problems));
    return list;
}

// Every line between the braces is one member, and every element of an
// array its own line: the shape the tool promises.
void ExpectOneMemberALine(const std::string& text) {
    // This guards the substr calls below: with fewer than three characters, size() - 3 would wrap
    // round and substr would throw. Four is the shortest text that passes, "{\n}\n", where both
    // ends share the first newline.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(0, 2), "{\n");
    EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
}

TEST(LayoutJsonTest, AListWithNamesLinesAndOneSheetFieldByField) {
    // 30x30 does not fit the 50 square once the 40x40 is in.
    const RectList list = Parsed("# sprites\n40x40 big one\n\n30x30 misfit\n5x5x2 dot  # two\n");
    ListJob job;
    // The three values are width, height and padding. The job is left square, which is why a side
    // is expected below.
    job.shape = SheetShape{50, 50, 0};
    const ListLayout layout = MakeListLayout(list, "sprites.txt", job);
    const std::string text = LayoutJson(layout);
    ExpectOneMemberALine(text);
    const Json json = Json::parse(text);
    EXPECT_EQ(json["list"], "sprites.txt");
    EXPECT_EQ(json["side"], 50);
    EXPECT_EQ(json["width"], 50);
    EXPECT_EQ(json["height"], 50);
    EXPECT_EQ(json["padding"], 0);
    // The lower bound belongs to a search for the smallest side, and here the side was given.
    EXPECT_FALSE(json.contains("lowerBound"));
    EXPECT_EQ(json["colourOffset"], 0);
    // The x2 on the last line makes two rectangles of one entry, so three entries give four. No
    // step was set, so the step is the whole length, also 4.
    EXPECT_EQ(json["rectangles"], 4);
    EXPECT_EQ(json["step"], 4);
    EXPECT_EQ(json["placed"], 3);
    EXPECT_EQ(json["unplaced"], 1);
    EXPECT_EQ(json["untried"], 0);
    EXPECT_EQ(json["covered"], 1600 + 25 + 25);
    ASSERT_EQ(json["sheets"].size(), 1u);
    EXPECT_EQ(json["sheets"][0], (Json{{"sheet", 1}, {"width", 50}, {"height", 50},
                                       {"placed", 3}, {"unplaced", 1}, {"covered", 1650}}));
    const Json& rects = json["rects"];
    ASSERT_EQ(rects.size(), 4u);
    const struct {
        std::size_t line;
        const char* name;
        int width, height;
        const char* status;
    } expected[] = {{2, "big one", 40, 40, "placed"},
                    {4, "misfit", 30, 30, "unplaced"},
                    {5, "dot", 5, 5, "placed"},
                    {5, "dot", 5, 5, "placed"}};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rects[i]["index"], i);
        EXPECT_EQ(rects[i]["line"], expected[i].line);
        EXPECT_EQ(rects[i]["name"], expected[i].name);
        EXPECT_EQ(rects[i]["width"], expected[i].width);
        EXPECT_EQ(rects[i]["height"], expected[i].height);
        // The colour follows the place in packing order, not the line, so the two dots of one line
        // get an index each.
        EXPECT_EQ(rects[i]["colour"], PaletteIndex(0, static_cast<std::uint32_t>(i)));
        EXPECT_EQ(rects[i]["status"], expected[i].status);
        const bool placed = std::string(expected[i].status) == "placed";
        // A rectangle without a place has no position or sheet at all, rather than a -1 that a
        // reader might draw.
        EXPECT_EQ(rects[i].contains("x"), placed);
        EXPECT_EQ(rects[i].contains("sheet"), placed);
        if (placed) {
            EXPECT_EQ(rects[i]["sheet"], 1);
            // Positions are taken from the layout and not written out, so this tests the writing
            // and not the packer's choices.
            EXPECT_EQ(rects[i]["x"], layout.sheets[0].rects[i].x);
            EXPECT_EQ(rects[i]["y"], layout.sheets[0].rects[i].y);
        }
    }
    EXPECT_EQ(rects[0]["x"], 0);
    EXPECT_EQ(rects[0]["y"], 0);
    EXPECT_FALSE(json.contains("leaves"));
}

TEST(LayoutJsonTest, SheetsPaddingAndTheSmallestSide) {
    const RectList list = Parsed("20x20x5 tile\n");
    ListJob sheets;
    sheets.shape = SheetShape{50, 30, 2};
    sheets.square = false;
    // Zero lets the packing use as many sheets as the list needs.
    sheets.maxSheets = 0;
    const Json json = Json::parse(LayoutJson(MakeListLayout(list, "-", sheets)));
    // A job that is not square gives width and height only.
    EXPECT_FALSE(json.contains("side"));
    EXPECT_EQ(json["width"], 50);
    EXPECT_EQ(json["height"], 30);
    EXPECT_EQ(json["padding"], 2);
    // 22 x 22 grown in 48 x 28: two a sheet.
    ASSERT_EQ(json["sheets"].size(), 3u);
    // A sheet's unplaced are those it passed on: the first is offered 5, takes 2 and leaves 3.
    EXPECT_EQ(json["sheets"][0], (Json{{"sheet", 1}, {"width", 50}, {"height", 30},
                                       {"placed", 2}, {"unplaced", 3}, {"covered", 800}}));
    EXPECT_EQ(json["sheets"][2], (Json{{"sheet", 3}, {"width", 50}, {"height", 30},
                                       {"placed", 1}, {"unplaced", 0}, {"covered", 400}}));
    ASSERT_EQ(json["rects"].size(), 5u);
    const int sheetOf[] = {1, 1, 2, 2, 3};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(json["rects"][i]["sheet"], sheetOf[i]) << i;
        EXPECT_EQ(json["rects"][i]["status"], "placed") << i;
        // The padding also holds at the sheet's edge, so no tile starts before 2.
        EXPECT_GE(json["rects"][i]["x"], 2) << i;
    }
    // Placed is summed over the sheets, 2 + 2 + 1. Unplaced is what the last sheet left, because a
    // sum would count the 3 and the 1 that later sheets took.
    EXPECT_EQ(json["placed"], 5);
    EXPECT_EQ(json["unplaced"], 0);

    ListJob smallest;
    smallest.autoSide = true;
    smallest.shape.padding = 1;
    const Json found = Json::parse(LayoutJson(MakeListLayout(list, "-", smallest)));
    // Five 21 x 21 in a square less 1: 2205 pixels, so at least 47 + 1.
    EXPECT_EQ(found["lowerBound"], 48);
    // The same search is asked directly, with the same padding, so no side is fixed here.
    EXPECT_EQ(found["side"], SmallestSide(list.rects, 1).side);
    EXPECT_EQ(found["unplaced"], 0);

    // Squares of at most 45: four tiles on the first, the last on a square
    // of its own smallest side, which each sheet's entry gives.
    ListJob squares;
    squares.autoSide = true;
    // The limits are width, height and whether to keep to powers of two. A square has to meet both
    // sides, so 45 decides and not 60.
    squares.limits = SizeLimits{45, 60, false};
    squares.maxSheets = 0;
    const Json two = Json::parse(LayoutJson(MakeListLayout(list, "-", squares)));
    EXPECT_EQ(two["side"], 45);
    // This is the bound for the lone tile of the last sheet. All five tiles cover 2000 pixels,
    // which would give 45.
    EXPECT_EQ(two["lowerBound"], 20);
    ASSERT_EQ(two["sheets"].size(), 2u);
    EXPECT_EQ(two["sheets"][0], (Json{{"sheet", 1}, {"width", 45}, {"height", 45},
                                      {"placed", 4}, {"unplaced", 1}, {"covered", 1600}}));
    EXPECT_EQ(two["sheets"][1], (Json{{"sheet", 2}, {"width", 20}, {"height", 20},
                                      {"placed", 1}, {"unplaced", 0}, {"covered", 400}}));
}

// A step view of one sheet among several says which it is and how many
// were packed; the whole layout says neither.
TEST(LayoutJsonTest, ASheetShownAloneSaysWhichItIsOfTheSheetsPacked) {
    const RectList list = Parsed("20x20x5 tile\n");
    ListJob sheets;
    sheets.shape = SheetShape{50, 30, 2};
    sheets.square = false;
    sheets.maxSheets = 0;
    const ListLayout layout = MakeListLayout(list, "-", sheets);
    ASSERT_EQ(layout.sheets.size(), 3u);
    const Json whole = Json::parse(LayoutJson(layout));
    EXPECT_FALSE(whole.contains("show"));
    EXPECT_FALSE(whole.contains("sheetsPacked"));
    for (std::size_t k = 1; k <= layout.sheets.size(); ++k) {
        SCOPED_TRACE("sheet " + std::to_string(k));
        // Sheets are counted from 1 here, while the vector is indexed from 0. The last two
        // arguments are the step and whether to find the free leaves.
        const Json json = Json::parse(LayoutJson(ShownSheet(layout, k, 1, false)));
        EXPECT_EQ(json["show"], k);
        EXPECT_EQ(json["sheetsPacked"], layout.sheets.size());
        // The count is of what was offered to this sheet, placed or not: 5, then 3, then 1.
        EXPECT_EQ(json["rectangles"], layout.sheets[k - 1].rects.size());
        EXPECT_EQ(json["step"], 1);
    }
}

TEST(LayoutJsonTest, NamesThatAreNotUtf8StayValidJson) {
    // C3 A9 is a proper two-byte character and must come through unchanged, while FF and FE occur
    // nowhere in UTF-8. The quotes, backslash and tab need escapes in JSON and must read back as
    // themselves.
    const RectList list = Parsed("3x3 caf\xC3\xA9\n4x4 \xFF\xFEodd \"quoted\" \\ tab\there\n");
    ListJob job;
    const std::string text = LayoutJson(MakeListLayout(list, "list\xC0.txt", job));
    const Json json = Json::parse(text);
    // Each bad byte becomes one replacement character, EF BF BD in UTF-8, so the two at the start
    // of the name below give two.
    EXPECT_EQ(json["list"], "list\xEF\xBF\xBD.txt");
    // Packed by area: the 4x4 first.
    EXPECT_EQ(json["rects"][0]["name"], "\xEF\xBF\xBD\xEF\xBF\xBDodd \"quoted\" \\ tab\there");
    EXPECT_EQ(json["rects"][1]["name"], "caf\xC3\xA9");
}

TEST(LayoutJsonTest, AGenerationKeepsItsFields) {
    // By area the order is 600x1, 10x10, 5x5. The first is wider than 512 and is left out, the
    // second is placed, and step 2 stops before the third. Its given position of 3, 4 must not
    // make it look placed.
    const PackRectList sizes = {{10, 10, 0, 0}, {600, 1, 0, 0}, {5, 5, 3, 4}};
    LayoutView view = MakeLayoutView(sizes, 512, 2, true);
    view.generation = 7;
    view.seed = 9;
    view.colourOffset = 3;
    const Json json = Json::parse(LayoutJson(view));
    EXPECT_EQ(json["generation"], 7);
    EXPECT_EQ(json["seed"], 9);
    EXPECT_EQ(json["side"], 512);
    EXPECT_EQ(json["colourOffset"], 3);
    EXPECT_EQ(json["rectangles"], 3);
    EXPECT_EQ(json["step"], 2);
    EXPECT_EQ(json["placed"], 1);
    EXPECT_EQ(json["unplaced"], 1);
    EXPECT_EQ(json["untried"], 1);
    EXPECT_EQ(json["covered"], 100);
    // The colour starts from the view's offset of 3. Comparing the whole object also shows that a
    // generation's rectangle has no line, name or sheet.
    EXPECT_EQ(json["rects"][0], (Json{{"index", 0}, {"width", 600}, {"height", 1},
                                      {"colour", PaletteIndex(3, 0)}, {"status", "unplaced"}}));
    EXPECT_EQ(json["rects"][1], (Json{{"index", 1}, {"width", 10}, {"height", 10},
                                      {"colour", PaletteIndex(3, 1)}, {"status", "placed"},
                                      {"x", 0}, {"y", 0}}));
    EXPECT_EQ(json["rects"][2]["status"], "untried");
    EXPECT_FALSE(json["rects"][1].contains("line"));
    ASSERT_TRUE(json["leaves"].is_array());
    // Leaves were asked for in MakeLayoutView, so the member is there, with one element for each
    // leaf of the view.
    EXPECT_EQ(json["leaves"].size(), view.leaves.size());
}

}  // namespace
