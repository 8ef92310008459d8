// Packing jobs through the whole tool: the smallest square, sheets of a
// shape, padding and several sheets, each rectangle's line and name in
// every output.
#include "LayoutTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FolderPerTest.h"
#include "Packing.h"
#include "ReadPng.h"
#include "ReadSvg.h"
#include "RectListText.h"
#include "Render.h"
#include "RunLayout.h"
#include "SheetPacking.h"
#include "SizeSearch.h"
#include "TestImages.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef MORVANE_HAVE_JSON
#include <nlohmann/json.hpp>
#endif
#ifdef MORVANE_HAVE_GIF
#include "ReadGifMovie.h"
#endif

using namespace morvane;

namespace fs = std::filesystem;

namespace {

// Packs all at 15 but not at 16: the side must be found by trying each.
constexpr const char* kNotMonotonic = "8x1 a\n7x5 b\n5x7 c\n4x4 d\n7x6 e\n";

// Drives the option checks through RunLayout with one argument list per case. The list handed over
// is the valid "1x1\n", so a refusal has to come from the options themselves and not from the
// input text.
TEST(LayoutJobTest, OptionsOfJobsThatDoNotGoTogetherAreBadInput) {
    // Each case pairs an argument list with the message it must produce. Ranges depend on the
    // output as well: a width of 16385 lies within the general limit of 2147483647, but is one
    // above the 16384 allowed with --png, so that case needs the --png option to fail.
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"--side", "auto"}, "--side goes with --input"},
        {{"--sheet", "4x4"}, "--sheet goes with --input"},
        {{"--padding", "1"}, "--padding goes with --input"},
        {{"--sheets", "all"}, "--sheets goes with --input"},
        {{"--input", "-", "--side", "5", "--sheet", "4x4"}, "--side does not go with --sheet"},
        {{"--show", "2"}, "--show goes with --input or --images: it chooses a sheet"},
        {{"--input", "-", "--sheets", "all", "--show", "2"},
         "--show goes with --step, --leaves or --unfold: the other views show every sheet"},
        {{"--input", "-", "--sheets", "all", "--show", "0", "--leaves"},
         "--show must be between 1 and 100000, not 0"},
        {{"--input", "-", "--sheets", "all", "--show", "two", "--leaves"},
         "--show needs a whole number, not 'two'"},
        {{"--input", "-", "--side", "automatic"}, "--side needs a whole number, not 'automatic'"},
        {{"--input", "-", "--sheet", "40"}, "--sheet needs WxH, not '40'"},
        {{"--input", "-", "--sheet", "0x4"}, "--sheet's width must be between 1 and 2147483647"},
        {{"--input", "-", "--sheet", "4x"}, "--sheet's height needs a whole number, not ''"},
        {{"--input", "-", "--sheet", "16385x10", "--png", "a.png"},
         "--sheet's width must be between 1 and 16384 with --png"},
        {{"--input", "-", "--padding", "-1"}, "--padding must be between 0 and 2147483647"},
        {{"--input", "-", "--sheets", "0"}, "--sheets must be between 1 and 100000 (or all)"},
        {{"--input", "-", "--sheets", "many"}, "--sheets needs a whole number, not 'many'"},
        {{"--edge", "1"}, "--edge goes with --input"},
        {{"--extrude", "1"}, "--extrude goes with --input"},
        {{"--rotate"}, "--rotate goes with --input"},
        {{"--input", "-", "--rotate=yes"}, "--rotate takes no value"},
        {{"--input", "-", "--edge", "x"}, "--edge needs a whole number, not 'x'"},
        {{"--input", "-", "--extrude", "2147483648"},
         "--extrude must be between 0 and 2147483647"},
        {{"--size", "auto"}, "--size goes with --input"},
        {{"--input", "-", "--pot"}, "--pot goes with --size auto"},
        {{"--input", "-", "--max-size", "9x9"}, "--max-size goes with --size auto or --side auto"},
        {{"--input", "-", "--side", "9", "--max-size", "9x9"},
         "--max-size goes with --size auto or --side auto"},
        {{"--input", "-", "--size", "big"}, "--size takes auto, not 'big'"},
        {{"--input", "-", "--side", "5", "--size", "auto"}, "--side does not go with --size"},
        {{"--input", "-", "--sheet", "5x5", "--size", "auto"}, "--sheet does not go with --size"},
        {{"--input", "-", "--size", "auto", "--max-size", "10"},
         "--max-size needs WxH, not '10'"},
        {{"--input", "-", "--size", "auto", "--max-size", "20000x10", "--png", "a.png"},
         "--max-size's width must be between 1 and 16384 with --png"},
        {{"--images", "a.png", "--premultiply"},
         "--premultiply goes with --atlas: it changes the atlas's pixels"},
        {{"--input", "-", "--premultiply", "--atlas", "a.png"},
         "--atlas goes with --images: its pixels are the images'"},
        {{"--images", "a.png", "--atlas", "a.png", "--premultiply=yes"},
         "--premultiply takes no value"},
        {{"--images", "a.png", "--atlas", "a.png", "--data", "a.json", "--format", "array",
          "--rotate"},
         "--rotate goes with --format hash or multipack: no loader tested draws a turned frame "
         "of the others"},
        {{"--images", "a.png", "--atlas", "a.png", "--data", "a.json", "--format", "multiatlas",
          "--rotate"},
         "--rotate goes with --format hash or multipack"},
        {{"--images", "a.png", "--atlas", "a.png", "--data", "a.xml", "--format", "starling",
          "--rotate"},
         "--rotate goes with --format hash or multipack"},
    };
    for (const auto& c : cases) {
        // The trace names the case by its last argument, so an empty argument list would break
        // here: back() needs at least one element.
        SCOPED_TRACE(c.args.back());
        ExpectRefusedWithUsage(RunLayout(c.args, "1x1\n"), c.problem);
    }
}

// Edge, extrusion and rotation through the tool: each output's positions
// and turned flags are the library's sheet of the same shape.
TEST(LayoutJobTest, EdgeExtrusionAndRotationAreTheSheetsOwnInEveryOutput) {
    // The 40x5 rectangle is the reason for this list: it is wider than the 35 of the sheet, so it
    // can be placed only when turned to 5x40, which the height of 50 takes.
    const char* list = "30x10 a\n10x30 b\n20x20 c\n40x5 d\n9x2 e\n";
    const PackRectList sizes = {{30, 10, 0, 0}, {10, 30, 0, 0}, {20, 20, 0, 0},
                                {40, 5, 0, 0},  {9, 2, 0, 0}};
    // The fields have to say the same as the options in args below: 35 x 50, padding 1, edge 0,
    // extrusion 1, rotation on. A change to one without the other compares two different sheets.
    SheetShape shape{35, 50, 1, 0, 1, true};
    std::vector<std::uint32_t> all = {0, 1, 2, 3, 4};
    const PackedSheet sheet = PackOneSheet(sizes, all, shape);
    // Without a turned rectangle the turned columns and members checked below would hold nothing
    // but false, and the test would pass without trying rotation.
    ASSERT_GT(std::count(sheet.turned.begin(), sheet.turned.end(), true), 0);
    const std::vector<std::string> args = {"--input", "-",       "--sheet",   "35x50",
                                           "--padding", "1",     "--edge",    "0",
                                           "--extrude", "1",     "--rotate"};
    std::vector<std::string> csvArgs = args;
    csvArgs.push_back("--csv");
    const Result csv = RunLayout(csvArgs, list);
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // The header ends in "turned" because --rotate is given; the sheet test without rotation
    // further down reads ten fields a row instead of these eleven.
    std::vector<std::string> expected = {
        "generation,index,width,height,x,y,colour,sheet,line,name,turned"};
    for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
        const PackRect& r = sheet.rects[i];
        // An unplaced rectangle still gets a row, with 0 as its sheet number instead of 1.
        const bool placed = !IsUnplaced(r);
        expected.push_back("1," + std::to_string(i) + ',' +
                           std::to_string(sheet.sizes[i].width) + ',' +
                           std::to_string(sheet.sizes[i].height) + ',' + std::to_string(r.x) +
                           ',' + std::to_string(r.y) + ',' + std::to_string(i) + ',' +
                           (placed ? "1" : "0") + ',' + std::to_string(sheet.source[i] + 1) +
                           ',' + std::string(1, char('a' + sheet.source[i])) + ',' +
                           (sheet.turned[i] ? "1" : "0"));
    }
    EXPECT_EQ(Lines(csv.out), expected);
    const Result text = RunLayout(args, list);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "begins with". The figures after "rotated: " are left out of the comparison.
    EXPECT_EQ(Lines(text.out)[0].rfind(
                  "list standard input, 35 x 50, padding 1, edge 0, extrude 1, rotated: ", 0),
              0u)
        << text.out;
    EXPECT_EQ(Lines(text.out)[1], "index width height    x    y colour sheet turned  line name");
#ifdef MORVANE_HAVE_JSON
    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    const Result json = RunLayout(jsonArgs, list);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["padding"], 1);
    EXPECT_EQ(parsed["edge"], 0);
    EXPECT_EQ(parsed["extrude"], 1);
    EXPECT_EQ(parsed["rotate"], true);
    for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
        const nlohmann::json& rect = parsed["rects"][i];
        // A rectangle that was not placed has no orientation to report, so its member must be
        // absent and not merely false. The position checks are skipped for it.
        if (IsUnplaced(sheet.rects[i])) {
            EXPECT_FALSE(rect.contains("turned"));
            continue;
        }
        EXPECT_EQ(rect["x"], sheet.rects[i].x);
        EXPECT_EQ(rect["y"], sheet.rects[i].y);
        // The cast gives a plain bool whatever the element type of turned is, so the comparison is
        // with a JSON boolean.
        EXPECT_EQ(rect["turned"], static_cast<bool>(sheet.turned[i]));
    }
    // Without them, none of their members.
    const Result plain = RunLayout({"--input", "-", "--sheet", "35x50", "--json"}, list);
    // The same list and sheet without padding, edge, extrusion or rotation: members for options
    // not given must be left out, so that readers of the plain form see no new keys.
    const nlohmann::json plainParsed = nlohmann::json::parse(plain.out);
    EXPECT_FALSE(plainParsed.contains("edge") || plainParsed.contains("extrude") ||
                 plainParsed.contains("rotate"));
    EXPECT_FALSE(plainParsed["rects"][0].contains("turned"));
#endif
    // --side auto counts the extrusion in each rectangle's area.
    const Result found = RunLayout({"--input", "-", "--side", "auto", "--extrude", "2"}, list);
    ASSERT_EQ(found.exitCode, 0) << found.err;
    // Extrusion adds 2 on both sides of a rectangle, hence 4 to each dimension: 30x10 counts as
    // 34x14. Searching the grown sizes with padding 0 must give the same side and lower bound as
    // the tool gives for --extrude 2.
    PackRectList extruded = sizes;
    for (PackRect& rect : extruded) {
        rect.width += 4;
        rect.height += 4;
    }
    const SideSearch search = SmallestSide(extruded, 0);
    EXPECT_EQ(Lines(found.out)[0].rfind("list standard input, side " +
                                            std::to_string(search.side) +
                                            " (the smallest; lower bound " +
                                            std::to_string(search.lowerBound) +
                                            "), extrude 2: 5 placed, 0 unplaced",
                                        0),
              0u)
        << found.out;
}

// --size auto through the tool: the library's smallest sheet, in powers of
// two, within a maximum, and over several sheets.
TEST(LayoutJobTest, TheSmallestSheetOfAnyShapeIsTheLibrarysOwn) {
    // The third number of a line is a count, so 64x64x112 stands for 112 tiles and the list holds
    // 113 rectangles. The vector below repeats them in the same order.
    const char* list = "32x1024 strip\n64x64x112 tile\n";
    PackRectList sizes = {{32, 1024, 0, 0}};
    sizes.insert(sizes.end(), 112, PackRect{64, 64, 0, 0});
    // The areas add up to 32 * 1024 + 112 * 64 * 64 = 491520. The next smaller power of two,
    // 262144, is too little, and 1024 x 512 is too low for the strip, which leaves 512 x 1024.
    // Beside the strip, 480 columns remain: seven tiles across and sixteen down are exactly 112.
    const Result pot = RunLayout({"--input", "-", "--size", "auto", "--pot"}, list);
    ASSERT_EQ(pot.exitCode, 0) << pot.err;
    EXPECT_EQ(Lines(pot.out)[0].rfind("list standard input, 512 x 1024 (the smallest in powers "
                                      "of two): 113 placed, 0 unplaced",
                                      0),
              0u)
        << pot.out;
    // Width and height are 0 because the search finds them; only the padding of 1 is taken from
    // this shape. It must match the --padding given to the tool in the next run.
    const SizeFound any = SmallestSheet(sizes, SheetShape{0, 0, 1}, SizeLimits{});
    const Result found = RunLayout({"--input", "-", "--size", "auto", "--padding", "1"}, list);
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(Lines(found.out)[0].rfind("list standard input, " + std::to_string(any.width) +
                                            " x " + std::to_string(any.height) +
                                            " (the smallest), padding 1: 113 placed",
                                        0),
              0u)
        << found.out;
    // The strip fits no 300 x 300 sheet.
    const Result none = RunLayout({"--input", "-", "--size", "auto", "--max-size", "300x300"}, list);
    // The strip is 1024 high, so 300 x 300 cannot take it. One 300 x 1024 sheet has an area of
    // 307200, less than the 491520 needed, so the advice in the message has to name both a greater
    // height and --sheets all.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.out, "");
    // Only a taller sheet takes the strip, and only two such take the tiles.
    EXPECT_EQ(none.err, "morvane-layout: no sheet up to 300 x 300 places the whole list; "
                        "--max-size 300x1024 --sheets all places them\n");
    // Sheets at the largest size, the last at its own.
    const Result sheets = RunLayout({"--input", "-", "--size", "auto", "--max-size", "250x1024",
                                     "--sheets", "all"},
                                    list);
    // Running out of one sheet is no failure here: with --sheets all the list is spread over
    // several, and the exit code stays 0.
    ASSERT_EQ(sheets.exitCode, 0) << sheets.err;
    const std::vector<PackedSheet> expected =
        PackSheetsSized(sizes, SheetShape{}, SizeLimits{250, 1024, false}, 0);
    // One 250 x 1024 sheet has an area of 256000 against the 491520 of the list, so at least two
    // are needed. With a single sheet the numbering and the size of the last one would go
    // untested.
    ASSERT_GT(expected.size(), 1u);
    std::vector<std::string> headers;
    // A text output of several sheets has one header for each, mixed with the rows of the
    // rectangles. The header is cut at its first colon, which keeps the sheet's number and size
    // and drops the figures.
    for (const std::string& line : Lines(sheets.out)) {
        if (line.rfind("list ", 0) == 0) {
            headers.push_back(line.substr(0, line.find(':')));
        }
    }
    ASSERT_EQ(headers.size(), expected.size());
    // The sheets before the last are at the maximum and carry no remark; the last is searched for
    // its own size and so is called the smallest.
    for (std::size_t s = 0; s < expected.size(); ++s) {
        EXPECT_EQ(headers[s], "list standard input, sheet " + std::to_string(s + 1) + " of " +
                                  std::to_string(expected.size()) + ", " +
                                  std::to_string(expected[s].shape.width) + " x " +
                                  std::to_string(expected[s].shape.height) +
                                  (s + 1 == expected.size() ? " (the smallest)" : ""));
    }
    // Confirms that the last sheet was really shrunk below the maximum area of 256000. The first
    // factor is widened to 64 bits so that the product cannot wrap in 32.
    EXPECT_LT(std::uint64_t{expected.back().shape.width} * expected.back().shape.height,
              250u * 1024u);
}

// The headers of a list's text, each up to its figures.
std::vector<std::string> Headers(const std::string& out) {
    std::vector<std::string> headers;
    for (const std::string& line : Lines(out)) {
        // Looks for the prefix at position 0 only, so a row that merely contains "list " further
        // on is not taken for a header.
        if (line.rfind("list ", 0) == 0) {
            // Without a colon, find gives npos and substr keeps the whole line, so a malformed
            // header shows up in the comparison instead of vanishing.
            headers.push_back(line.substr(0, line.find(':')));
        }
    }
    return headers;
}

// --side auto within --max-size, over several sheets and with an edge:
// the library's squares, each header saying its side.
TEST(LayoutJobTest, TheSmallestSquareGoesWithSheetsAMaximumAndAnEdge) {
    // Five tiles and one post, six rectangles in all. The vector that follows has to list them in
    // the order of the text, because the library's results are compared with the tool's.
    const char* list = "20x20x5 tile\n9x30 post\n";
    PackRectList sizes(5, PackRect{20, 20, 0, 0});
    sizes.push_back({9, 30, 0, 0});
    // The search on an unbounded sheet gives the reference side. The cases below use it as a
    // maximum that just suffices, and the last run uses one less as a maximum that does not.
    const SideSearch alone = SmallestSquare(sizes, SheetShape{0, 0, 1});
    SideSearch last;
    const std::vector<PackedSheet> expected =
        PackSheetsSquare(sizes, SheetShape{0, 0, 1}, SizeLimits{45, 60, false}, 0, {}, &last);
    // The case with several sheets needs at least two of them, and a last sheet with a square of
    // its own, since its header quotes the lower bound of that search.
    ASSERT_GT(expected.size(), 1u);
    ASSERT_NE(last.side, 0u);
    // The fourth field is the edge, given as 3 beside a padding of 1, so a tool that used the
    // padding at the border would be measured against a different search.
    const SideSearch edged = SmallestSquare(sizes, SheetShape{0, 0, 1, 3});
    const auto side = [](std::uint32_t value) { return std::to_string(value); };
    std::vector<std::string> sheetHeaders;
    // Only the last header has the remark with its lower bound; the ones before it state the side
    // they were given. The padding follows in both forms.
    for (std::size_t s = 0; s < expected.size(); ++s) {
        sheetHeaders.push_back("list standard input, sheet " + std::to_string(s + 1) + " of " +
                               std::to_string(expected.size()) + ", side " +
                               side(expected[s].shape.width) +
                               (s + 1 == expected.size()
                                    ? " (the smallest; lower bound " + side(last.lowerBound) + ")"
                                    : "") +
                               ", padding 1");
    }
    // Each case adds its options to the same --side auto --padding 1. A square is bound by the
    // smaller number of --max-size, so x999 never limits it. In the case of 30x30 the post needs
    // 30 + 2 = 32 and two tiles side by side need 43, so each sheet takes one tile; two sheets
    // cannot hold the list, and the last stays at 30 without being called the smallest.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> headers;
    } cases[] = {
        {"one sheet within the maximum",
         {"--max-size", side(alone.side) + "x999"},
         {"list standard input, side " + side(alone.side) + " (the smallest; lower bound " +
          side(alone.lowerBound) + "), padding 1"}},
        {"every sheet that it takes, when one holds all",
         {"--sheets", "all"},
         {"list standard input, side " + side(alone.side) + " (the smallest; lower bound " +
          side(alone.lowerBound) + "), padding 1"}},
        {"sheets at the largest side, the last at its own",
         {"--max-size", "45x60", "--sheets", "all"},
         sheetHeaders},
        {"too few sheets: the last keeps the largest side",
         {"--max-size", "30x30", "--sheets", "2"},
         {"list standard input, sheet 1 of 2, side 30, padding 1",
          "list standard input, sheet 2 of 2, side 30, padding 1"}},
        {"an edge apart from the padding",
         {"--edge", "3"},
         {"list standard input, side " + side(edged.side) + " (the smallest; lower bound " +
          side(edged.lowerBound) + "), padding 1, edge 3"}},
    };
    // Ties the search result to the sheet it describes, and shows that 45x60 leads to a side of
    // 45, the smaller of the two. The headers built above rest on both.
    ASSERT_EQ(expected.back().shape.width, last.side);
    ASSERT_EQ(expected.front().shape.width, 45u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--input", "-", "--side", "auto", "--padding", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result result = RunLayout(args, list);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The whole vector is compared, so a header too many or too few fails as well as a wrong
        // one.
        EXPECT_EQ(Headers(result.out), c.headers);
    }
    // The one square is bound as the sheets are, and told where it is not
    // within the bound.
    const Result beyond = RunLayout({"--input", "-", "--side", "auto", "--padding", "1",
                                     "--max-size", side(alone.side - 1) + "x999"},
                                    list);
    // The maximum is one less than the smallest side, the nearest value that must be refused.
    // Nothing may reach the output in that case.
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_EQ(beyond.out, "");
    // Takes the text up to the first line break, so what may follow the first message is not
    // checked here.
    EXPECT_EQ(beyond.err.substr(0, beyond.err.find('\n')),
              "morvane-layout: the smallest side, " + side(alone.side) + ", is more than the " +
                  side(alone.side - 1) + " that --max-size " + side(alone.side - 1) +
                  "x999 allows; --sheets all places them");
}

// Checks the search where bisection goes wrong, then again with padding, then on a list for which
// no side exists.
TEST(LayoutJobTest, TheSmallestSideIsFoundAndToldWithItsBound) {
    const Result text = RunLayout({"--input", "-", "--side", "auto"}, kNotMonotonic);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The areas are 8 + 35 + 35 + 16 + 42 = 136. A side of 11 gives 121, which is too little, and
    // 12 gives 144, so the lower bound is 12. The sides 12 to 14 fail in the packing, and 136 of
    // 15 * 15 = 225 is 60.44%.
    EXPECT_EQ(Lines(text.out)[0],
              "list standard input, side 15 (the smallest; lower bound 12): 5 placed, 0 unplaced, "
              "area 136 of 225 (60.44% filled), colour offset 0");
    // The side after it leaves one out: bisection would not find 15.
    const Result larger = RunLayout({"--input", "-", "--side", "16"}, kNotMonotonic);
    EXPECT_NE(Lines(larger.out)[0].find(" 1 unplaced"), std::string::npos) << larger.out;
    // With padding, from the padded bound.
    const Result padded =
        RunLayout({"--input", "-", "--side", "auto", "--padding", "1"}, kNotMonotonic);
    ASSERT_EQ(padded.exitCode, 0) << padded.err;
    // The same five rectangles as in kNotMonotonic, in the same order, without their padding,
    // which goes to the search as its own argument. A change to that list has to be repeated here.
    PackRectList sizes = {{8, 1, 0, 0}, {7, 5, 0, 0}, {5, 7, 0, 0}, {4, 4, 0, 0}, {7, 6, 0, 0}};
    const SideSearch search = SmallestSide(sizes, 1);
    // The side and the bound come from the library instead of being written out, so this checks
    // that the tool passes the padding on, not which numbers the search finds.
    EXPECT_EQ(Lines(padded.out)[0].rfind("list standard input, side " +
                                             std::to_string(search.side) +
                                             " (the smallest; lower bound " +
                                             std::to_string(search.lowerBound) + "), padding 1: 5 placed",
                                         0),
              0u)
        << padded.out;
    // No square takes two of the largest sides.
    const Result none = RunLayout({"--input", "-", "--side", "auto"},
                                  "2147483647x2147483647x2\n");
    // Two squares of side 2147483647 have an area whose root is about 3037000498.6, rounded up to
    // 3037000499. That lies above the largest side, so no square can be tried.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.out, "");
    // Each takes a square of its own.
    EXPECT_EQ(none.err, "morvane-layout: no square up to 2147483647 places the whole list (its "
                        "lower bound is 3037000499); --sheets all places them\n");
}

// Reads the CSV back and checks it by its own rules instead of comparing it with the library: each
// line of the list appears once, the sheets come in order, and the placed rectangles stay inside
// the padding.
TEST(LayoutJobTest, ASheetsCsvHoldsEveryRectangleOnceWithItsSheetLineAndName) {
    std::string list;
    // Widths run from 5 to 11 and heights from 4 to 8, so each of these fits a 24 x 16 sheet with
    // its padding. Rectangle i is named r and i, and stands on line i + 1.
    for (int i = 0; i < 30; ++i) {
        list += std::to_string(5 + i % 7) + "x" + std::to_string(4 + i % 5) + " r" +
                std::to_string(i) + "\n";
    }
    list += "40x40 huge\n";
    const Result csv = RunLayout(
        {"--input", "-", "--sheet", "24x16", "--padding", "1", "--sheets", "all", "--csv"}, list);
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const std::vector<std::string> rows = Lines(csv.out);
    // One header row and 31 rectangles, the misfit among them.
    ASSERT_EQ(rows.size(), 32u);
    std::vector<int> seen(31, 0);
    int lastSheet = 1, unplaced = 0;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        std::vector<std::string> fields;
        std::istringstream in(rows[row]);
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        // Ten fields, in the order generation, index, width, height, x, y, colour, sheet, line,
        // name. The numbers used below count from 0, so fields[7] is the sheet and fields[8] the
        // line.
        ASSERT_EQ(fields.size(), 10u) << rows[row];
        // Lines count from 1 and seen from 0, hence the step of one. The list has no blank or
        // comment lines, so line n is simply the n-th rectangle.
        const int line = std::stoi(fields[8]);
        ++seen[static_cast<std::size_t>(line - 1)];
        EXPECT_EQ(fields[9], line == 31 ? "huge" : "r" + std::to_string(line - 1));
        const int sheet = std::stoi(fields[7]);
        // Sheet 0 marks a rectangle that is on no sheet; its position is then -1,-1 while its size
        // and name are still given.
        if (sheet == 0) {
            ++unplaced;
            EXPECT_EQ(fields[4] + "," + fields[5], "-1,-1");
            EXPECT_EQ(fields[2] + "x" + fields[3], "40x40");
        } else {
            // Sheet by sheet, in order; inside each with its padding.
            EXPECT_GE(sheet, lastSheet);
            lastSheet = sheet;
            // Padding of 1 also lies along the border, so positions start at 1 and the far side
            // must leave one unit free. The widest rectangle, 11, may start at x = 12 at most,
            // where 12 + 11 + 1 is 24.
            const int x = std::stoi(fields[4]), y = std::stoi(fields[5]);
            EXPECT_GE(x, 1);
            EXPECT_GE(y, 1);
            EXPECT_LE(x + std::stoi(fields[2]) + 1, 24);
            EXPECT_LE(y + std::stoi(fields[3]) + 1, 16);
        }
    }
    // Counts the lines seen exactly once. With 31 of 31, neither a missing nor a repeated
    // rectangle is possible.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 31);
    EXPECT_EQ(unplaced, 1);
    // More than three sheets are in use, so the limit of two in the next run is sure to leave
    // rectangles out.
    EXPECT_GT(lastSheet, 3);

    // Text ends with the one misfit; at most two sheets leaves more out.
    const Result text =
        RunLayout({"--input", "-", "--sheet", "24x16", "--padding", "1", "--sheets", "2"}, list);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("list standard input, sheet 2 of 2, 24 x 16, padding 1: "),
              std::string::npos);
    const std::size_t misfits = text.out.find("misfits: ");
    ASSERT_NE(misfits, std::string::npos);
    // The search starts at the heading of the misfits, so a row of the same text before it would
    // not count. The columns are line, width, height and name.
    EXPECT_NE(text.out.find("   31     40     40 huge\n", misfits), std::string::npos);
}

// Gives the tests that write files a folder from FolderPerTest; PathOf makes the paths of their
// outputs.
class LayoutJobFiles : public FolderPerTest {
protected:
    LayoutJobFiles() : FolderPerTest("layout-job-") {}
    // Binary mode keeps line breaks as they are on disk, so two reads can be compared byte by
    // byte. A file that cannot be opened reads as an empty string, not as an error.
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Covers how the file of each sheet is named: the first keeps the name as given, and the following
// ones get -2, -3 and so on before the extension.
TEST_F(LayoutJobFiles, EachSheetIsAPictureNamedByItsNumber) {
    const std::string list = "10x10x5 box\n";
    const Result png = RunLayout({"--input", "-", "--sheet", "20x12", "--sheets", "all", "--png",
                                  PathOf("boxes.png")},
                                 list);
    ASSERT_EQ(png.exitCode, 0) << png.err;
    // Two boxes a sheet: three sheets.
    for (const char* name : {"boxes.png", "boxes-2.png", "boxes-3.png"}) {
        int width = 0, height = 0;
        EXPECT_FALSE(ReadPng(PathOf(name), width, height).empty()) << name;
        EXPECT_EQ(width, 20) << name;
        EXPECT_EQ(height, 12) << name;
    }
    // Five boxes at two a sheet make 2 + 2 + 1, so a fourth file would be a sheet without content.
    EXPECT_FALSE(fs::exists(PathOf("boxes-4.png")));
    // The sheet's size is written as a list's: `X` and `×` too.
    for (const char* sheet : {"20X12", "20\xC3\x97" "12"}) {
        // The bytes C3 97 are the UTF-8 form of the multiplication sign. The literal in the list
        // is split before 12 because those digits would otherwise be read as part of the
        // hexadecimal escape.
        const Result same = RunLayout({"--input", "-", "--sheet", sheet, "--sheets", "all", "--png",
                                       PathOf("same.png")},
                                      list);
        // The third picture is compared because it exists only if the size was read as 20 x 12 and
        // the boxes fell on three sheets.
        ASSERT_EQ(same.exitCode, 0) << same.err;
        int width = 0, height = 0;
        EXPECT_EQ(ReadPng(PathOf("same-3.png"), width, height),
                  ReadPng(PathOf("boxes-3.png"), width, height));
    }
    // Without an extension of its last part, the number goes at the end.
    fs::create_directory(folder_ / "d.d");
    // A leading dot does not start an extension, so .x becomes .x-2, and a dot in the folder's
    // name does not count for d.d/x. Of several dots the last one decides: a.b.svg becomes
    // a.b-2.svg.
    const struct {
        const char* name;
        const char* second;
    } names[] = {
        {"boxes", "boxes-2"}, {".x", ".x-2"}, {"d.d/x", "d.d/x-2"}, {"a.b.svg", "a.b-2.svg"}};
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        const Result svg = RunLayout({"--input", "-", "--sheet", "20x12", "--sheets", "2", "--svg",
                                      PathOf(c.name)},
                                     list);
        ASSERT_EQ(svg.exitCode, 0) << svg.err;
        EXPECT_TRUE(fs::exists(PathOf(c.name)));
        EXPECT_TRUE(fs::exists(PathOf(c.second)));
    }
    // This is the name that would appear if .x were taken for an extension with nothing before it.
    EXPECT_FALSE(fs::exists(PathOf("-2.x")));
    // The limit of two sheets holds for the files too, although the fifth box is then left without
    // a place.
    EXPECT_FALSE(fs::exists(PathOf("boxes-3")));
}

// A shorter run leaves the higher sheets of a longer one as they were, and
// names them on stderr; its data names its own sheets only.
TEST_F(LayoutJobFiles, StaleSheetsOfALongerRunAreNamedAndLeftAlone) {
    // Five boxes at two a sheet write boxes.svg, boxes-2.svg and boxes-3.svg. The run after it has
    // two boxes and needs only the first of these.
    const Result longer = RunLayout({"--input", "-", "--sheet", "20x12", "--sheets", "all",
                                     "--svg", PathOf("boxes.svg")},
                                    "10x10x5\n");
    ASSERT_EQ(longer.exitCode, 0) << longer.err;
    // Kept from before the shorter run, to show afterwards that the stale file was not rewritten.
    const std::string third = ReadBytes(PathOf("boxes-3.svg"));
    const Result shorter = RunLayout({"--input", "-", "--sheet", "20x12", "--sheets", "all",
                                      "--svg", PathOf("boxes.svg")},
                                     "10x10x2\n");
    ASSERT_EQ(shorter.exitCode, 0) << shorter.err;
    // The notes come in the order of the sheet numbers, one line for each file, and the exit code
    // remains 0.
    EXPECT_EQ(shorter.err,
              "morvane-layout: '" + PathOf("boxes-2.svg") +
                  "' is stale: a sheet of an earlier run with more sheets, left as it is\n"
                  "morvane-layout: '" + PathOf("boxes-3.svg") +
                  "' is stale: a sheet of an earlier run with more sheets, left as it is\n");
    EXPECT_EQ(ReadBytes(PathOf("boxes-3.svg")), third);

    // The same for an atlas. A 10x10 image fills a 10x10 sheet, so three images make three sheets;
    // with one removed, the second run writes two, and only atlas-3.png is stale.
    fs::create_directories(PathOf("images"));
    for (const char* name : {"images/a.png", "images/b.png", "images/c.png"}) {
        ASSERT_TRUE(WriteTestImage(PathOf(name), TestPattern(10, 10, 1, false),
                                   TestImageFormat::Png));
    }
    const std::vector<std::string> atlas = {"--images", PathOf("images"), "--sheet", "10x10",
                                            "--sheets", "all", "--atlas", PathOf("atlas.png"),
                                            "--json"};
    ASSERT_EQ(RunLayout(atlas).exitCode, 0);
    fs::remove(PathOf("images/b.png"));
    const Result fewer = RunLayout(atlas);
    ASSERT_EQ(fewer.exitCode, 0) << fewer.err;
    EXPECT_EQ(fewer.err, "morvane-layout: '" + PathOf("atlas-3.png") +
                             "' is stale: a sheet of an earlier run with more sheets, left as "
                             "it is\n");
#ifdef MORVANE_HAVE_JSON
    const nlohmann::json sheets = nlohmann::json::parse(fewer.out);
    // The JSON holds one entry for each sheet of this run, so the stale third picture must not be
    // referred to.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]["meta"]["image"], "atlas.png");
    EXPECT_EQ(sheets[1]["meta"]["image"], "atlas-2.png");
#endif
}

#ifndef _WIN32
// A device or a descriptor takes one output: a list of several sheets is
// bad input before anything is written, where a second sheet's name made
// from the first (null-2.png) would be a new file.
TEST_F(LayoutJobFiles, DevicesAndDescriptorsTakeOneSheet) {
    // The link has a name ending in .png but leads to a device, so the check must look at what the
    // path refers to and not at its spelling.
    fs::create_symlink("/dev/null", PathOf("null.png"));
    // The descriptor is kept open until the tool has run, because /dev/fd/N names it only as long
    // as it is open in this process.
    const int held = open(PathOf("held.svg").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    const std::string descriptor = "/dev/fd/" + std::to_string(held);
    fs::create_directories(PathOf("images"));
    for (const char* name : {"images/a.png", "images/b.png"}) {
        ASSERT_TRUE(WriteTestImage(PathOf(name), TestPattern(10, 10, 1, false),
                                   TestImageFormat::Png));
    }
    // The output path comes last in each job, which the trace and the expected message rely on
    // through back(); the sheet options are therefore added to a copy.
    const std::vector<std::string> jobs[] = {
        {"--input", "-", "--png", PathOf("null.png")},
        {"--input", "-", "--svg", descriptor},
        {"--images", PathOf("images"), "--atlas", descriptor},
    };
    for (const std::vector<std::string>& job : jobs) {
        SCOPED_TRACE(job.back());
        std::vector<std::string> args = job;
        // Two 10x10 rectangles on 10x10 sheets need two sheets, and so do the two images of the
        // third job.
        args.insert(args.end(), {"--sheet", "10x10", "--sheets", "all"});
        ExpectRefusedWithUsage(RunLayout(args, "10x10x2\n"),
                               "'" + job.back() + "' takes one output, and the list takes 2 "
                               "sheets: give a file's name, which names the sheets");
    }
    // One sheet goes to it as before.
    const Result one = RunLayout({"--input", "-", "--sheet", "10x10", "--sheets", "all", "--svg",
                                  descriptor},
                                 "10x10\n");
    EXPECT_EQ(one.exitCode, 0) << one.err;
    close(held);
    // The folder is listed without its subfolders, and sorted because directory_iterator gives no
    // fixed order. An extra entry such as null-2.png would make the lists differ.
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"held.svg", "images", "null.png"}));
    // The link must still be a link, not a picture written in its place, and the file behind the
    // descriptor must have received the output of the single sheet.
    EXPECT_TRUE(fs::is_symlink(PathOf("null.png")));
    EXPECT_NE(fs::file_size(PathOf("held.svg")), 0u);
}
#endif

#ifdef MORVANE_HAVE_GIF
// The last frame of an unfolding must be the finished sheet, compared by palette index with a
// picture rendered from the library's own packing.
TEST_F(LayoutJobFiles, AnUnfoldingOfAPaddedSheetEndsOnItsPicture) {
    const std::string text = "10x10x5 box\n7x3 bar\n";
    const Result gif = RunLayout({"--input", "-", "--sheet", "40x20", "--padding", "1", "--gif",
                                  PathOf("unfold.gif"), "--unfold"},
                                 text);
    ASSERT_EQ(gif.exitCode, 0) << gif.err;
    const GifMovie movie = ReadGifMovie(PathOf("unfold.gif"));
    ASSERT_EQ(movie.width, 40);
    ASSERT_EQ(movie.height, 20);
    // Has to stop the test, because back() below must not be called on an empty vector.
    ASSERT_FALSE(movie.frames.empty());
    RectList list;
    RectListProblems problems;
    ASSERT_TRUE(ParseRectList(text, list, problems));
    // The indices 0 to 5 are the five boxes and the bar, counted after the list is expanded. A
    // change to the text needs the matching indices here.
    const PackedSheet sheet =
        PackOneSheet(list.rects, {0, 1, 2, 3, 4, 5}, SheetShape{40, 20, 1});
    // The side of the view is its width, and the height is set apart from it because the sheet is
    // not square.
    RenderView view;
    view.side = 40;
    view.height = 20;
    EXPECT_TRUE(movie.frames.back().indices == RenderGenerationIndices(sheet.rects, 0, view));
}
#endif

// A step view of a list on several sheets shows one of them, tried again
// from its first rectangle: whole, it paints that sheet's own picture,
// whatever the shape, padding, extrusion or rotation.
TEST_F(LayoutJobFiles, EachSheetShownStepByStepIsThatSheetsPicture) {
    // Sixty small rectangles, from 3 to 15 wide and from 2 to 8 high, so that several sheets are
    // needed for each shape.
    std::string text;
    for (int n = 1; n <= 60; ++n) {
        text += std::to_string(3 + n % 13) + "x" + std::to_string(2 + n % 7) + " n" +
                std::to_string(n) + "\n";
    }
    // At 30 this is wider than the 24 of the sheets, and turned it is higher than their 16 or 20,
    // so it stays a misfit with rotation as well.
    text += "30x2 too wide\n";
    const std::vector<std::string> shapes[] = {
        {"--sheet", "24x16"},
        {"--sheet", "24x16", "--padding", "1", "--edge", "0", "--extrude", "1"},
        {"--sheet", "24x16", "--rotate"},
        {"--size", "auto", "--max-size", "24x20", "--padding", "1", "--rotate"},
    };
    for (const std::vector<std::string>& shape : shapes) {
        SCOPED_TRACE(shape.back());
        std::vector<std::string> job = {"--input", "-", "--sheets", "all"};
        job.insert(job.end(), shape.begin(), shape.end());
        // The reference: all sheets painted in one run, to whole.png, whole-2.png and so on. The
        // CSV of the same job then tells how many rectangles each sheet has.
        std::vector<std::string> whole = job;
        whole.insert(whole.end(), {"--png", PathOf("whole.png")});
        ASSERT_EQ(RunLayout(whole, text).exitCode, 0);
        std::vector<std::string> csv = job;
        csv.push_back("--csv");
        const Result rows = RunLayout(csv, text);
        ASSERT_EQ(rows.exitCode, 0) << rows.err;
        // Each sheet's rows start again from index 0.
        std::vector<std::size_t> lengths;
        // at stands on the line break before a row, and the first one ends the header. The loop
        // ends when the break is the last character, so it relies on the output ending with a line
        // break.
        for (std::size_t at = rows.out.find('\n'); at + 1 < rows.out.size();
             at = rows.out.find('\n', at + 1)) {
            // A row beginning with generation 1 and index 0 opens a new sheet. The first row has
            // to be such a one, since the count below goes to the last element of lengths.
            if (rows.out.compare(at + 1, 4, "1,0,") == 0) {
                lengths.push_back(0);
            }
            ++lengths.back();
        }
        // Three sheets or more, so that the loop meets a first, a middle and a last one.
        ASSERT_GT(lengths.size(), 2u);
        for (std::size_t k = 1; k <= lengths.size(); ++k) {
            SCOPED_TRACE("sheet " + std::to_string(k));
            const std::string sheet = std::to_string(k);
            const std::string length = std::to_string(lengths[k - 1]);
            // A step equal to the sheet's number of rectangles is the whole sheet, so the picture
            // must be the one from the full run.
            std::vector<std::string> shown = job;
            shown.insert(shown.end(), {"--show", sheet, "--step", length, "--png",
                                       PathOf("shown.png")});
            const Result png = RunLayout(shown, text);
            ASSERT_EQ(png.exitCode, 0) << png.err;
            EXPECT_EQ(png.err, "");
            int width = 0, height = 0, wholeWidth = 0, wholeHeight = 0;
            // Sheet 1 has no number in its file's name, as in the naming tests above.
            const std::string own = k == 1 ? "whole.png" : "whole-" + sheet + ".png";
            EXPECT_TRUE(ReadPng(PathOf("shown.png"), width, height) ==
                        ReadPng(PathOf(own), wholeWidth, wholeHeight));
            EXPECT_EQ(width, wholeWidth);
            EXPECT_EQ(height, wholeHeight);
            // A step view writes one picture, under the name as given; the chosen sheet must not
            // be added to it.
            EXPECT_FALSE(fs::exists(PathOf("shown-" + sheet + ".png")));
            // The arguments end in the step, --png and the path, so the step is the third from the
            // end. One more than the sheet's rectangles is the first value out of range.
            shown[shown.size() - 3] = std::to_string(lengths[k - 1] + 1);
            ExpectRefusedWithUsage(RunLayout(shown, text),
                                   "--step must be between 0 and " + length +
                                       " (the rectangles of sheet " + sheet + "), not " +
                                       shown[shown.size() - 3]);
#ifdef MORVANE_HAVE_GIF
            // The unfolding takes the same --show but no step, since it runs through the sheet by
            // itself.
            std::vector<std::string> unfold = job;
            unfold.insert(unfold.end(), {"--show", sheet, "--gif", PathOf("shown.gif"),
                                         "--unfold"});
            ASSERT_EQ(RunLayout(unfold, text).exitCode, 0);
            const GifMovie movie = ReadGifMovie(PathOf("shown.gif"));
            ASSERT_FALSE(movie.frames.empty());
            const std::vector<std::uint8_t> rgb = ReadPng(PathOf(own), width, height);
            ASSERT_EQ(movie.width, width);
            ASSERT_EQ(movie.height, height);
            std::vector<std::uint8_t> last;
            // Turns palette indices into the three bytes a pixel that ReadPng gives. The colour
            // holds red in its lowest byte: 0x030201 becomes 1, 2, 3.
            for (const std::uint8_t index : movie.frames.back().indices) {
                const std::uint32_t colour = RenderColour(index);
                last.insert(last.end(), {static_cast<std::uint8_t>(colour & 0xFF),
                                         static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                                         static_cast<std::uint8_t>((colour >> 16) & 0xFF)});
            }
            EXPECT_TRUE(last == rgb) << "the unfolding ends elsewhere";
#endif
        }
        std::vector<std::string> beyond = job;
        const std::string count = std::to_string(lengths.size());
        // One past the number of sheets. This bound is known only after packing, unlike the
        // general limit of 100000 that is checked in the options test.
        beyond.insert(beyond.end(), {"--show", std::to_string(lengths.size() + 1), "--leaves"});
        ExpectRefusedWithUsage(RunLayout(beyond, text),
                               "--show must be between 1 and " + count +
                                   " (the sheets packed), not " +
                                   std::to_string(lengths.size() + 1));
    }
    // Without --sheets a single sheet is packed, so 1 is the one number accepted and the message
    // says so instead of giving a range.
    ExpectRefusedWithUsage(RunLayout({"--input", "-", "--show", "2", "--step", "0"}, text),
                           "--show must be 1 (one sheet is packed), not 2");
}

// Covers the three forms of a title: name and line, line alone where there is no name, and a name
// with bytes that are not valid text.
TEST_F(LayoutJobFiles, SvgRectanglesCarryTheirNameAndLineAsTitles) {
    const Result svg = RunLayout({"--input", "-", "--side", "30", "--svg", PathOf("named.svg")},
                                 "# names\n20x20 hero & <friend>\n10x10\n5x5 caf\xC3\xA9 \xFF\n");
    ASSERT_EQ(svg.exitCode, 0) << svg.err;
    // ReadSvg gives the titles back as plain text, so the & and the < of the first name also show
    // that they were escaped properly in the file.
    const SvgPicture picture = ReadSvg(PathOf("named.svg"));
    ASSERT_EQ(picture.problem, "");
    ASSERT_EQ(picture.rects.size(), 4u);  // the white sheet and three
    EXPECT_EQ(picture.rects[1].title, "hero & <friend> (line 2)");
    EXPECT_EQ(picture.rects[2].title, "line 3");
    EXPECT_EQ(picture.rects[3].title, "caf\xC3\xA9 \xEF\xBF\xBD (line 4)");
}

TEST(LayoutJobTest, TheSearchShowsItsProgressOnATerminalOnly) {
    LayoutTerminal terminal;
    terminal.errIsTerminal = true;
    // The clock is shared through a pointer, so copies of the function go on from the same time.
    // It starts at the epoch, and each call moves it by 700 milliseconds, which lets time pass for
    // the progress line without any waiting.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    terminal.now = [now] { return *now += std::chrono::milliseconds(700); };
    const Result shown = RunLayout({"--input", "-", "--side", "auto"}, kNotMonotonic, terminal);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The carriage return puts each report over the one before. The search starts at the lower
    // bound of 12 and passes 13 on its way to 15.
    EXPECT_NE(shown.err.find("\rside 13 (from 12)"), std::string::npos) << shown.err;
    // Cleared before the output: the line ends blank.
    EXPECT_EQ(shown.err.back(), '\r');
    // Only this flag changes between the two runs, so the silence comes from it and not from the
    // clock. The result on the output must be the same either way.
    terminal.errIsTerminal = false;
    const Result quiet = RunLayout({"--input", "-", "--side", "auto"}, kNotMonotonic, terminal);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, shown.out);
}

#ifdef MORVANE_HAVE_JSON
TEST(LayoutJobTest, JsonOfAJobSaysTheSideTheSheetAndWhereEachCameFrom) {
    // The same run as the text test of the smallest side, so the side of 15 and the bound of 12
    // are known from there.
    const Result auto_ = RunLayout({"--input", "-", "--side", "auto", "--json"}, kNotMonotonic);
    ASSERT_EQ(auto_.exitCode, 0) << auto_.err;
    const nlohmann::json json = nlohmann::json::parse(auto_.out);
    EXPECT_EQ(json["list"], "standard input");
    EXPECT_EQ(json["side"], 15);
    EXPECT_EQ(json["lowerBound"], 12);
    EXPECT_EQ(json["placed"], 5);
    for (const auto& rect : json["rects"]) {
        EXPECT_EQ(rect["sheet"], 1);
        EXPECT_EQ(std::string(1, static_cast<char>('a' + rect["line"].get<int>() - 1)),
                  rect["name"]);
    }
}
#endif

}  // namespace
