// The job that options ask for, made and checked without a command line,
// as the page makes it from its forms.
#include "LayoutJob.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace morvane;

namespace {

using Given = std::vector<std::pair<const char*, std::string>>;

// Options are added in the order listed, which is the order the job's maker sees them in. A flag
// without a value, such as --leaves, is given an empty string. Values are std::string and not
// literals, so that one can carry a NUL inside it.
GivenOptions GivenOf(const Given& options) {
    GivenOptions given;
    for (const auto& [name, value] : options) {
        given.Add(name, value);
    }
    return given;
}

// The problem MakeLayoutJob refuses `options` with, or "" for none.
std::string Refusal(const Given& options) {
    // Only BadInput counts as a refusal; another exception type leaves this function and fails the
    // test that called it. An accepted job is thrown away, since the empty string is the whole
    // answer here.
    try {
        MakeLayoutJob(GivenOf(options));
        return "";
    } catch (const BadInput& bad) {
        return bad.problem;
    }
}

// Problems are compared whole, so a change of wording in a message has to be made here too. Rows
// with an empty problem must be accepted, and several stand beside a refused one that differs in a
// single value: --max-size 9x9 passes with --side auto and is refused with --side 9.
TEST(LayoutJobTest, CombinationsAreRefusedByTheirFirstRule) {
    const struct {
        Given options;
        const char* problem;
    } cases[] = {
        {{{"--csv", ""}, {"--svg", "a.svg"}, {"--leaves", ""}}, "--csv does not go with --svg"},
        {{{"--atlas", "a.png"}}, "--atlas goes with --images: its pixels are the images'"},
        {{{"--images", "a"}, {"--atlas", "a.png"}, {"--leaves", ""}},
         "--leaves does not go with --atlas"},
        {{{"--input", "-"}, {"--gif", "a.gif"}},
         "--gif with --input needs --unfold: a list is one packing"},
        {{{"--images", "a"}, {"--seed", "1"}}, "--seed does not go with --images"},
        {{{"--padding", "1"}},
         "--padding goes with --input or --images: generations are packed into 512 x 512"},
        {{{"--input", "-"}, {"--side", "auto"}, {"--sheets", "2"}}, ""},
        {{{"--input", "-"}, {"--side", "auto"}, {"--max-size", "9x9"}}, ""},
        {{{"--input", "-"}, {"--side", "9"}, {"--max-size", "9x9"}},
         "--max-size goes with --size auto or --side auto"},
        {{{"--input", "-"}, {"--side", "9"}, {"--sheets", "2"}}, ""},
        {{{"--generations", "2"}, {"--gif", "a.gif"}, {"--unfold", ""}},
         "--generations does not go with --unfold; --generation N chooses the one"},
        {{{"--generations", "1001"}, {"--gif", "a.gif"}},
         "--generations must be between 1 and 1000 with --gif, not 1001"},
        {{{"--input", "-"}, {"--png", "a.png"}, {"--side", "16385"}},
         "--side must be between 1 and 16384 with --png (--svg draws any side), not 16385"},
        {{{"--help", ""}, {"--csv", ""}, {"--json", ""}}, ""},
        // Turned frames go only where a loader tested draws them.
        {{{"--images", "a"}, {"--atlas", "a.png"}, {"--rotate", ""}, {"--extrude", "1"}}, ""},
        {{{"--images", "a"}, {"--atlas", "a.png"}, {"--rotate", ""}, {"--data", "a.json"},
          {"--format", "multipack"}},
         ""},
        {{{"--images", "a"}, {"--atlas", "a.png"}, {"--rotate", ""}, {"--data", "a.xml"},
          {"--format", "starling"}},
         "--rotate goes with --format hash or multipack: no loader tested draws a turned frame "
         "of the others"},
        {{{"--images", "a"}, {"--atlas", "a.png"}, {"--data", "a.xml"}, {"--format", "starling"},
          {"--extrude", "2"}, {"--premultiply", ""}},
         ""},
        {{{"--images", "a"}, {"--premultiply", ""}},
         "--premultiply goes with --atlas: it changes the atlas's pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        // The left side is a std::string, so this compares the characters and not the two
        // pointers.
        EXPECT_EQ(Refusal(c.options), c.problem);
    }
}

TEST(LayoutJobTest, ValuesBecomeTheJob) {
    // The length of 5 keeps the NUL in the value; built from the bare literal, the string would
    // end after "a". The NUL is what parts the paths and a space does not, hence the two images
    // "a" and "b c".
    const LayoutJob job = MakeLayoutJob(GivenOf({{"--images", std::string("a\0b c", 5)},
                                                 {"--sheet", "30x20"},
                                                 {"--padding", "2"},
                                                 {"--step", "3"}}));
    EXPECT_EQ(job.images, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(job.sheetWidth, 30u);
    EXPECT_EQ(job.sheetHeight, 20u);
    EXPECT_EQ(job.padding, 2u);
    // A list's step is checked once its length is known.
    EXPECT_FALSE(job.step);
    // The text is kept as it was given, so that it can still be checked against the list later.
    EXPECT_EQ(job.listStep, "3");
    EXPECT_TRUE(job.OwnList());
    EXPECT_FALSE(job.OneView());
    // Zero means no limit on the sheets, so "all" must not be read as a count of none.
    EXPECT_EQ(MakeLayoutJob(GivenOf({{"--input", "-"}, {"--sheets", "all"}})).maxSheets, 0u);
    // With no list given there is no length to wait for, and the step is a number at once.
    EXPECT_EQ(MakeLayoutJob(GivenOf({{"--step", "865"}})).step, 865u);
    // The same options with and without the flag show that the flag alone turns this on, and that
    // it is off by default.
    EXPECT_TRUE(MakeLayoutJob(GivenOf({{"--images", "a"}, {"--atlas", "a.png"},
                                       {"--premultiply", ""}}))
                    .premultiply);
    EXPECT_FALSE(MakeLayoutJob(GivenOf({{"--images", "a"}, {"--atlas", "a.png"}})).premultiply);
}

}  // namespace
