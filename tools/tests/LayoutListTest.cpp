// Lists of one's own, packings part-way and their free leaves, through the
// whole tool, against the plain reference walk and the renderer.
#include "LayoutTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FolderPerTest.h"
#include "GenerationSequence.h"
#include "Packing.h"
#include "PackingOracle.h"
#include "Palette.h"
#include "ReadPng.h"
#include "ReadSvg.h"
#include "RectListText.h"
#include "Render.h"
#include "RunLayout.h"

#ifdef MORVANE_HAVE_JSON
#include <nlohmann/json.hpp>
#endif
#ifdef MORVANE_HAVE_GIF
#include "ReadGifMovie.h"
#endif

using namespace morvane;

namespace fs = std::filesystem;

namespace {

// A packing as the reference walk leaves it after `step` tries.
struct Expected {
    PackRectList sizes;  // in packed order, as given
    // Has the same length and order as sizes, so index i means one rectangle in both. An unplaced
    // one loses its width here (it reads 0), which is why the size it asked for has to come from
    // sizes.
    PackRectList rects;
    // Filled by the same walk as rects, so the leaves belong to the tree after exactly those tries
    // and not to the finished packing.
    std::vector<PackRect> leaves;
};

// Runs the oracle twice on copies of the list. With 0 tries it just puts the copy into packed
// order and keeps every size; with `step` tries it also gives positions and collects the leaves.
// The step must not exceed the list's length, since callers index rects up to it.
Expected Reference(const PackRectList& list, std::uint32_t side, std::size_t step) {
    Expected expected;
    expected.sizes = list;
    ReferencePackRectsSteps(expected.sizes, side, 0, nullptr);
    expected.rects = list;
    ReferencePackRectsSteps(expected.rects, side, step, &expected.leaves);
    return expected;
}

// The line of each rectangle of `text`, in the packer's order: a stable
// sort by area, largest first.
std::vector<std::size_t> PackedLines(const std::string& text) {
    // The lines come from the real parser, so that a counted entry gives its one line to each of
    // its copies. For "5x5x3\n4x9\n" the areas are 25, 25, 25 and 36, and the result is 2, 1, 1,
    // 1.
    RectList list;
    RectListProblems problems;
    EXPECT_TRUE(ParseRectList(text, list, problems));
    // Sorts indices and not the rectangles themselves, because list.Line needs the position in
    // input order.
    std::vector<std::size_t> order(list.rects.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The sort must be stable: equal areas keep their input order, and an unstable sort could pair
    // a row with the line of another rectangle of the same area.
    std::stable_sort(order.begin(), order.end(), [&list](std::size_t a, std::size_t b) {
        return Area(list.rects[a]) > Area(list.rects[b]);
    });
    std::vector<std::size_t> lines;
    for (const std::size_t index : order) {
        lines.push_back(list.Line(index));
    }
    return lines;
}

// The view points into expected.leaves and does not copy them, so `expected` has to outlive it. A
// null pointer asks for a picture without outlines.
RenderView ViewOf(const Expected& expected, std::uint32_t side, std::size_t step, bool leaves) {
    return {side, step, leaves ? &expected.leaves : nullptr};
}

PackRectList Copies(PackRect rect, std::size_t count) {
    return PackRectList(count, rect);
}

// Keeps the parts in the order given. That matters, since equal areas are packed in input order
// and a swapped part would change the expected packing.
PackRectList Joined(std::initializer_list<PackRectList> parts) {
    PackRectList list;
    for (const PackRectList& part : parts) {
        list.insert(list.end(), part.begin(), part.end());
    }
    return list;
}

// The packer's edge cases, as people would write them.
struct ListCase {
    // Shown by SCOPED_TRACE, so a failure inside the loop over the lists says which one it was.
    const char* name;
    const char* text;
    // Goes both to the tool as --side and to the reference walk, so the two pack into the same
    // square.
    std::uint32_t side;
    // Written out by hand, with counts expanded, so that the tool's reading of the text is checked
    // against something other than its own parser. Text and list must be changed together.
    PackRectList list;  // what the text says, in its order
};

// Each entry aims at one edge. In "one exact fit" the 10x10 takes the whole sheet and the 3x3 has
// nowhere to go; in "equal areas" all six have area 12, so only input order decides; in "more than
// fits" a side of 20 holds two 7s each way, so at most four of the five find a place. "counts"
// also mixes a trailing comment and a CRLF line end.
const ListCase kLists[] = {
    {"empty", "# nothing yet\n\n", 10, {}},
    {"one exact fit", "10x10\n3x3\n", 10, {{10, 10, 0, 0}, {3, 3, 0, 0}}},
    {"too large", "11x1\n1 x 11\n4x4\n", 10, {{11, 1, 0, 0}, {1, 11, 0, 0}, {4, 4, 0, 0}}},
    {"equal areas in input order", "3x4\n2x6\n4x3\n12x1\n6x2\n1x12\n", 12,
     {{3, 4, 0, 0}, {2, 6, 0, 0}, {4, 3, 0, 0}, {12, 1, 0, 0}, {6, 2, 0, 0}, {1, 12, 0, 0}}},
    {"counts", "5x3x4 # four\n2x2x7\r\n9x1\n", 12,
     Joined({Copies({5, 3, 0, 0}, 4), Copies({2, 2, 0, 0}, 7), {{9, 1, 0, 0}}})},
    {"more than fits", "7x7x5\n", 20, Copies({7, 7, 0, 0}, 5)},
    // Covered pixels count beyond 2^32, where the packing order's area wraps.
    {"areas beyond 32 bits", "100000x100000\n65536x65537\n", 200000,
     {{100000, 100000, 0, 0}, {65536, 65537, 0, 0}}},
    {"a wide square", "2147483647x1\n1x1x3\n", 2147483647,
     Joined({{{2147483647, 1, 0, 0}}, Copies({1, 1, 0, 0}, 3)})},
};

class LayoutListFiles : public FolderPerTest {
protected:
    LayoutListFiles() : FolderPerTest("layout-list-") {}

    // Writes the text to a file of the test's folder and returns its path. A second call with the
    // same name replaces the first file, so a test that loops over lists must finish with one
    // before it writes the next.
    std::string ListFile(const std::string& text, const std::string& name = "list.txt") {
        const std::string path = PathOf(name);
        // Binary mode keeps line ends as they stand; in text mode Windows would turn each \n into
        // \r\n and the cases with mixed line ends would test something else.
        std::ofstream file(path, std::ios::binary);
        file << text;
        // Closing flushes the buffer, so a failed write sets the stream's state before the check
        // below. The check is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        file.close();
        EXPECT_TRUE(file) << path;
        return path;
    }
};

// Builds every expected row from the reference walk and compares the whole output, so a missing,
// extra or reordered row fails too. The empty list must give the heading alone.
TEST_F(LayoutListFiles, CsvOfEveryListIsTheReferencePacking) {
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.name);
        const std::string path = ListFile(c.text);
        const Result result = RunLayout({"--input", path, "--side", std::to_string(c.side), "--csv"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // As many tries as rectangles, that is the finished packing.
        const Expected expected = Reference(c.list, c.side, c.list.size());
        const std::vector<std::size_t> lines = PackedLines(c.text);
        std::vector<std::string> rows = {"generation,index,width,height,x,y,colour,sheet,line,name"};
        for (std::size_t i = 0; i < expected.rects.size(); ++i) {
            const PackRect& r = expected.rects[i];
            const PackRect& size = expected.sizes[i];
            // An unplaced one keeps the size it asked for, on no sheet.
            rows.push_back("1," + std::to_string(i) + ',' + std::to_string(size.width) + ',' +
                           std::to_string(size.height) + ',' + std::to_string(r.x) + ',' +
                           std::to_string(r.y) + ',' + std::to_string(i % 14) + ',' +
                           (IsUnplaced(r) ? "0" : "1") + ',' + std::to_string(lines[i]) + ',');
        }
        EXPECT_EQ(Lines(result.out), rows);
    }
}

#ifdef MORVANE_HAVE_JSON

// What the JSON says of the view, checked against the reference walk.
void ExpectJsonOf(const std::string& text, const Expected& expected, std::uint32_t side,
                  std::size_t step, bool leaves, std::uint32_t colourOffset) {
    // Malformed text makes parse throw, and at() throws for a missing key; either way the test
    // fails without a check of its own for each key.
    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json.at("side"), side);
    EXPECT_EQ(json.at("colourOffset"), colourOffset);
    EXPECT_EQ(json.at("rectangles"), expected.rects.size());
    EXPECT_EQ(json.at("step"), step);
    // Counted from the reference while the rows are checked, then compared with the totals the
    // JSON states, so rows and totals cannot disagree unnoticed.
    std::size_t placed = 0, unplaced = 0;
    std::uint64_t covered = 0;
    const nlohmann::json& rects = json.at("rects");
    // A fatal failure leaves this function only, not the test that called it; without it the loop
    // could index past the end of the expected list.
    ASSERT_EQ(rects.size(), expected.rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& rect = rects[i];
        const PackRect& packed = expected.rects[i];
        EXPECT_EQ(rect.at("index"), i);
        EXPECT_EQ(rect.at("width"), expected.sizes[i].width);
        EXPECT_EQ(rect.at("height"), expected.sizes[i].height);
        EXPECT_EQ(rect.at("colour"), PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)));
        const std::string status = rect.at("status");
        // Tested before IsUnplaced, because a rectangle beyond the step has not been tried and its
        // entry in rects says nothing about whether it fits.
        if (i >= step) {
            EXPECT_EQ(status, "untried");
            EXPECT_FALSE(rect.contains("x"));
        } else if (IsUnplaced(packed)) {
            EXPECT_EQ(status, "unplaced");
            EXPECT_FALSE(rect.contains("x"));
            ++unplaced;
        } else {
            EXPECT_EQ(status, "placed");
            EXPECT_EQ(rect.at("x"), packed.x);
            EXPECT_EQ(rect.at("y"), packed.y);
            ++placed;
            // Widened before multiplying: 100000 x 100000 is 10,000,000,000, which does not fit in
            // 32 bits.
            covered += std::uint64_t{packed.width} * packed.height;
        }
    }
    EXPECT_EQ(json.at("placed"), placed);
    EXPECT_EQ(json.at("unplaced"), unplaced);
    // Unsigned subtraction, so callers must pass a step no larger than the list.
    EXPECT_EQ(json.at("untried"), expected.rects.size() - step);
    EXPECT_EQ(json.at("covered"), covered);
    // The key has to be absent when no leaves were asked for; an empty array would not do. When
    // they were asked for, even a full sheet must have the key.
    EXPECT_EQ(json.contains("leaves"), leaves);
    if (leaves) {
        const nlohmann::json& read = json.at("leaves");
        ASSERT_EQ(read.size(), expected.leaves.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            // The order of the leaves counts as well as their values. The outer parentheses keep
            // the commas inside the braces from splitting the macro's arguments.
            EXPECT_EQ((PackRect{read[i].at("width"), read[i].at("height"), read[i].at("x"),
                                read[i].at("y")}),
                      expected.leaves[i])
                << i;
        }
    }
}

// Runs each list at every step from 0 to its length, both with and without leaves. The lists hold
// 34 rectangles together, which makes 42 steps and 84 runs of the tool.
TEST_F(LayoutListFiles, JsonOfEveryListAtEveryStepIsTheReferenceWalk) {
    for (const ListCase& c : kLists) {
        const std::string path = ListFile(c.text);
        // The upper bound is included: step 0 is the untouched sheet and step size() the finished
        // packing, and both are valid values of --step.
        for (std::size_t step = 0; step <= c.list.size(); ++step) {
            for (const bool leaves : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", step " << step
                                                << (leaves ? ", leaves" : ""));
                std::vector<std::string> args = {"--input", path, "--side", std::to_string(c.side),
                                                 "--json", "--step", std::to_string(step)};
                if (leaves) {
                    args.push_back("--leaves");
                }
                const Result result = RunLayout(args);
                ASSERT_EQ(result.exitCode, 0) << result.err;
                ExpectJsonOf(result.out, Reference(c.list, c.side, step), c.side, step, leaves, 0);
                EXPECT_EQ(nlohmann::json::parse(result.out).at("list"), path);
                // The checks in ExpectJsonOf do not stop this loop, so one fault would otherwise
                // be reported again for the remaining steps and lists.
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

// A generation has no list file, so its JSON must carry the generation and seed instead of a list
// name. The same number and seed start the sequence here, which gives the rectangles and colour
// offset to compare with.
TEST(LayoutListTest, JsonOfAGenerationNamesItAndItsSeed) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(3, 7));
    const PackRectList unpacked = sequence.Unpacked();
    const std::uint32_t colourOffset = sequence.ColourOffset();
    // Nothing tried, part-way, and all 865 rectangles of a generation.
    for (const std::size_t step : {std::size_t{0}, std::size_t{400}, std::size_t{865}}) {
        SCOPED_TRACE(step);
        const Result result = RunLayout({"--json", "--generation", "3", "--seed", "7", "--step",
                                   std::to_string(step), "--leaves"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ExpectJsonOf(result.out, Reference(unpacked, 512, step), 512, step, true, colourOffset);
        const nlohmann::json json = nlohmann::json::parse(result.out);
        EXPECT_EQ(json.at("generation"), 3);
        EXPECT_EQ(json.at("seed"), 7);
        EXPECT_FALSE(json.contains("list"));
    }
    // Without --step, the whole packing, and no leaves.
    const Result whole = RunLayout({"--json", "--generation", "3", "--seed", "7"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ExpectJsonOf(whole.out, Reference(unpacked, 512, 865), 512, 865, false, colourOffset);
}

TEST_F(LayoutListFiles, JsonEscapesTheListsName) {
    // Standard input is named so; a file's name is quoted as JSON quotes.
    const Result piped = RunLayout({"--input", "-", "--json"}, "2x2\n");
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(nlohmann::json::parse(piped.out).at("list"), "standard input");
#ifndef _WIN32
    // Windows allows none of these in a file name.
    const std::string path = ListFile("2x2\n", "a \"quoted\\ta\tb\" list.txt");
    // The name holds a backslash followed by the letter t as well as a real tab. If the backslash
    // were written unescaped, a JSON reader would take the pair for a tab and the path read back
    // would differ.
    const Result named = RunLayout({"--input", path, "--json"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(nlohmann::json::parse(named.out).at("list"), path);
#endif
}

#endif  // MORVANE_HAVE_JSON

TEST(LayoutListTest, StandardInputIsReadWhole) {
    // The count is on the first line and the largest rectangle on the second, so the table is
    // right only if the input was read to its end before packing.
    const Result fromStdin = RunLayout({"--input", "-", "--side", "20"}, "5x5x3\n4x9\n");
    ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    const std::vector<std::string> lines = Lines(fromStdin.out);
    // A summary, a heading and one line for each of the 3 + 1 rectangles.
    ASSERT_EQ(lines.size(), 2u + 4u);
    // The area is 3 x 25 + 36 = 111, and 111 / 400 is 27.75%.
    EXPECT_EQ(lines[0], "list standard input, side 20: 4 placed, 0 unplaced, area 111 of 400 "
                        "(27.75% filled), colour offset 0");
    EXPECT_EQ(lines[1], "index width height    x    y colour sheet  line name");
    // 4 x 9 (36) first, then the 5 x 5 (25) in order.
    EXPECT_EQ(lines[2], "    0     4      9    0    0      0     1     2");
}

// Compares a run stopped at step 300 with a whole run. The step applies to each generation
// separately, so both generations have finished rows followed by untried ones.
TEST(LayoutListTest, CsvOfGenerationsPartWayLeavesUntriedRowsWithoutPositions) {
    const Result whole = RunLayout({"--generations", "2", "--csv"});
    const Result part = RunLayout({"--generations", "2", "--csv", "--step", "300"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_EQ(part.exitCode, 0) << part.err;
    const std::vector<std::string> wholeRows = Lines(whole.out), partRows = Lines(part.out);
    ASSERT_EQ(partRows.size(), wholeRows.size());
    // The sizes in packed order: a row of the whole packing shows an
    // unplaced rectangle as 0 x 0.
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    // A walk of 0 tries is enough, as just the packed order and the sizes are needed. The entries
    // of `sizes` follow the generations: 0 for the first, 1 for the second.
    std::vector<PackRectList> sizes = {Reference(sequence.Unpacked(), 512, 0).sizes};
    ASSERT_TRUE(sequence.Next());
    sizes.push_back(Reference(sequence.Unpacked(), 512, 0).sizes);
    // Starts at 1 to pass over the heading. With 865 rectangles a generation, row 865 is index 864
    // of the first generation and row 866 is index 0 of the second.
    for (std::size_t row = 1; row < partRows.size(); ++row) {
        const std::size_t index = (row - 1) % kRectsPerGeneration;
        const PackRect& size = sizes[(row - 1) / kRectsPerGeneration][index];
        if (index < 300) {
            ASSERT_EQ(partRows[row], wholeRows[row]) << row;
        } else {
            // generation,index,width,height,,,colour: the size and colour kept.
            std::vector<std::string> fields, wholeFields;
            std::istringstream a(partRows[row]), b(wholeRows[row]);
            // getline gives no field for an empty end after the last comma. The count of 7 still
            // holds because the colour comes last and is filled in; the two empty fields for x and
            // y lie before it.
            for (std::string f; std::getline(a, f, ',');) fields.push_back(f);
            for (std::string f; std::getline(b, f, ',');) wholeFields.push_back(f);
            ASSERT_EQ(fields.size(), 7u) << partRows[row];
            ASSERT_EQ(wholeFields.size(), 7u) << wholeRows[row];
            EXPECT_EQ(fields[2], std::to_string(size.width)) << row;
            EXPECT_EQ(fields[3], std::to_string(size.height)) << row;
            EXPECT_EQ(fields[4], "") << row;
            EXPECT_EQ(fields[5], "") << row;
            // The colour depends on the index and not on the placement, so stopping early must not
            // change it.
            EXPECT_EQ(fields[6], wholeFields[6]) << row;
        }
    }
}

TEST_F(LayoutListFiles, BadLinesNameTheFileAndLine) {
    const struct {
        const char* text;
        // What follows the input's name in the message, starting with the line number.
        const char* error;
    } cases[] = {
        {"10x10\n20\n", ":2: expected WxH or WxHxN (whole numbers) and an optional name after a blank, not '20'"},
        {"# heading\n\n1x1\n  3 by 4\n", ":4: expected WxH or WxHxN (whole numbers) and an optional name after a blank, not '3 by 4'"},
        {"0x4\n", ":1: width '0' is out of range (sides are 1 to 2147483647)"},
        {"1x1\r\n4x2147483648\r\n", ":2: height '2147483648' is out of range (sides are 1 to "
                                    "2147483647)"},
        {"1x1\n1x1x0\n", ":2: a count of 0 makes no rectangle"},
        {"2x2x60000\n3x3x40000\n1x1\n", ":3: the list would hold more than 100000 rectangles"},
    };
    // The last case stands at the limit: 60000 + 40000 is exactly 100000 and still allowed, so the
    // error belongs to the third line, which adds one more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = ListFile(c.text);
        const std::string picture = PathOf("never.png");
        // One output goes to stdout and one to a file, as a refused list must leave nothing behind
        // in either. The file is looked for once both runs are done.
        for (const std::vector<std::string>& output :
             {std::vector<std::string>{"--csv"}, std::vector<std::string>{"--png", picture}}) {
            std::vector<std::string> args = {"--input", path};
            args.insert(args.end(), output.begin(), output.end());
            const Result result = RunLayout(args);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "morvane-layout: " + path + c.error + "\n");
        }
        const Result piped = RunLayout({"--input", "-"}, c.text);
        EXPECT_EQ(piped.exitCode, 2);
        EXPECT_EQ(piped.err, std::string("morvane-layout: standard input") + c.error + "\n");
        EXPECT_FALSE(fs::exists(picture));
    }
    // Every bad line up to a screenful, and how many more there are.
    std::string many;
    for (int line = 1; line <= 45; ++line) {
        many += line % 3 == 0 ? "2x2\n" : "2y2\n";
    }
    const Result several = RunLayout({"--input", "-"}, many);
    EXPECT_EQ(several.exitCode, 2);
    const std::vector<std::string> reported = Lines(several.err);
    ASSERT_EQ(reported.size(), 21u) << several.err;
    EXPECT_EQ(reported[0], "morvane-layout: standard input:1: expected WxH or WxHxN (whole "
                           "numbers) and an optional name after a blank, not '2y2'");
    // rfind with position 0 can match at the start only, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(reported[1].rfind("morvane-layout: standard input:2: ", 0), 0u);
    EXPECT_EQ(reported[19].rfind("morvane-layout: standard input:29: ", 0), 0u);
    EXPECT_EQ(reported[20], "morvane-layout: standard input: 10 more bad lines (30 in all)");
    const Result missing = RunLayout({"--input", PathOf("missing.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err,
              "morvane-layout: cannot read '" + PathOf("missing.txt") + "': No such file or directory\n");
#ifndef _WIN32
    // A folder exists but is no list. The system's reason is not compared, only the part before
    // it, and stderr is shown if that fails.
    const Result folder = RunLayout({"--input", folder_.string()});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_EQ(folder.err.rfind("morvane-layout: cannot read '" + folder_.string() + "': ", 0), 0u)
        << folder.err;
#endif
}

// Each row is a command line that must be refused, with the problem to be named. Some rows give
// just the beginning of a longer message, such as "--step must be between 0 and 865". Names like
// l.txt and a.png are not created here, so the refusal must not depend on opening them.
TEST(LayoutListTest, OptionsThatDoNotGoTogetherAreBadInput) {
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"--json", "--csv"}, "--csv does not go with --json"},
        {{"--svg", "a.svg", "--png", "a.png"}, "--png does not go with --svg"},
        {{"--json", "--gif", "a.gif"}, "--json does not go with --gif"},
        {{"--svg", "-"}, "--svg needs a file name, not '-'"},
        {{"--unfold"}, "--unfold goes with --gif"},
        {{"--png", "a.png", "--unfold"}, "--unfold goes with --gif"},
        {{"--input", "l.txt", "--seed", "1"}, "--seed does not go with --input"},
        {{"--input", "l.txt", "--generation", "2", "--png", "a.png"},
         "--generation does not go with --input"},
        {{"--input", "l.txt", "--generations", "2"}, "--generations does not go with --input"},
        {{"--input", "l.txt", "--gif", "a.gif"}, "--gif with --input needs --unfold"},
        {{"--side", "64"}, "--side goes with --input"},
        {{"--input", "l.txt", "--side", "0"}, "--side must be between 1 and 2147483647, not 0"},
        {{"--input", "l.txt", "--side", "2147483648"},
         "--side must be between 1 and 2147483647, not 2147483648"},
        {{"--input", "l.txt", "--side", "16385", "--png", "a.png"},
         "--side must be between 1 and 16384 with --png"},
        {{"--images", "a", "--side", "16385", "--atlas", "a.png"},
         "--side must be between 1 and 16384 with --atlas"},
        {{"--images", "a", "--input", "l.txt"}, "--images does not go with --input"},
        {{"--images"}, "--images needs a value"},
        {{"--images", "--csv"}, "--images needs a value"},
        {{"--images", "a", "b", "--seed", "1"}, "--seed does not go with --images"},
        {{"--images", "a", "--gif", "a.gif"}, "--gif with --images needs --unfold"},
        {{"--input", "l.txt", "--atlas", "a.png"}, "--atlas goes with --images"},
        {{"--images", "a", "--atlas", "a.png", "--png", "b.png"}, "--png does not go with --atlas"},
        {{"--images", "a", "--atlas", "a.png", "--step", "1"}, "--step does not go with --atlas"},
        {{"--images", "a", "--atlas", "-"}, "--atlas needs a file name, not '-'"},
        {{"--borders"}, "--borders goes with --png, --svg or --gif"},
        {{"--input", "l.txt", "--json", "--borders"}, "--borders goes with --png, --svg or --gif"},
        {{"--generation", "2"}, "--generation goes with --png, --svg, --json or --gif --unfold"},
        {{"--gif", "a.gif", "--generation", "2"}, "--generation goes with --png"},
        {{"--json", "--generations", "2"}, "--generations does not go with --json"},
        {{"--svg", "a.svg", "--generations", "2"}, "--generations does not go with --svg"},
        {{"--gif", "a.gif", "--unfold", "--generations", "2"},
         "--generations does not go with --unfold"},
        {{"--csv", "--leaves"}, "--leaves does not go with --csv"},
        {{"--step", "866"}, "--step must be between 0 and 865 (the rectangles of a generation)"},
        {{"--step", "-1"}, "--step must be between 0 and 865"},
        {{"--input", "-", "--step", "3"}, "--step must be between 0 and 2 (the list's length), not 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        // The two rectangles on standard input matter to the last row, which reads "-" and must be
        // told the range 0 to 2 of that very list.
        ExpectRefusedWithUsage(RunLayout(c.args, "1x1x2\n"), c.problem);
    }
}

// Chosen for a side of 64: 64x2 takes the full width and 65x1 is one too wide, so it stays
// unplaced. By area the order is five 30x20, 64x2, 65x1, then the forty 7x3, 47 in all.
const char kPictureList[] = "30x20x5\n7x3x40\n64x2\n65x1\n";

// The views the page is held to as well: generation 1 at its steps, with
// and without outlines, and a list of one's own.
struct PictureCase {
    std::string name;
    // Must ask for the same view that the fields below describe, since the tool gets only these
    // and the reference only those.
    std::vector<std::string> args;  // besides the output
    PackRectList unpacked;
    std::uint32_t side;
    std::uint32_t colourOffset;
    std::size_t step;
    bool leaves;
};

// `list` is a file holding kPictureList.
std::vector<PictureCase> PictureCases(const std::string& list) {
    // Returns eight views of generation 1 from four steps with and without leaves, one more
    // without any options, and two of the list. Generation 1 is packed into 512 and coloured from
    // offset 1202; a list is coloured from 0.
    GenerationSequence sequence;
    EXPECT_TRUE(sequence.Start(1));
    const PackRectList first = sequence.Unpacked();
    std::vector<PictureCase> cases;
    for (const std::size_t step : {0, 1, 100, 865}) {
        for (const bool leaves : {false, true}) {
            std::vector<std::string> args = {"--step", std::to_string(step)};
            if (leaves) {
                args.push_back("--leaves");
            }
            cases.push_back({"generation 1, step " + std::to_string(step) + (leaves ? ", leaves" : ""),
                             args, first, 512, 1202, step, leaves});
        }
    }
    // Without --step the tool must behave as at step 865 and draw no outlines.
    cases.push_back({"generation 1 whole", {}, first, 512, 1202, 865, false});
    // Repeats kPictureList line by line with its counts expanded; a change to one needs the same
    // change in the other.
    const PackRectList listRects = Joined({Copies({30, 20, 0, 0}, 5), Copies({7, 3, 0, 0}, 40),
                                           {{64, 2, 0, 0}, {65, 1, 0, 0}}});
    // Step 30 stops among the small ones: 5 + 1 + 1 larger rectangles come first, then 23 of the
    // forty 7x3. The misfit 65x1 is among the tries, so it uses up a step without being drawn.
    cases.push_back({"a list, side 64",
                     {"--input", list, "--side", "64", "--leaves", "--step", "30"}, listRects, 64, 0,
                     30, true});
    cases.push_back({"a list, side 64, whole", {"--input", list, "--side", "64"}, listRects, 64,
                     0, listRects.size(), false});
    return cases;
}

// The view of `c` written by the tool to `path` as `format`, --png or --svg.
Result WriteView(const PictureCase& c, const char* format, const std::string& path) {
    // Works on a copy, because the output options differ from call to call and the case itself
    // stays as it was.
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {format, path});
    return RunLayout(args);
}

// Decodes the picture that the tool wrote and compares every pixel with one rendered directly from
// the reference packing. The path is reused, each view replacing the one before.
TEST_F(LayoutListFiles, PngOfAStepWithLeavesIsTheRenderersPicture) {
    for (const PictureCase& c : PictureCases(ListFile(kPictureList))) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("view.png");
        const Result result = WriteView(c, "--png", path);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int width = 0, height = 0;
        const std::vector<std::uint8_t> written = ReadPng(path, width, height);
        EXPECT_EQ(width, static_cast<int>(c.side));
        EXPECT_EQ(height, static_cast<int>(c.side));
        const Expected expected = Reference(c.unpacked, c.side, c.step);
        // Compared inside EXPECT_TRUE, so a failure gives the verdict and the case's name without
        // printing the pixels.
        EXPECT_TRUE(written == RenderGeneration(expected.rects, c.colourOffset,
                                                ViewOf(expected, c.side, c.step, c.leaves)));
    }
}

// Checks the SVG twice: as a list of shapes in drawing order, and as the pixels those shapes
// paint. The first would miss wrong outlines, since it looks at no more than their colour; the
// second covers where they lie.
TEST_F(LayoutListFiles, SvgReadBackHoldsTheRectanglesAndPaintsThePng) {
    for (const PictureCase& c : PictureCases(ListFile(kPictureList))) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("view.svg");
        const Result result = WriteView(c, "--svg", path);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const SvgPicture svg = ReadSvg(path);
        ASSERT_EQ(svg.problem, "");
        EXPECT_EQ(svg.width, c.side);
        EXPECT_EQ(svg.height, c.side);

        // White behind, then every placed rectangle of the first `step` in
        // packed order in its colour, then the outlines' edges in black.
        const Expected expected = Reference(c.unpacked, c.side, c.step);
        std::vector<SvgPicture::Rect> shapes = {
            {0, 0, c.side, c.side, kBackgroundColour, ""}};
        // Runs to the step and not to the end of the list, and skips misfits, but the colour still
        // follows the index: a misfit uses up its colour.
        for (std::size_t i = 0; i < c.step; ++i) {
            const PackRect& r = expected.rects[i];
            if (!IsUnplaced(r)) {
                shapes.push_back({r.x, r.y, r.width, r.height,
                                  kPalette[PaletteIndex(c.colourOffset, static_cast<std::uint32_t>(i))],
                                  ""});
            }
        }
        // The number of shapes before the outlines. The size check after it keeps the loop within
        // what was read.
        const std::size_t filled = shapes.size();
        ASSERT_GE(svg.rects.size(), filled);
        for (std::size_t i = 0; i < filled; ++i) {
            const SvgPicture::Rect& read = svg.rects[i];
            // Compares position, size and colour as wide integers so that the members' own types
            // do not matter. The text at the end of each Rect is left out.
            ASSERT_EQ((std::vector<long long>{read.x, read.y, read.width, read.height, read.colour}),
                      (std::vector<long long>{shapes[i].x, shapes[i].y, shapes[i].width,
                                              shapes[i].height, shapes[i].colour}))
                << i;
        }
        // With no outlines wanted, not one shape may follow the filled ones.
        if (!c.leaves) {
            EXPECT_EQ(svg.rects.size(), filled);
        }
        for (std::size_t i = filled; i < svg.rects.size(); ++i) {
            EXPECT_EQ(svg.rects[i].colour, 0u) << i;
        }
        // Painted as a viewer paints it, the same pixels as the renderer's.
        EXPECT_TRUE(RasteriseSvg(svg) == RenderGeneration(expected.rects, c.colourOffset,
                                                          ViewOf(expected, c.side, c.step, c.leaves)));
    }
}

#ifdef MORVANE_HAVE_GIF

// The tries after which a rectangle was placed, in packed order.
std::vector<std::size_t> PlacementSteps(const PackRectList& packed, std::size_t step) {
    // A width of 0 marks a rectangle that found no place. The result counts tries and not indices,
    // so each entry can serve directly as a step: widths 6, 0, 2 give 1 and 3.
    std::vector<std::size_t> steps;
    for (std::size_t i = 0; i < step; ++i) {
        if (packed[i].width != 0) {
            steps.push_back(i + 1);
        }
    }
    return steps;
}

// Works out from the reference which step each frame should show, then compares the frames'
// palette indices and delays one by one.
TEST_F(LayoutListFiles, UnfoldingShowsPlacementsOnlyThenHolds) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    const PackRectList first = sequence.Unpacked();
    // 9x1 finds no place in 10 x 10 after the others: no frame of its own.
    const std::string list = ListFile("6x6\n4x4\n3x3x3\n9x1\n2x2\n");
    const PackRectList listRects = {{6, 6, 0, 0}, {4, 4, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0},
                                    {3, 3, 0, 0}, {9, 1, 0, 0}, {2, 2, 0, 0}};
    const struct {
        const char* name;
        std::vector<std::string> args;
        PackRectList unpacked;
        std::uint32_t side, colourOffset;
        // The tries the last frame stands for. It equals the list's length where no --step is
        // given.
        std::size_t step;
        bool leaves;
        bool borders;
        // In hundredths of a second, for the frames before the last one.
        int delay;
    } cases[] = {
        // 411 frames: 4 s at 0.97 hundredths a frame, and the shortest
        // delay browsers keep is 2.
        {"generation 1", {}, first, 512, 1202, 865, false, false, 2},
        {"generation 1, the first 50, leaves", {"--step", "50", "--leaves"}, first, 512, 1202, 50,
         true, false, 8},
        {"a list with leaves and borders", {"--input", list, "--side", "10", "--leaves", "--borders"},
         listRects, 10, 0, 7, true, true, 10},
        {"a list, no step", {"--input", list, "--side", "10", "--step", "0"}, listRects, 10, 0, 0,
         false, false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("unfold.gif");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--gif", path, "--unfold"});
        const Result result = RunLayout(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const GifMovie movie = ReadGifMovie(path);
        ASSERT_EQ(movie.width, static_cast<int>(c.side));
        // Packed to the end even if the case stops earlier; PlacementSteps then looks no further
        // than c.step.
        const Expected whole = Reference(c.unpacked, c.side, c.unpacked.size());
        // More than 450 placements take several a frame: 821 of generation
        // 1 two each. The last frame shows the step itself, misfits after
        // the last placement included; nothing placed is one frame of it.
        const std::vector<std::size_t> placements = PlacementSteps(whole.rects, c.step);
        // Placements per frame, rounded up: (821 + 449) / 450 is 2 and (50 + 449) / 450 is 1. With
        // no placements it is 0.
        const std::size_t each = (placements.size() + 449) / 450;
        std::vector<std::size_t> steps;
        // Stops short of the last placement, whose frame is added after the loop. For 821
        // placements n runs 2, 4, up to 820, which gives 410 frames and 411 with the last. If each
        // is 0, the size is 0 too and the loop does not start, so it cannot run for ever.
        for (std::size_t n = each; n < placements.size(); n += each) {
            steps.push_back(placements[n - 1]);
        }
        steps.push_back(c.step);
        ASSERT_EQ(movie.frames.size(), steps.size());
        for (std::size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE(k);
            // Without leaves a step shows the first rectangles of the whole
            // packing; leaves need the tree of that step.
            const Expected expected = c.leaves ? Reference(c.unpacked, c.side, steps[k]) : whole;
            RenderView view = ViewOf(expected, c.side, steps[k], c.leaves);
            view.borders = c.borders;
            ASSERT_TRUE(movie.frames[k].indices ==
                        RenderGenerationIndices(expected.rects, c.colourOffset, view));
            // The last frame holds for 100 hundredths, one second, before the movie repeats or
            // ends.
            ASSERT_EQ(movie.frames[k].delay, k + 1 == steps.size() ? 100 : c.delay);
        }
        // Removed so that the next case cannot pass by reading the movie of this one.
        fs::remove(path);
    }
}

TEST_F(LayoutListFiles, LongListsUnfoldInAboutTenSecondsAndLargeSheetsScaleDown) {
    // 3,000 rectangles into 1024 once gave a 61-second GIF; 1,000 into 2,000
    // once was refused.
    std::string text;
    PackRectList unpacked;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // The products are taken before the remainders, so widths run from 4 to 40 and heights
        // from 4 to 32. For i = 10 that is 4 + 70 % 37 = 37 by 4 + 110 % 29 = 27.
        const std::uint32_t w = 4 + i * 7 % 37, h = 4 + i * 11 % 29;
        text += std::to_string(w) + "x" + std::to_string(h) + "\n";
        // In the same order as the text, as the reference must break ties between equal areas just
        // as the tool does.
        unpacked.push_back({w, h, 0, 0});
    }
    const std::string list = ListFile(text);
    const struct {
        const char* name;
        std::uint32_t side;
        // Equal to the sheet's side up to 1024; the sheet of 1500 is drawn at 1024, while the
        // packing itself still uses 1500.
        std::uint32_t picture;  // the GIF's side
    } cases[] = {
        {"3,000 into 1024", 1024, 1024},
        {"3,000 into 1500, scaled down", 1500, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("long.gif");
        const Result result = RunLayout({"--input", list, "--side", std::to_string(c.side),
                                         "--gif", path, "--unfold"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const GifMovie movie = ReadGifMovie(path);
        ASSERT_EQ(movie.width, static_cast<int>(c.picture));
        ASSERT_EQ(movie.height, static_cast<int>(c.picture));
        const Expected whole = Reference(unpacked, c.side, unpacked.size());
        const std::vector<std::size_t> placements = PlacementSteps(whole.rects, unpacked.size());
        // Makes sure that the list is long enough for frames to take several placements; with
        // fewer the checks below would say nothing about that.
        ASSERT_GT(placements.size(), 450u);
        EXPECT_LE(movie.frames.size(), 450u);
        EXPECT_GE(movie.frames.size(), 300u);
        int duration = 0;
        for (const GifFrame& frame : movie.frames) {
            duration += frame.delay;
        }
        // Delays are in hundredths of a second, so the whole movie, its final hold included, must
        // last between 4 and 10 seconds.
        EXPECT_LE(duration, 1000);
        EXPECT_GE(duration, 400);
        // Each frame adds placements, the same number each but for the last.
        const std::size_t each =
            (placements.size() + movie.frames.size() - 1) / movie.frames.size();
        // Fitted once and copied for each frame. The SIZE_MAX given here is only a placeholder, as
        // the loop sets `drawn` for every frame.
        const RenderView sheet = FitPicture(ViewOf(whole, c.side, SIZE_MAX, false), c.picture);
        for (std::size_t k = 0; k < movie.frames.size(); ++k) {
            // Placements visible in frame k, with the last frame cut off at what is left.
            const std::size_t shown = std::min(placements.size(), (k + 1) * each);
            RenderView view = sheet;
            // Earlier frames stop at the try that made their last placement. The final one covers
            // all the tries, including misfits after the last placement.
            view.drawn = k + 1 == movie.frames.size() ? unpacked.size() : placements[shown - 1];
            ASSERT_TRUE(movie.frames[k].indices ==
                        RenderGenerationIndices(whole.rects, 0, view))
                << "frame " << k;
        }
        fs::remove(path);
    }
}

#endif

}  // namespace
