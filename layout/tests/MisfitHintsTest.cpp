// What would place a job's misfits: each change offered places them all as
// the tool runs it, and the size a misfit needs counts its edge and
// extrusion.
#include "MisfitHints.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LayoutView.h"

using namespace morvane;

namespace {

using Given = std::vector<std::pair<const char*, std::string>>;

// The list input is added first, so each case is a list's job and options such as --padding are
// accepted. A refused combination throws BadInput and fails the test.
LayoutJob JobOf(const Given& options) {
    GivenOptions given;
    given.Add("--input", "-");
    for (const auto& [name, value] : options) {
        given.Add(name, value);
    }
    return MakeLayoutJob(given);
}

// The text is printed on failure, because the trace of the calling case may not be set yet.
RectList ListOf(const char* text) {
    RectList list;
    RectListProblems problems;
    EXPECT_TRUE(ParseRectList(text, list, problems)) << text;
    return list;
}

TEST(MisfitHintsTest, EachWayOfferedPlacesEveryMisfitAndNoOtherIsOffered) {
    // The ways are compared whole and in order, so one too many fails as well. A side of 90 takes
    // the 90x90 but no 8x8 beside it, so it is offered only where --sheets all is already given. A
    // 62x62 with padding 2 needs 62 + 2 * 2 = 66, and an edge of 1 brings that to 64. A 60x60
    // extruded by 3 needs 66 too, and by 2 it needs 64.
    const struct {
        const char* name;
        const char* list;
        Given options;
        std::vector<std::string> ways;
    } cases[] = {
        {"too large for the square: a larger side", "90x90\n", {{"--side", "64"}},
         {"--side 90", "--side auto"}},
        {"a larger side that leaves the other out is not offered", "90x90\n8x8\n",
         {{"--side", "64"}}, {"--side auto"}},
        {"each fits alone: more sheets", "60x60x3\n", {{"--side", "64"}},
         {"--side auto", "--sheets all"}},
        {"--sheets all already given", "90x90\n8x8\n", {{"--side", "64"}, {"--sheets", "all"}},
         {"--side 90", "--side auto"}},
        {"a sheet too narrow: a wider one, an automatic size, or turned", "100x20\n",
         {{"--sheet", "64x128"}}, {"--sheet 100x128", "--size auto", "--rotate"}},
        {"the edge the padding gives", "62x62\n", {{"--side", "64"}, {"--padding", "2"}},
         {"--side 66", "--side auto", "--edge 1"}},
        {"the extrusion", "60x60\n", {{"--side", "64"}, {"--extrude", "3"}},
         {"--side 66", "--side auto", "--extrude 2"}},
        {"an automatic size within a maximum", "90x10\n",
         {{"--size", "auto"}, {"--max-size", "50x50"}}, {"--max-size 90x50"}},
        {"a square beyond the maximum: a larger one and more sheets together",
         "120x40x3\n64x64\n16x9x20\n", {{"--side", "auto"}, {"--max-size", "100x900"}},
         {"--max-size 120x900 --sheets all"}},
        {"nothing within a picture's limit", "20000x10\n",
         {{"--side", "64"}, {"--png", "a.png"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RectList list = ListOf(c.list);
        // The step of SIZE_MAX tries the whole list, so nothing is left out merely because it was
        // not reached.
        const LayoutJob job = JobOf(c.options);
        // The job as given leaves some out, or finds no size.
        const ListLayout layout = MakeListLayout(list, "", ListJobOf(job, SIZE_MAX));
        // Both halves are needed: a failed size search has no sheets and so no misfits either.
        EXPECT_TRUE(layout.sheets.empty() || !layout.Misfits().empty());
        EXPECT_EQ(WaysToPlaceAll(list, job), c.ways);
    }
}

TEST(MisfitHintsTest, TheClauseAndTheNeedSayWhatWasFound) {
    // Two ways are joined by "or" and three take a comma first. With none, the clause speaks of
    // one option only, since two together might still do.
    EXPECT_EQ(WaysClause({"--side 90"}), "--side 90 places them");
    EXPECT_EQ(WaysClause({"--side 90", "--side auto"}), "--side 90 or --side auto places them");
    EXPECT_EQ(WaysClause({"--sheet 100x128", "--size auto", "--rotate"}),
              "--sheet 100x128, --size auto or --rotate places them");
    EXPECT_EQ(WaysClause({}), "no change of one option places them");
    // Edge and extrusion count on both sides: padding 2 makes 30x20 into 34x24, and edge 1 with
    // extrusion 3 adds 2 * (1 + 3) = 8 to give 38x28. An edge of 0 overrides the padding, so
    // nothing is added and there is nothing to say.
    const struct {
        Given options;
        std::uint64_t width, height;
        const char* words;
    } needs[] = {
        {{}, 30, 20, ""},
        {{{"--padding", "2"}}, 34, 24, "padding 2 at the edge"},
        {{{"--padding", "2"}, {"--edge", "0"}}, 30, 20, ""},
        {{{"--edge", "1"}, {"--extrude", "3"}}, 38, 28, "extrude 3 and edge 1"},
    };
    for (const auto& n : needs) {
        const LayoutJob job = JobOf(n.options);
        SCOPED_TRACE(n.words);
        // Only the size of the rectangle matters here; its position is left at zero.
        const SheetNeed need = NeedAlone(PackRect{30, 20, 0, 0}, job);
        EXPECT_EQ(need.width, n.width);
        EXPECT_EQ(need.height, n.height);
        EXPECT_EQ(NeedWords(job), n.words);
    }
}

}  // namespace
